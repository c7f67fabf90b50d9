/*
 * Turns each character's FreeType coverage bitmap into a cell of font colours, stored column by
 * column, and counts the room the cells take. render derives one line height from the face, draws
 * the ASCII codes, then the extras; render_glyph builds each cell and shade picks its colours. A
 * failed ASCII code ends the run, a failed extra is only noted. After a failure rendered may still
 * hold the glyphs made so far.
 */
#include "head_font_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace head_font {
namespace {

constexpr int first_code = 32;
constexpr int last_code = 126;

// The font colour of a coverage value 0..255: 195, or one of 15 ink levels 223, 31, ..., 18.
std::uint8_t shade(unsigned coverage) {
  if (coverage == 0) return background;
  // Rounds up, so the weakest ink still gets a level: coverage 1 gives 269 / 255 = 1 and colour
  // 223, 18 gives 524 / 255 = 2 and colour 31, 255 gives 4079 / 255 = 15 and colour 18.
  const unsigned level = (coverage * 15 + 254) / 255;  // 1..15
  return level == 1 ? faintest : static_cast<std::uint8_t>(33 - level);
}

// One glyph of the face for the character; "" or why it cannot be had.
std::string render_glyph(FT_Face face, char32_t character, int code, long ascender, int height,
                         Glyph& g) {
  const std::string what = "U+" + [&] {
    char hex[12];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(character));
    return std::string(hex);
  }();
  // FT_Load_Char would quietly draw the face's missing-glyph shape, so the character map is asked
  // first.
  if (FT_Get_Char_Index(face, static_cast<FT_ULong>(character)) == 0)
    return "the face has no glyph for " + what;
  if (FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_RENDER) != 0)
    return "cannot render " + what;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0))
    return what + " does not render as 8-bit coverage";
  const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
  // Ink left of the pen moves the cell's left edge with it, which keeps x below in range without a
  // test: bitmap_left -1, bitmap width 9 and advance 7 give left -1, right 8, width 9, and x from
  // 0 to 8.
  const int left = std::min(0, slot->bitmap_left);
  const int right = std::max(advance, slot->bitmap_left + static_cast<int>(bitmap.width));
  g.code = code;
  g.width = std::max(1, right - left);
  if (g.width > 256) return what + " is " + std::to_string(g.width) + " pixels wide";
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
  return "";
}

}  // namespace

// Half a word a pixel, an odd one dropped, plus 3 words a glyph: 5 by 7 pixels take 17 + 3 = 20.
std::size_t store_use(const std::vector<Glyph>& glyphs, int height) {
  std::size_t words = 0;
  for (const Glyph& g : glyphs)
    words += static_cast<std::size_t>(g.width) * static_cast<std::size_t>(height) / 2 + 3;
  return words;
}

bool render(const std::string& font_path, int pixel_size, const std::vector<Extra>& extra,
            Rendered& rendered, std::string& error) {
  rendered = {};
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType cannot start";
    return false;
  }
  FT_Face face = nullptr;
  bool ok = true;
  if (FT_New_Face(library, font_path.c_str(), 0, &face) != 0) {
    error = font_path + ": not a font FreeType can read";
    ok = false;
  } else if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
    error = font_path + ": cannot be set to " + std::to_string(pixel_size) + " pixels";
    ok = false;
  }
  if (ok) {
    // Both metrics are in 64ths of a pixel and round up, the descender once its sign is turned:
    // 900 and -200 give 15 + 4 = 19 rows.
    const long ascender = (face->size->metrics.ascender + 63) >> 6;
    const long descender = (-face->size->metrics.descender + 63) >> 6;
    rendered.height = static_cast<int>(ascender + descender);
    if (rendered.height < 1 || rendered.height > 256) {
      error = "a line " + std::to_string(rendered.height) + " pixels high does not fit";
      ok = false;
    }
    for (int code = first_code; ok && code <= last_code; ++code) {
      Glyph g;
      const std::string why =
          render_glyph(face, static_cast<char32_t>(code), code, ascender, rendered.height, g);
      if (!why.empty()) {
        error = font_path + ": code " + std::to_string(code) + ": " + why;
        ok = false;
      } else {
        rendered.glyphs.push_back(std::move(g));
      }
    }
    if (ok && store_use(rendered.glyphs, rendered.height) > store_words) {
      error = "the glyphs need " + std::to_string(store_use(rendered.glyphs, rendered.height)) +
              " words, the reader holds " + std::to_string(store_words) + ": choose a smaller size";
      ok = false;
    }
    for (std::size_t i = 0; ok && i < extra.size(); ++i) {
      Glyph g;
      const std::string why =
          render_glyph(face, extra[i].second, extra[i].first, ascender, rendered.height, g);
      if (!why.empty()) {
        rendered.left_out.push_back({extra[i], why});
        continue;
      }
      rendered.glyphs.push_back(std::move(g));
      // Measured with the glyph in place, which is taken back when over. The loop goes on, so a
      // narrower extra later in the list can still fit.
      if (rendered.glyphs.size() > 255 ||
          store_use(rendered.glyphs, rendered.height) > store_words) {
        rendered.glyphs.pop_back();
        rendered.left_out.push_back({extra[i], "the reader's glyph store of " +
                                                   std::to_string(store_words) + " words is full"});
      }
    }
  }
  // Errors after FreeType's start clear ok instead of returning, so that they all reach this
  // release, the face before its library.
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

}  // namespace head_font
