// The icon the reader's window carries: the desktop icon's picture, built in at 64x64 by
// make_icon from the logo. A build without the pictures has none.
#include "platform/hosts/native/window_host.h"

namespace machine {

WindowIcon built_in_window_icon() {
#ifdef QUINTRAL_WINDOW_ICON
  static constexpr std::uint32_t pixels[] = {
#include "window_icon_64.inc"
  };
  static_assert(sizeof pixels / sizeof pixels[0] == 64 * 64);
  return {64, pixels};
#else
  return {};
#endif
}

}  // namespace machine
