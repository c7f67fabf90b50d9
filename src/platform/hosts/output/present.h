// Presenting the screen: the one conversion of the indexed framebuffer through the colour
// table into the 8-bit RGB pixels of a modern display, and the one way the picture is scaled to
// a window of any size. Platform-internal; the hosts use it.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace machine {

// The display's width x height pixels into argb, row by row, as 0xFFRRGGBB: each pixel's colour
// from the 6-bit colour table widened by dac_to_8bit, all 0xFF000000 (black) while the display
// is blanked. argb must hold width x height values; in text mode nothing is written.
void frame_to_rgb(const Display& display, std::uint32_t* argb);

// Where a window of width x height pixels shows the picture: the largest area of the monitor's
// 4:3 shape that fits, centred (black around it). 640x480 and 320x200 both fill it, as a
// monitor of the time showed them.
struct PictureArea {
  int x = 0, y = 0, width = 0, height = 0;
};
PictureArea picture_area(int window_width, int window_height);

// A picture of source_width x source_height pixels (0xFFRRGGBB, row by row) scaled to fill
// width x height, "sharp bilinear": as if scaled up by the next whole factor in each direction
// with hard pixel edges, then smoothly (bilinearly) down to the size. At a whole factor it is
// the plain repetition of pixels; otherwise every source pixel still covers an even share of
// the output, and only the output pixels on an edge between two source pixels blend them.
// Row k of the output starts at out + k * pitch (pitch in pixels, at least width).
void scale_sharp_bilinear(const std::uint32_t* source, int source_width, int source_height,
                          std::uint32_t* out, int width, int height, int pitch);

// The display's picture through the colour table, scaled so by scale_sharp_bilinear; black
// while blanked. In text mode nothing is written.
void frame_to_rgb_scaled(const Display& display, std::uint32_t* argb, int width, int height,
                         int pitch);

}  // namespace machine
