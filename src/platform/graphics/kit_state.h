// State and inner operations that the graphics kit's files share. Platform-internal.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace machine {

// The clip window, corners inclusive, always inside the current screen (svga_draw.cpp).
struct ClipWindow {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
inline ClipWindow current_clip_window;
inline ClipWindow& clip_window() { return current_clip_window; }
// The whole screen of the current mode (every mode switch does this).
void reset_clip_window();

// The put modes' one rule: a screen pixel combined with a colour (1 copy, 2 XOR, 3 OR, anything
// else AND; mode 0, which draws nothing, is the callers' to leave out).
inline std::uint8_t combined(int mode, std::uint8_t screen, std::uint8_t colour) {
  switch (mode) {
    case 1: return colour;
    case 2: return static_cast<std::uint8_t>(screen ^ colour);
    case 3: return static_cast<std::uint8_t>(screen | colour);
    default: return static_cast<std::uint8_t>(screen & colour);
  }
}
// count pixels of a row combined with colours, left to right. A copy is one move; a glyph's
// row of 8 pixels, drawn thousands of times a page, a move of a known size.
inline void combine_span(int mode, std::uint8_t* pixels, const std::uint8_t* colours, int count) {
  if (mode == 1) {
    if (count == 8) std::memcpy(pixels, colours, 8);
    else std::memcpy(pixels, colours, static_cast<std::size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) pixels[i] = combined(mode, pixels[i], colours[i]);
}

// Combines a pixel with the screen's through a put mode (0 nothing) and stores it; (x, y) must
// lie inside the clip window.
void put_pixel(int mode, int x, int y, std::uint8_t colour);
// put_pixel for count pixels of one row from (x, y) on, the colours read left to right; the whole
// span must lie inside the clip window.
void put_span(int mode, int x, int y, const std::uint8_t* colours, int count);

// The kit's 8x14 text font (svga_draw.cpp): installed by the chipset detection, taken away by
// reset_kit(); svga_draw_text draws nothing without it.
void install_kit_font();
void uninstall_kit_font();
bool kit_font_installed();

// The block operations without their trace line, for the kit's own compound operations
// (extended-memory saves, the tiles of a screen save).
std::int16_t kit_block_get(int x1, int y1, int x2, int y2, std::int16_t* block);
std::int16_t kit_block_put(int mode, int x, int y, const std::int16_t* block, bool transparent,
                           std::uint8_t transparent_colour);

// Ends an active mouse handling and takes the pointer off the screen (mouse.cpp); every mode
// switch calls it first.
void end_mouse_handling();
// True while the kit's mouse handling is active (from svga_mouse_enter to its end).
bool mouse_handling_active();

// The software pointer's box in the framebuffer (its 16x24 image cut to the screen) and the
// screen's pixels there as they are without it: the pixels saved under the cells it covers, the
// framebuffer's elsewhere. False, and nothing changed, while no pointer is drawn. For a host
// that shows the reader's frame without its pointer (the web page after a touch).
struct PointerBox {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width x height, row by row
};
bool pixels_without_pointer(PointerBox& box);

}  // namespace machine
