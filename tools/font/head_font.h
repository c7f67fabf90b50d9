// head.fnt, the proportional font file of the issue, as the reader's loader reads it:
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
// darkest; 195 is the background it leaves out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace head_font {

constexpr std::uint8_t background = 195;
constexpr std::uint8_t faintest = 223;
constexpr std::size_t store_words = 19201;  // the reader's glyph store

// One glyph: its code and its pixels, column by column, each column top to bottom.
struct Glyph {
  int code = 0;
  int width = 0;
  std::vector<std::uint8_t> pixels;
};

// The whole file for glyphs of this height (1..256). False, with the reason, when the glyph
// blocks would not fit the reader's store of 19201 words, or a glyph is not 1..256 wide or its
// pixels do not match its size, or there are more than 255 glyphs.
bool encode(const std::vector<Glyph>& glyphs, int height, std::vector<std::uint8_t>& file,
            std::string& error);

}  // namespace head_font
