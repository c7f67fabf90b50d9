// make_kit_font FONT.ttf OUT.inc: renders the graphics kit's own 8x14 text font from a monospaced
// TrueType font with FreeType, as a C++ include:
//
//   static const std::uint8_t kit_font_8x14[256][14] = {...};
//
// One byte a glyph row, top row first, bit 7 the leftmost pixel, as a VGA character generator
// holds its 8-pixel-wide cells.
//
// Codes, in the PC's character set (code page 437):
// - 32..127 and the letters and signs of 128..175 and 224..254: the font's glyph of the matching
//   Unicode character (formats/cp437.h), monochrome and hinted, its baseline on cell row 11;
// - 176..223, the shades, box-drawing and block characters: drawn here, so that their lines run
//   through the middle of the cell and join the neighbouring cells without a gap;
// - 0..31 and 255: blank.
// The include is written as every output is (platform/os/output_file.h), so a failure leaves
// nothing.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/cp437.h"
#include "formats/printable.h"
#include "platform/os/output_file.h"

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 14;
// Pixel size and baseline chosen by eye for DejaVu Sans Mono Bold: an advance of 8 pixels,
// capitals 9 rows high on rows 2..10, ascenders from row 1, descenders down to row 13; row 0
// stays free (but for accents on capitals) to part one text line from the next.
constexpr int pixel_size = 13;
constexpr int baseline_row = 11;

using Glyph = std::array<std::uint8_t, cell_height>;
using Font = std::array<Glyph, 256>;

// The arms of the box-drawing characters 179..218 (code page 437): left, right, up, down, each
// 0 none, 1 single line, 2 double line.
struct Arms {
  int left, right, up, down;
};
constexpr Arms box_arms[40] = {
    {0, 0, 1, 1}, {1, 0, 1, 1}, {2, 0, 1, 1}, {1, 0, 2, 2},  // 179 │ ┤ ╡ ╢
    {1, 0, 0, 2}, {2, 0, 0, 1}, {2, 0, 2, 2}, {0, 0, 2, 2},  // 183 ╖ ╕ ╣ ║
    {2, 0, 0, 2}, {2, 0, 2, 0}, {1, 0, 2, 0}, {2, 0, 1, 0},  // 187 ╗ ╝ ╜ ╛
    {1, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 0, 1},  // 191 ┐ └ ┴ ┬
    {0, 1, 1, 1}, {1, 1, 0, 0}, {1, 1, 1, 1}, {0, 2, 1, 1},  // 195 ├ ─ ┼ ╞
    {0, 1, 2, 2}, {0, 2, 2, 0}, {0, 2, 0, 2}, {2, 2, 2, 0},  // 199 ╟ ╚ ╔ ╩
    {2, 2, 0, 2}, {0, 2, 2, 2}, {2, 2, 0, 0}, {2, 2, 2, 2},  // 203 ╦ ╠ ═ ╬
    {2, 2, 1, 0}, {1, 1, 2, 0}, {2, 2, 0, 1}, {1, 1, 0, 2},  // 207 ╧ ╨ ╤ ╥
    {0, 1, 2, 0}, {0, 2, 1, 0}, {0, 2, 0, 1}, {0, 1, 0, 2},  // 211 ╙ ╘ ╒ ╓
    {1, 1, 2, 2}, {2, 2, 1, 1}, {1, 0, 1, 0}, {0, 1, 0, 1},  // 215 ╫ ╪ ┘ ┌
};

void set_pixel(Glyph& g, int x, int y) {
  if (x >= 0 && x < cell_width && y >= 0 && y < cell_height)
    g[static_cast<std::size_t>(y)] =
        static_cast<std::uint8_t>(g[static_cast<std::size_t>(y)] | (0x80u >> x));
}

// A box-drawing character: a single line on column 3 (row 6), a double line on columns 2 and 4
// (rows 5 and 7); each arm runs from the cell's edge towards the centre, so that the lines of
// neighbouring cells join. A stroke that meets a double line across it stops at that line's
// near stroke where the double line goes on past it, and at its far stroke where the double
// line turns (a corner), so double frames stay two separate strokes. A single line with arms
// on both sides crosses a double line whole.
Glyph box_glyph(const Arms& a) {
  Glyph g{};
  constexpr int cx = 3, cy = 6;
  // Row y of a horizontal arm: the last column of the left arm, the first of the right arm.
  auto horizontal_ends = [&](int y, int& left_end, int& right_start) {
    left_end = right_start = cx;
    if (a.up != 2 && a.down != 2) return;
    const bool through = a.left == 1 && a.right == 1;
    const bool crossed = y < cy ? a.up != 0 : y > cy ? a.down != 0 : a.up != 0 && a.down != 0;
    if (through) {
      left_end = cell_width - 1;
      right_start = 0;
    } else {
      left_end = crossed ? cx - 1 : cx + 1;
      right_start = crossed ? cx + 1 : cx - 1;
    }
  };
  auto vertical_ends = [&](int x, int& up_end, int& down_start) {
    up_end = down_start = cy;
    if (a.left != 2 && a.right != 2) return;
    const bool through = a.up == 1 && a.down == 1;
    const bool crossed = x < cx ? a.left != 0 : x > cx ? a.right != 0 : a.left != 0 && a.right != 0;
    if (through) {
      up_end = cell_height - 1;
      down_start = 0;
    } else {
      up_end = crossed ? cy - 1 : cy + 1;
      down_start = crossed ? cy + 1 : cy - 1;
    }
  };
  auto lines = [](int kind, int centre, int(&at)[2]) {
    at[0] = kind == 2 ? centre - 1 : centre;
    at[1] = kind == 2 ? centre + 1 : centre;
    return kind;
  };
  int at[2];
  for (int i = 0, n = lines(a.left, cy, at); i < n; ++i) {
    int left_end = 0, right_start = 0;
    horizontal_ends(at[i], left_end, right_start);
    for (int x = 0; x <= left_end; ++x) set_pixel(g, x, at[i]);
  }
  for (int i = 0, n = lines(a.right, cy, at); i < n; ++i) {
    int left_end = 0, right_start = 0;
    horizontal_ends(at[i], left_end, right_start);
    for (int x = right_start; x < cell_width; ++x) set_pixel(g, x, at[i]);
  }
  for (int i = 0, n = lines(a.up, cx, at); i < n; ++i) {
    int up_end = 0, down_start = 0;
    vertical_ends(at[i], up_end, down_start);
    for (int y = 0; y <= up_end; ++y) set_pixel(g, at[i], y);
  }
  for (int i = 0, n = lines(a.down, cx, at); i < n; ++i) {
    int up_end = 0, down_start = 0;
    vertical_ends(at[i], up_end, down_start);
    for (int y = down_start; y < cell_height; ++y) set_pixel(g, at[i], y);
  }
  return g;
}

