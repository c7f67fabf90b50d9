// The window host: a real window through SDL2, the real audio device, keyboard and mouse, and
// real time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace machine {

struct WindowOptions {
  // The window's first size: 640*scale x 480*scale, made smaller when that does not fit the
  // desktop; 0 = the whole scale nearest to three quarters of the desktop's height.
  int scale = 0;
  bool fullscreen = false;  // start in desktop full screen
  std::string shots_dir = ".";  // where F12 writes quintral-NNN.png
};

// Starts SDL's video. No window appears until the display enters a graphics mode. Returns
// nullptr, with SDL's reason in error, when no display can be opened.
std::unique_ptr<Host> make_window_host(const WindowOptions& options, std::string& error);

// The window's scale when it opens on a desktop whose usable area is usable_width x
// usable_height (what the window manager leaves free of panels): the asked scale when its
// window fits there with room for a title bar, else the largest that fits (at least 1); with
// no scale asked, the one whose height is nearest to three quarters of the usable height.
int window_scale(int asked, int usable_width, int usable_height);

// The icon the window carries, built into the reader from the logo (packaging/):
// size x size pixels, 0xAARRGGBB row by row; size 0 in a build without the pictures.
struct WindowIcon {
  int size = 0;
  const std::uint32_t* pixels = nullptr;
};
WindowIcon built_in_window_icon();

}  // namespace machine
