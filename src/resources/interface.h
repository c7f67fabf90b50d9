// The interface resources: sprites, the two mouse pointers, the glyph sheets, the browser's
// palette and the interface picture; and the off-screen store in which screen regions are kept
// in extended memory to be put back later.
#pragma once

#include <cstdint>

#include "platform/svga.h"

extern PointerImage arrow_pointer;  // hot spot (1, 3)
extern PointerImage link_pointer;   // hot spot (3, 1)

// Loads the sprite sheet, the font pictures and the interface picture out of the archive while
// the display is all white, cuts the sprites, pointers and glyph sheets, composes
// palette_buffer and leaves the interface picture on the screen. A picture that cannot be
// decoded ends the run through the shutdown with its message; the working files of the failed
// step stay behind.
void load_interface_resources();

// The off-screen store. A handle is 0 while nothing is held under it.
//
// Saves the rectangle (inside the clip window) into a new block; handle 0 when that failed.
void store_region(std::int16_t& handle, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                  std::int16_t y2);
// Puts a held region back with its top-left corner at (x, y); nothing when none is held.
void restore_region(std::int16_t handle, std::int16_t x, std::int16_t y);
// Releases a held region and sets the handle to 0. The release's result (1 on success).
std::int16_t release_region(std::int16_t& handle);