// The shades 176..178 (a quarter, half and three quarters of the pixels set) and the blocks
// 219..223 (full, lower half, left half, right half, upper half).
Glyph shade_or_block_glyph(int code) {
  Glyph g{};
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < cell_width; ++x) {
      bool on = false;
      switch (code) {
        case 176: on = (x + 2 * (y % 2)) % 4 == 0; break;
        case 177: on = (x + y) % 2 == 0; break;
        case 178: on = (x + 2 * (y % 2)) % 4 != 0; break;
        case 219: on = true; break;
        case 220: on = y >= cell_height / 2; break;
        case 221: on = x < cell_width / 2; break;
        case 222: on = x >= cell_width / 2; break;
        case 223: on = y < cell_height / 2; break;
        default: break;
      }
      if (on) set_pixel(g, x, y);
    }
  }
  return g;
}

// The font's glyph of a character in the cell: monochrome, hinted, centred on its advance, its
// baseline on baseline_row. Ink outside the cell is cut off. False when the font lacks it.
bool render_glyph(FT_Face face, char32_t character, Glyph& g) {
  g = Glyph{};
  const FT_UInt index = FT_Get_Char_Index(face, character);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
    return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  const int advance = static_cast<int>(slot->advance.x >> 6);
  const int left = slot->bitmap_left + (cell_width - advance) / 2;
  const int top = baseline_row - slot->bitmap_top;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
    for (unsigned col = 0; col < bitmap.width; ++col)
      if ((line[col / 8] & (0x80u >> (col % 8))) != 0)
        set_pixel(g, left + static_cast<int>(col), top + static_cast<int>(row));
  }
  return true;
}

bool fail(const std::string& message) {
  std::fprintf(stderr, "make_kit_font: %s\n", safe_text::printable(message).c_str());
  return false;
}

bool make_font(const char* ttf, Font& font) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return fail("FreeType does not start");
  FT_Face face = nullptr;
  bool ok = true;
  if (FT_New_Face(library, ttf, 0, &face) != 0) {
    ok = fail(std::string("cannot read the font ") + ttf);
  } else if (FT_Set_Pixel_Sizes(face, 0, pixel_size) != 0) {
    ok = fail("the font has no size " + std::to_string(pixel_size));
  } else {
    font = Font{};
    for (int code = 32; code < 256 && ok; ++code) {
      Glyph& g = font[static_cast<std::size_t>(code)];
      if (code >= 176 && code <= 178) {
        g = shade_or_block_glyph(code);
      } else if (code >= 179 && code <= 218) {
        g = box_glyph(box_arms[code - 179]);
      } else if (code >= 219 && code <= 223) {
        g = shade_or_block_glyph(code);
      } else if (code == 255) {
        // No-break space: blank.
      } else {
        const char32_t character = cp437::to_unicode(static_cast<std::uint8_t>(code));
        if (!render_glyph(face, character, g) && code < 127)
          ok = fail("the font lacks the character " + std::to_string(code));
      }
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return ok;
}

bool write_include(const Font& font, const std::string& path) {
  std::string text =
      "// Generated by make_kit_font: the graphics kit's 8x14 text font, code page 437,\n"
      "// one byte a row, top row first, bit 7 the leftmost pixel.\n"
      "static const std::uint8_t kit_font_8x14[256][14] = {\n";
  for (int code = 0; code < 256; ++code) {
    text += "    {";
    for (int row = 0; row < cell_height; ++row) {
      char number[8];
      std::snprintf(number, sizeof number, "0x%02X",
                    font[static_cast<std::size_t>(code)][static_cast<std::size_t>(row)]);
      text += number;
      if (row + 1 < cell_height) text += ", ";
    }
    text += "},  // " + std::to_string(code) + "\n";
  }
  text += "};\n";
  std::string why;
  if (!os::write_file(path, text, why)) return fail("cannot write " + path + ": " + why);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_kit_font FONT.ttf OUT.inc\n");
    return 2;
  }
  Font font{};
  if (!make_font(argv[1], font)) return 1;
  if (!write_include(font, argv[2])) return 1;
  return 0;
}
