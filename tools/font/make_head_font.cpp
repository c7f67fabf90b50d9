// make_head_font FONT.ttf PIXEL_SIZE OUT: renders the proportional font, head.fnt, from a
// TrueType font with FreeType.
//
// The file format is in head_font.h.
//
// Colours: the reader shows 16..31 as its grey ramp 48..63 (brightest first) and 223 as 64, the
// darkest; 195 is the background it leaves out. FreeType's 8-bit coverage is cut into 15 ink
// levels: the faintest edge is 223, then 31, 30, ... up to full ink at 18; no coverage is 195.
// Colours 16 and 17 are left unused: they show as 48 and 49, and the browser takes 32..48 under
// the pointer for link words, also in the article list, whose mark clears every title pixel's
// lowest bit (49 would become 48). With full ink at 18 no title ever reads as a link.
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
#include "formats/printable.h"
#include "head_font.h"

namespace {

using archive_tools::Bytes;

constexpr int first_code = 32;
constexpr int last_code = 126;
using head_font::background;
using head_font::faintest;
using head_font::Glyph;

// The font colour of a coverage value 0..255: 195, or one of 15 ink levels 223, 31, ..., 18.
std::uint8_t shade(unsigned coverage) {
  if (coverage == 0) return background;
  const unsigned level = (coverage * 15 + 254) / 255;  // 1..15
  return level == 1 ? faintest : static_cast<std::uint8_t>(33 - level);
}

bool fail(const std::string& message) {
  std::fprintf(stderr, "make_head_font: %s\n", safe_text::printable(message).c_str());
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
  std::string error;
  if (!render(argv[1], static_cast<int>(size), glyphs, height)) return 1;
  if (!head_font::encode(glyphs, height, file, error)) {
    fail(error);
    return 1;
  }
  if (!archive_tools::write_file_atomically(argv[3], file, error)) {
    fail(error);
    return 1;
  }
  return 0;
}
