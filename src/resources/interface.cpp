#include "resources/interface.h"

#include "common/shutdown.h"
#include "common/state.h"
#include "platform/dos.h"
#include "resources/archive.h"

PointerImage arrow_pointer{};
PointerImage link_pointer{};

namespace {

PaletteText header_palette{};

// Where each sprite lies on the sprite sheet, in the order they are cut.
struct SpriteCut {
  std::vector<std::int16_t>* block;
  std::int16_t x1, y1, x2, y2;
};

// A pointer image from 16 columns of the sprite sheet, rows 77..100. In the sheet colour 0 is
// the transparent area and 255 is black; the kit takes 255 as transparent, so the two swap.
void cut_pointer(PointerImage& image, std::uint8_t hot_x, std::uint8_t hot_y, std::int16_t left) {
  image[0] = hot_x;
  image[1] = hot_y;
  std::size_t at = 2;
  for (std::int16_t y = 77; y <= 100; ++y) {
    for (std::int16_t x = left; x < left + 16; ++x) {
      std::int16_t c = svga_get_point(x, y);
      if (c == 255) c = 0;
      else if (c == 0) c = 255;
      image[at++] = static_cast<std::uint8_t>(c);
    }
  }
}

// The 96 glyphs of a font picture on their pitch of 11 across and 17 down from (2, 2),
// 29 to a row, each an 8x15 block in a slot of 126 bytes.
void cut_glyph_sheet(const char* picture, std::vector<std::int16_t>& sheet) {
  extract_entry(picture);
  if (svga_pcx_draw(1, 0, 0, picture) != 1) fail("Font data load error.");
  for (int i = 0; i < 96; ++i) {
    const auto x = static_cast<std::int16_t>(11 * (i % 29) + 2);
    const auto y = static_cast<std::int16_t>(17 * (i / 29) + 2);
    svga_block_get(x, y, static_cast<std::int16_t>(x + 7), static_cast<std::int16_t>(y + 14),
                   &sheet[63 * static_cast<std::size_t>(i)]);
  }
}

// Colours first..last of a picture's 8-bit palette into palette_buffer, as 6-bit values.
void take_colours(const char* picture, int first, int last) {
  std::int16_t width = 0, height = 0, colours = 0;
  if (svga_pcx_info(picture, width, height, colours, header_palette) != 1)
    fail("Pic header load error.");
  for (int i = 3 * first; i < 3 * (last + 1); ++i)
    palette_buffer[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(header_palette[static_cast<std::size_t>(i)] / 4);
}

}  // namespace

void load_interface_resources() {
  extract_entry("quin2ms1.pcx");
  if (svga_pcx_draw(1, 0, 0, "quin2ms1.pcx") != 1) fail("Sprite data load error.");
  dos_delete("quin2ms1.pcx");
  const SpriteCut sprites[] = {
      {&thumb_sprite, 5, 5, 28, 15},           {&up_pressed_sprite, 64, 48, 119, 58},
      {&down_pressed_sprite, 64, 61, 119, 71}, {&prev_song_sprite, 64, 25, 77, 45},
      {&next_song_sprite, 78, 25, 91, 45},     {&volume_sprite, 92, 25, 105, 45},
  };
  for (const SpriteCut& s : sprites) svga_block_get(s.x1, s.y1, s.x2, s.y2, s.block->data());

  cut_pointer(arrow_pointer, 1, 3, 8);
  cut_pointer(link_pointer, 3, 1, 32);

  // Both font pictures stay on disk until the interface picture is drawn.
  cut_glyph_sheet("fontn0.pcx", glyph_sheet_0);
  cut_glyph_sheet("fontn1.pcx", glyph_sheet_1);

  // The browser's palette: the interface picture's colours 1..255 (colour 0 stays the logo's),
  // the two faces of the fixed font from their own pictures, and the grey ramp in which the
  // proportional font draws, from 56 at colour 48 down to 8 at colour 64.
  extract_entry("quin2-4.pcx");
  take_colours("quin2-4.pcx", 1, 255);
  take_colours("fontn0.pcx", 16, 31);
  take_colours("fontn1.pcx", 32, 47);
  for (int n = 48; n <= 64; ++n)
    for (int k = 0; k < 3; ++k)
      palette_buffer[static_cast<std::size_t>(3 * n + k)] =
          static_cast<std::uint8_t>(3 * (64 - n) + 8);

  if (svga_pcx_draw(1, 0, 0, "quin2-4.pcx") != 1) fail("Interface pic load error.");

  dos_delete("quin2-4.pcx");
  dos_delete("fontn0.pcx");
  dos_delete("fontn1.pcx");
}
