// A picture link's picture on a screen of its own: the 320x200 mode in the picture's own
// colours, until a key or a click, then the browser screen back exactly as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/svga.h"

extern std::int16_t saved_screen;  // the whole 640x480 screen while the picture is shown
extern PaletteText saved_palette;  // the browser's colours, 6-bit

// Called with the pointer hidden and the browser screen as the reader sees it; returns with
// that screen, its colours and the mouse handling restored, the pointer still hidden and the
// clip window the whole screen. A picture that cannot be shown ends the run through the
// shutdown with its message; the picture's working file and the saved screen are then left.
void show_linked_picture(const std::string& name);
