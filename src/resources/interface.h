// The interface resources: sprites, the two mouse pointers, the glyph sheets, the browser's
// palette and the interface picture. The off-screen store that keeps screen regions is
// common/offscreen_store.h.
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
