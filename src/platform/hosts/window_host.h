// The window host: a real window through SDL2, the real audio device, keyboard and mouse, and
// real time.
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace machine {

struct WindowOptions {
  int scale = 0;            // window size 640*scale x 480*scale; 0 = the largest that fits, at most 2
  bool fullscreen = false;  // start in desktop full screen
  std::string shots_dir = ".";  // where F12 writes quintral-NNN.png
};

// Starts SDL's video. No window appears until the display enters a graphics mode. Returns
// nullptr, with SDL's reason in error, when no display can be opened.
std::unique_ptr<Host> make_window_host(const WindowOptions& options, std::string& error);

}  // namespace machine
