// make_head_font FONT.ttf PIXEL_SIZE OUT: renders the proportional font, head.fnt, from a
// TrueType font with FreeType.
//
// head.fnt, as the reader's loader reads it:
//   offset 0     1    "M"
//   offset 1     1    H: glyph height - 1, the same for every glyph
//   offset 2     1    unused, 0
//   offset 3     1    count: the number of glyph records
//   offset 4     296  unused, zero bytes
//   offset 300   768  a 256-colour palette, 8-bit components (the reader ignores it; ours shows
//                     the font as the reader does, for a picture viewer)
//   offset 1068  ...  count records: code (1), W = width - 1 (1), (W+1)*(H+1) pixels column by
//                     column from the left, each column top to bottom
//
// Colours: the reader shows 16..31 as its grey ramp 48..63 (brightest first) and 223 as 64, the
// darkest; 195 is the background it leaves out. FreeType's 8-bit coverage is cut into 17 ink
// levels: the faintest edge is 223, then 31, 30, ... up to full ink at 16; no coverage is 195.
//
// Glyphs: codes 32..126, in code order, so that glyph 0 (drawn for a character the font lacks)
// is the blank. Every glyph is one line high (the face's ascender to its descender at that
// size), as wide as its advance, widened where its ink reaches beyond the advance. The glyph
// blocks must fit the reader's store of 19201 words; a size that makes them too big is refused.
// The file is written whole to a temporary name and renamed, so a failure leaves nothing.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive.h"

namespace {

using archive_tools::Bytes;

constexpr int first_code = 32;
constexpr int last_code = 126;
constexpr std::uint8_t background = 195;
constexpr std::uint8_t faintest = 223;
constexpr std::size_t store_words = 19201;  // the reader's glyph store
constexpr std::size_t palette_offset = 300;
constexpr std::size_t records_offset = 1068;

// One rendered glyph: its code and its pixels, column by column.
struct Glyph {
  int code = 0;
  int width = 0;
  std::vector<std::uint8_t> pixels;
};

// The font colour of a coverage value 0..255: 195, or one of 17 ink levels 223, 31, ..., 16.
std::uint8_t shade(unsigned coverage) {
  if (coverage == 0) return background;
  const unsigned level = (coverage * 17 + 254) / 255;  // 1..17
  return level == 1 ? faintest : static_cast<std::uint8_t>(33 - level);
}

// The palette stored in the file: what the reader shows for each font colour, in 8 bits.
void write_palette(Bytes& file) {
  auto set = [&file](int colour, int r, int g, int b) {
    const std::size_t at = palette_offset + 3 * static_cast<std::size_t>(colour);
    file[at] = static_cast<std::uint8_t>(r);
    file[at + 1] = static_cast<std::uint8_t>(g);
    file[at + 2] = static_cast<std::uint8_t>(b);
  };
  // The reader's grey ramp: colour 48 + j is 3 * (16 - j) + 8 in 6 bits, for j = 0..16.
  for (int j = 0; j < 16; ++j) {
    const int grey = (3 * (16 - j) + 8) * 4;
    set(16 + j, grey, grey, grey);
  }
  set(faintest, 32, 32, 32);
  set(background, 120, 136, 252);  // the intro's background (30, 34, 63) in 8 bits
}

bool fail(const std::string& message) {
  std::fprintf(stderr, "make_head_font: %s\n", message.c_str());
  return false;
}

bool render(const char* font_path, int pixel_size, std::vector<Glyph>& glyphs, int& height) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return fail("FreeType cannot start");
  FT_Face face = nullptr;
  bool ok = true;
  if (FT_New_Face(library, font_path, 0, &face) != 0) {
    ok = fail(std::string(font_path) + ": not a font FreeType can read");
  } else if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    ok = fail(std::string(font_path) + ": cannot be set to " + std::to_string(pixel_size) + " pixels");
  }
  if (ok) {
    const long ascender = (face->size->metrics.ascender + 63) >> 6;
    const long descender = (-face->size->metrics.descender + 63) >> 6;
    height = static_cast<int>(ascender + descender);
    if (height < 1 || height > 256) ok = fail("a line " + std::to_string(height) + " pixels high does not fit");
    for (int code = first_code; ok && code <= last_code; ++code) {
      if (FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) == 0) {
        ok = fail(std::string(font_path) + ": has no glyph for code " + std::to_string(code));
        break;
      }
      if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) {
        ok = fail(std::string(font_path) + ": cannot render code " + std::to_string(code));
        break;
      }
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      if (bitmap.rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0)) {
        ok = fail(std::string(font_path) + ": code " + std::to_string(code) +
                  " does not render as 8-bit coverage");
        break;
      }
      const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
      const int left = std::min(0, slot->bitmap_left);
      const int right = std::max(advance, slot->bitmap_left + static_cast<int>(bitmap.width));
      Glyph g;
      g.code = code;
      g.width = std::max(1, right - left);
      if (g.width > 256) {
        ok = fail("code " + std::to_string(code) + " is " + std::to_string(g.width) + " pixels wide");
        break;
      }
      g.pixels.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(height), background);
      const int top = static_cast<int>(ascender) - slot->bitmap_top;  // cell row of bitmap row 0
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= height) continue;  // ink above or below the line is cut off
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int x = slot->bitmap_left - left + static_cast<int>(col);
          const unsigned coverage = bitmap.buffer[static_cast<long>(row) * bitmap.pitch + col];
          g.pixels[static_cast<std::size_t>(x) * static_cast<std::size_t>(height) +
                   static_cast<std::size_t>(y)] = shade(coverage);
        }
      }
      glyphs.push_back(std::move(g));
    }
  }
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

bool head_font_bytes(const std::vector<Glyph>& glyphs, int height, Bytes& file) {
  std::size_t words = 0;
  for (const Glyph& g : glyphs)
    words += static_cast<std::size_t>(g.width) * static_cast<std::size_t>(height) / 2 + 3;
  if (words > store_words)
    return fail("the glyphs need " + std::to_string(words) + " words, the reader holds " +
                std::to_string(store_words) + ": choose a smaller size");
  file.assign(records_offset, 0);
  file[0] = 'M';
  file[1] = static_cast<std::uint8_t>(height - 1);
  file[3] = static_cast<std::uint8_t>(glyphs.size());
  write_palette(file);
  for (const Glyph& g : glyphs) {
    file.push_back(static_cast<std::uint8_t>(g.code));
    file.push_back(static_cast<std::uint8_t>(g.width - 1));
    file.insert(file.end(), g.pixels.begin(), g.pixels.end());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_head_font FONT.ttf PIXEL_SIZE OUT\n", stderr);
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || size < 6 || size > 64) {
    fail(std::string("pixel size ") + argv[2] + ": give a whole number from 6 to 64");
    return 2;
  }
  std::vector<Glyph> glyphs;
  int height = 0;
  Bytes file;
  if (!render(argv[1], static_cast<int>(size), glyphs, height) || !head_font_bytes(glyphs, height, file))
    return 1;
  std::string error;
  if (!archive_tools::write_file_atomically(argv[3], file, error)) {
    fail(error);
    return 1;
  }
  return 0;
}
