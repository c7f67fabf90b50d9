// Linked into every test program: the tests never reach the desktop of the person who runs them.
// A run of the reader that fails would show its line in a message box there and wait for it, and
// a window would keep its settings in that person's folder. The runs of the real window name a
// virtual X server of their own (x_display.h), and settings folders of their own where they keep
// any; the others share one under the build folder.
#include <cstdlib>
#include <string>

namespace {

const bool away_from_the_desktop = [] {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("XDG_CONFIG_HOME", (std::string(QUINTRAL_BUILD_DIR) + "/test-config").c_str(), 1);
  return true;
}();

}  // namespace
