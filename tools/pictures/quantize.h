// Reduces a true-colour canvas to a 256-colour picture: a palette chosen by median cut and
// refined by a few k-means rounds, entries kept at 6-bit precision (the display's DAC depth).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "canvas.h"

namespace pictures {

struct PaletteRules {
  // Entries the quantiser may choose; the others keep fixed (their value below).
  std::array<bool, 256> free{};
  std::array<Rgb, 256> fixed{};
  // Entries that nearest-colour mapping may pick for unfixed pixels (free ones and any fixed
  // entries listed here). Fixed pixel indices of the canvas are taken as they are.
  std::array<bool, 256> mappable{};
};

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 768> palette{};
};

// 8-bit component whose value divided by 4 is the nearest 6-bit level of v (0..255).
std::uint8_t dac_exact(double v);

// Palette for all the canvases together: fixed entries as given, free entries from their
// unfixed pixels (unused free entries are black). Deterministic.
std::array<std::uint8_t, 768> build_palette(const std::vector<const Canvas*>& canvases,
                                            const PaletteRules& rules);

// Maps a canvas onto a palette: fixed pixels keep their index, the others take the nearest
// mappable entry, with Floyd-Steinberg error diffusion of strength dither (0 = none).
Picture map_to_palette(const Canvas& c, const std::array<std::uint8_t, 768>& palette,
                       const PaletteRules& rules, double dither);

// The usual case: every entry free except those fixed in fixed_entries (index, colour), which
// are not mappable; dither as above.
Picture quantize(const Canvas& c, const std::vector<std::pair<int, Rgb>>& fixed_entries,
                 double dither);

}  // namespace pictures
