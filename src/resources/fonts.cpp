// head.fnt, read front to back:
//
//   offset 0     1    the marker "M"
//   offset 1     1    H: glyph height - 1 (the same for every glyph)
//   offset 2     1    not used
//   offset 3     1    count: the number of glyph records
//   offset 4     296  not used
//   offset 300   768  a palette, not used
//   offset 1068  ...  count records: code (1), W = width - 1 (1), then (W+1)*(H+1) pixels
//                     column by column from the left, each column top to bottom
//
// Pixels are recoloured as they are read (16..31 become 48..63, then 223 becomes 64), so the
// font draws in the grey ramp 48..64; 195 is the background that draw_text_prop leaves out.
//
// The file is outside input. Past the marker nothing is checked, so the loader bounds itself:
// - a glyph whose block would not fit into the rest of glyph_store (19201 words), and every
//   glyph after it, is not loaded; a glyph that big cannot be smaller than the store anyway
//   when (W+1)*(H+1) exceeds 32767 pixels;
// - a file that ends inside the header or inside a record keeps the glyphs read before it;
// - the font then holds only the glyphs loaded (font_codes and glyph_offsets are cut to them).
//   With none at all, draw_text_prop draws nothing and leaves pen_x at x.
#include "resources/fonts.h"

#include <array>

#include "common/shutdown.h"
#include "common/state.h"
#include "formats/article_format.h"
#include "platform/dos.h"
#include "platform/svga.h"
#include "resources/archive.h"

std::string font_codes;
std::vector<std::int16_t> glyph_offsets;
std::vector<std::int16_t> glyph_store;

namespace {

constexpr std::size_t glyph_store_words = 19201;
constexpr std::int16_t background_colour = 195;
constexpr std::int16_t fixed_glyph_width = 8;
constexpr std::size_t glyph_slot_words = 63;  // 126 bytes: an 8x15 block and 2 spare bytes

std::uint8_t recolour(std::uint8_t c) {
  if (c >= 16 && c <= 31) c = static_cast<std::uint8_t>(c + 32);
  if (c == 223) c = 64;
  return c;
}

// The slot of a character in a glyph sheet: codes outside 32..127 are the blank of code 32.
int glyph_slot(char character) {
  const int c = static_cast<unsigned char>(character) - 32;
  return c < 0 || c > 95 ? 0 : c;
}

}  // namespace

void load_head_font() {
  extract_entry("head.fnt");
  const std::int16_t file = dos_free_file_number();
  dos_open(file, "head.fnt", DosOpenMode::binary_read);

  std::uint8_t marker = 0;
  if (dos_get_next(file, &marker, 1) != 1 || marker != 'M') fail("Invalid Vantor FNT file");

  std::array<std::uint8_t, 3 + 296> head{};
  const bool head_read = dos_get_next(file, head.data(), static_cast<std::int32_t>(head.size())) ==
                         static_cast<std::int32_t>(head.size());
  const int h = head[0];
  const int count = head_read ? head[2] : 0;

  glyph_offsets.assign(static_cast<std::size_t>(count), 0);
  font_codes.assign(static_cast<std::size_t>(count), '\0');
  glyph_store.assign(glyph_store_words, 0);

  std::array<std::uint8_t, 768> palette{};
  const bool palette_read =
      dos_get_next(file, palette.data(), static_cast<std::int32_t>(palette.size())) ==
      static_cast<std::int32_t>(palette.size());

  std::size_t total = 0;
  int loaded = 0;
  std::vector<std::uint8_t> pixels;
  while (palette_read && loaded < count) {
    std::uint8_t code_and_width[2];
    if (dos_get_next(file, code_and_width, 2) != 2) break;
    const int w = code_and_width[1];
    const std::size_t area = static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1);
    const std::size_t words = area / 2 + 3;
    if (total + words > glyph_store_words) break;
    pixels.resize(area);
    if (dos_get_next(file, pixels.data(), static_cast<std::int32_t>(area)) !=
        static_cast<std::int32_t>(area))
      break;

    font_codes[static_cast<std::size_t>(loaded)] = static_cast<char>(code_and_width[0]);
    std::size_t p = 0;
    for (int x = 0; x <= w; ++x)
      for (int y = 0; y <= h; ++y)
        svga_draw_point(1, recolour(pixels[p++]), static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y));
    svga_block_get(0, 0, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                   &glyph_store[total]);
    glyph_offsets[static_cast<std::size_t>(loaded)] = static_cast<std::int16_t>(total);
    total += words;
    ++loaded;
  }
  font_codes.resize(static_cast<std::size_t>(loaded));
  glyph_offsets.resize(static_cast<std::size_t>(loaded));

  dos_close(file);
  dos_delete("head.fnt");
}

void draw_text_prop(std::string_view text, std::int16_t x, std::int16_t y) {
  pen_x = x;
  if (glyph_offsets.empty()) return;
  for (const char character : text) {
    std::size_t i = font_codes.find(character);
    if (i == std::string::npos) i = 0;
    const std::int16_t* glyph = &glyph_store[static_cast<std::size_t>(glyph_offsets[i])];
    svga_sprite_put(1, background_colour, pen_x, y, glyph);
    pen_x = static_cast<std::int16_t>(pen_x + glyph[0] + 1);
  }
}

void draw_text_2face(std::string_view text, std::int16_t x, std::int16_t y) {
  pen_x = x;
  // The faces follow the article format's "^" rule: a "^" that starts a run of the alternate
  // face is drawn as itself, the one that ends it as a blank of the normal face.
  article_format::FaceSwitch faces;
  for (const char character : text) {
    const article_format::Cell cell = faces.next(character);
    const int c = cell.blank ? 0 : glyph_slot(character);
    const std::vector<std::int16_t>& sheet =
        cell.face == article_format::Face::link ? glyph_sheet_1 : glyph_sheet_0;
    svga_block_put(1, pen_x, y, &sheet[glyph_slot_words * static_cast<std::size_t>(c)]);
    pen_x = static_cast<std::int16_t>(pen_x + fixed_glyph_width);
  }
}

void draw_text_1face(std::string_view text, std::int16_t x, std::int16_t y) {
  pen_x = x;
  for (const char character : text) {
    const int c = glyph_slot(character);
    svga_sprite_put(1, 255, pen_x, y,
                    &glyph_sheet_0[glyph_slot_words * static_cast<std::size_t>(c)]);
    pen_x = static_cast<std::int16_t>(pen_x + fixed_glyph_width);
  }
}
