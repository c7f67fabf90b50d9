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
  // desktop; 0 = the size and place it had when it last ended (settings_path), else the whole
  // scale nearest to three quarters of the desktop's height.
  int scale = 0;
  bool fullscreen = false;      // start in desktop full screen (else as it last ended)
  std::string shots_dir = ".";  // where F12 writes quintral-NNN.png, made when missing
  // The file that keeps the window's size, place and full screen from one run to the next
  // (window_settings.h); empty: nothing is kept.
  std::string settings_path;
};

// Starts SDL's video. No window appears until the display enters a graphics mode. Returns
// nullptr, with the reason in error, when no display can be opened: the video driver that failed
// or crashed and how to choose another, or the X display that cannot be reached. A driver that
// may crash as it starts (any but X11's) is tried first in a process apart (os/desktop.h), so
// that its crash cannot end the run.
std::unique_ptr<Host> make_window_host(const WindowOptions& options, std::string& error);

// The video driver make_window_host tries, from the environment: SDL_VIDEODRIVER when asked;
// else X11 where its display can be reached, Wayland where it cannot or there is none, and the
// console's display without either. Empty, with the line that says why in error, when DISPLAY
// names a display that cannot be reached and there is no Wayland session.
std::string video_driver_to_try(const char* asked, const char* x_display, bool x_reachable,
                                const char* wayland, std::string& error);

// Shows the line in a message box of its own (SDL's), with no window of the reader's, and
// returns once a person has dismissed it; does nothing where no display can be reached.
void show_error_box(const std::string& line);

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
