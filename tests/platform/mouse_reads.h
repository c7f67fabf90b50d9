// The mouse as the program reads it, for the tests of the mouse and of the hosts' input.
#pragma once

#include <cstdint>

#include "platform/svga.h"

namespace testing_support {

struct MouseStatus {
  std::int16_t x = -1, y = -1, buttons = -1;
};
// One svga_mouse_status.
inline MouseStatus status() {
  MouseStatus s;
  svga_mouse_status(s.x, s.y, s.buttons);
  return s;
}

struct MouseReleases {
  std::int16_t x = -1, y = -1, releases = -1, buttons = -1;
};
// One svga_mouse_release_info of button 1 (left) or 2 (right).
inline MouseReleases release_info(std::int16_t button) {
  MouseReleases r;
  svga_mouse_release_info(button, r.x, r.y, r.releases, r.buttons);
  return r;
}

}  // namespace testing_support
