// Renders head.fnt's glyphs from a TrueType font with FreeType.
//
// Colours: the reader shows 16..31 as its grey ramp 48..63 (brightest first) and 223 as 64, the
// darkest; 195 is the background it leaves out. FreeType's 8-bit coverage is cut into 15 ink
// levels: the faintest edge is 223, then 31, 30, ... up to full ink at 18; no coverage is 195.
// Colours 16 and 17 are left unused: they show as 48 and 49, and the browser takes 32..48 under
// the pointer for link words, also in the article list, whose mark clears every title pixel's
// lowest bit (49 would become 48). With full ink at 18 no title ever reads as a link.
//
// Glyphs: codes 32..126, in code order, so that glyph 0 (drawn for a character the font lacks)
// is the blank; then the extra characters asked for (the titles' letters beyond ASCII, under
// their code page 437 bytes), in the order given. Every glyph is one line high (the face's
// ascender to its descender at that size), as wide as its advance, widened where its ink
// reaches beyond the advance.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "head_font.h"

namespace head_font {

// A character beyond ASCII: its byte in the font file and the Unicode character drawn for it.
using Extra = std::pair<std::uint8_t, char32_t>;

struct Rendered {
  std::vector<Glyph> glyphs;
  int height = 0;
  // Extra characters left out, each with the reason: the face has no glyph for it, or the
  // reader's glyph store is full.
  std::vector<std::pair<Extra, std::string>> left_out;
};

// False with the reason when the face cannot be read or an ASCII glyph cannot be rendered, or
// the ASCII glyphs alone do not fit the reader's store. Extras that do not fit are left out,
// from the last one given.
bool render(const std::string& font_path, int pixel_size, const std::vector<Extra>& extra,
            Rendered& rendered, std::string& error);

// The glyph store's words the glyphs take (the reader holds store_words).
std::size_t store_use(const std::vector<Glyph>& glyphs, int height);

}  // namespace head_font
