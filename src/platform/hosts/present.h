// Presenting the screen: the one conversion of the indexed framebuffer through the colour
// table into the 8-bit RGB pixels of a modern display. Platform-internal; the hosts use it.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace machine {

// The display's width x height pixels into argb, row by row, as 0xFFRRGGBB: each pixel's colour
// from the 6-bit colour table widened by dac_to_8bit, all 0xFF000000 (black) while the display
// is blanked. argb must hold width x height values; in text mode nothing is written.
void frame_to_rgb(const Display& display, std::uint32_t* argb);

// The same pixels scaled to fill width x height, each output pixel taking the source pixel
// under its centre (nearest): a whole factor repeats pixels, and 320x200 drawn at 4:3 gets rows
// of 2 or 3 output rows in a fixed pattern. Row k of the output starts at argb + k * pitch
// (pitch in pixels, at least width). In text mode nothing is written.
void frame_to_rgb_scaled(const Display& display, std::uint32_t* argb, int width, int height,
                         int pitch);

}  // namespace machine
