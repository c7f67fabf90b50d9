/*
 * Builds the font file's bytes in memory from finished glyphs. encode checks the height, the glyph
 * count, each glyph's size and the total store space before it touches the output. It then lays
 * down a zeroed header with the palette and appends the glyph records in the order given.
 */
#include "head_font.h"

namespace head_font {
namespace {

constexpr std::size_t palette_offset = 300;
constexpr std::size_t records_offset = 1068;

// The palette stored in the file: what the reader shows for each font colour, in 8 bits.
void write_palette(std::vector<std::uint8_t>& file) {
  auto set = [&file](int colour, int r, int g, int b) {
    const std::size_t at = palette_offset + 3 * static_cast<std::size_t>(colour);
    file[at] = static_cast<std::uint8_t>(r);
    file[at + 1] = static_cast<std::uint8_t>(g);
    file[at + 2] = static_cast<std::uint8_t>(b);
  };
  // The reader's grey ramp: colour 48 + j is 3 * (16 - j) + 8 in 6 bits, for j = 0..16.
  for (int j = 0; j < 16; ++j) {
    // Colour 16 gets (48 + 8) * 4 = 224 and colour 31 gets 11 * 4 = 44; j = 16 would give 32, the
    // grey set for faintest below.
    const int grey = (3 * (16 - j) + 8) * 4;
    set(16 + j, grey, grey, grey);
  }
  set(faintest, 32, 32, 32);
  set(background, 120, 136, 252);  // the intro's background (30, 34, 63) in 8 bits
}

}  // namespace

bool encode(const std::vector<Glyph>& glyphs, int height, std::vector<std::uint8_t>& file,
            std::string& error) {
  if (height < 1 || height > 256) {
    error = "a glyph height of " + std::to_string(height) + " pixels is outside 1..256";
    return false;
  }
  if (glyphs.size() > 255) {
    error = std::to_string(glyphs.size()) + " glyphs: the file holds at most 255";
    return false;
  }
  std::size_t words = 0;
  for (const Glyph& g : glyphs) {
    if (g.width < 1 || g.width > 256 ||
        g.pixels.size() != static_cast<std::size_t>(g.width) * static_cast<std::size_t>(height)) {
      error = "glyph " + std::to_string(g.code) + " is not 1..256 pixels wide with its pixels";
      return false;
    }
    // Two pixels count as one word, plus 3 words per glyph: 10 by 20 pixels need 200 / 2 + 3 =
    // 103.
    words += static_cast<std::size_t>(g.width) * static_cast<std::size_t>(height) / 2 + 3;
  }
  if (words > store_words) {
    error = "the glyphs need " + std::to_string(words) + " words, the reader holds " +
            std::to_string(store_words) + ": choose a smaller size";
    return false;
  }
  // The palette ends at 300 + 768 = 1068, so write_palette stays inside these bytes and the
  // records follow directly.
  file.assign(records_offset, 0);
  file[0] = 'M';
  // Stored less one so that 256 fits the byte, as 255.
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

}  // namespace head_font
