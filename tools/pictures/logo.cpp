// The intro's logo (QUINTRA2.PCX), 640 x 480, assembled on screen from 192 tiles of 40 x 40.
// Its colour 0 becomes the browser's colour 0 and must stay dark; colour 20 fills the squares
// that grow before each tile appears.
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace pictures {
namespace {

// First row of the floor. The sky and the sun stop on the row above it, and the floor and its
// lines start from it.
constexpr int horizon = 300;

void sky(Canvas& c) {
  for (int y = 0; y < horizon; ++y) {
    const double t = static_cast<double>(y) / horizon;
    Rgb col = t < 0.55 ? mix(hex(0x02020A), hex(0x140A3C), t / 0.55)
                       : mix(hex(0x140A3C), hex(0x6A1660), (t - 0.55) / 0.45);
    fill_rect(c, 0, y, c.w - 1, y, col);
  }
  // A fixed seed, so the stars fall in the same places on each run.
  Random rnd(0x51AB);
  for (int i = 0; i < 420; ++i) {
    // Multiplying two random numbers crowds the stars towards the top, and the 40 rows above the
    // horizon stay clear.
    const int x = static_cast<int>(rnd.unit() * c.w),
              y = static_cast<int>(rnd.unit() * rnd.unit() * (horizon - 40));
    // The power keeps most stars faint: 0.5 gives a brightness of about 0.34. Spikes need a random
    // number above about 0.86.
    const double b = 0.2 + 0.8 * std::pow(rnd.unit(), 2.5);
    c.blend(x, y, mix(hex(0xA0C0FF), hex(0xFFFFFF), rnd.unit()), b);
    if (b > 0.75)
      for (int k = 1; k <= 3; ++k)
        for (auto [dx, dy] : {std::pair{k, 0}, {-k, 0}, {0, k}, {0, -k}})
          c.blend(x + dx, y + dy, hex(0xC8DCFF), 0.5 / k);
  }
}

void sun(Canvas& c) {
  const double cx = 320, cy = 250, r = 128;
  // Glow around it.
  for (int y = 0; y < horizon; ++y)
    for (int x = 0; x < c.w; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // The glow is 0.35 at the rim and falls to about 0.13 at 28 pixels out.
      if (d > r) c.blend(x, y, hex(0xFF3C8C), 0.35 * std::exp(-(d - r) / 28.0));
    }
  for (int y = static_cast<int>(cy - r) - 1; y < horizon; ++y) {
    const double t = (y - (cy - r)) / (horizon - (cy - r));
    // Stripes cut the lower part, widening towards the horizon.
    const double band = y - 200.0;
    // Skipped rows show the sky. The cut grows with depth: just row 201 at first, then 214..216,
    // and seven rows, 284..290, near the horizon.
    if (band > 0) {
      const double period = 14, gap = 1.5 + band / 18.0;
      if (std::fmod(band, period) < gap) continue;
    }
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const double edge = std::clamp(r + 0.5 - d, 0.0, 1.0);
      // The loop starts one row above the disc, where t is slightly negative. Without the clamp,
      // pow with a fractional exponent would return NaN.
      c.blend(x, y, mix(hex(0xFFF08C), hex(0xFF2C80), std::pow(std::clamp(t, 0.0, 1.0), 0.9)),
              edge);
    }
  }
}

void floor_grid(Canvas& c) {
  for (int y = horizon; y < c.h; ++y) {
    const double t = static_cast<double>(y - horizon) / (c.h - horizon);
    fill_rect(c, 0, y, c.w - 1, y, mix(hex(0x2A0A3A), hex(0x06020E), std::pow(t, 0.6)));
  }
  // The sun's reflection on the floor.
  for (int y = horizon; y < c.h; ++y)
    for (int x = 200; x < 440; ++x) {
      // The reflection narrows from 120 pixels either side at the horizon to about 66 at the last
      // row, so the divisor stays positive.
      const double d = std::abs(x + 0.5 - 320) / (120 - (y - horizon) * 0.3);
      if (d < 1) c.blend(x, y, hex(0xFF4C9C), 0.28 * (1 - d) * std::exp(-(y - horizon) / 60.0));
    }
  // Lines across, closer together towards the horizon.
  for (int k = 1; k < 30; ++k) {
    const double z = k * 0.55;
    // The 0.55 cancels out, leaving horizon + 180 / k: 390 for k = 2, 360 for k = 3 and about 306
    // for k = 29.
    const double yf = horizon + 180.0 / z * 0.55;
    if (yf >= c.h) continue;
    const double fade = std::clamp((yf - horizon) / 40.0, 0.15, 1.0);
    paint(c, line_mask(c.w, c.h, 0, yf, c.w, yf, 1.3), 0, 0, hex(0x40E8FF), 0.85 * fade);
  }
  for (int k = -30; k <= 30; ++k) {
    // The near ends lie at row 660, below the canvas, so at the bottom edge the spacing has grown
    // from 12 to about 76 pixels.
    const double x_far = 320 + k * 12.0, x_near = 320 + k * 140.0;
    paint(c, line_mask(c.w, c.h, x_far, horizon, x_near, horizon + 360, 1.3), 0, 0, hex(0x40E8FF),
          0.7);
  }
  const Mask glow = blur(line_mask(c.w, c.h, 0, horizon, c.w, horizon, 2), 3);
  paint(c, glow, 0, 0, hex(0xFF9CE0), 0.9);
  // Drawn after the glow and the grid to leave a crisp line.
  fill_rect(c, 0, horizon, c.w - 1, horizon, hex(0xFFE0F8));
}

void title(Canvas& c, const Fonts& f, const Words& words) {
  const std::string name = upper_case(words.name);
  const Font& font = *f.sans_bold_oblique;
  // Scales the name to a width of 600 with no upper limit, so a short name also gets taller. It
  // then starts near x 12.
  const double size = 600.0 / font.width(1.0, name);
  const double w = font.width(size, name);
  const double x = 320 - w / 2 - 8, baseline = 228;
  const Mask letters = font.text(size, name, x, baseline, false);
  const Mask outline = dilate(letters, 3);
  paint(c, blur(dilate(letters, 5), 8), 0, 0, hex(0xFF2CB4), 0.8);
  paint(c, blur(outline, 3), 8, 9, hex(0x000000), 0.8);
  paint(c, outline, 0, 0, hex(0x06040E));
  const double top = letters.top, height = letters.h;
  paint_with(c, letters, 0, 0, [&](int px, int py) {
    const double t = (py + 0.5 - top) / height;
    Rgb col;
    if (t < 0.5) col = mix(hex(0xFFFFFF), hex(0x4A7CFF), std::pow(t / 0.5, 1.5));
    else if (t < 0.54) col = mix(hex(0x1A0A2C), hex(0x3A1400), (t - 0.5) / 0.04);
    else col = mix(hex(0x5A2800), hex(0xFFE498), std::pow((t - 0.54) / 0.46, 0.7));
    const double glint = std::exp(-std::pow((px - x - 0.30 * w + (py - top) * 0.6) / 7.0, 2)) +
                         std::exp(-std::pow((px - x - 0.78 * w + (py - top) * 0.6) / 4.0, 2));
    return mix(col, hex(0xFFFFFF), std::min(0.8, 0.8 * glint));
  });
  // Thin light edge along the top of each letter.
  Mask edge = letters;
  for (int yy = letters.h - 1; yy >= 0; --yy)
    for (int xx = 0; xx < letters.w; ++xx) {
      const double above = letters.at(xx, yy - 2);
      // Keeps coverage that is missing two rows higher: inside a letter 1 - 1 gives 0, in its top
      // two rows 1 - 0 gives 1. It reads from letters, not from edge, so the result does not
      // depend on the order of the rows.
      edge.a[static_cast<std::size_t>(yy * letters.w + xx)] =
          std::max(0.0, letters.at(xx, yy) - above);
    }
  paint(c, edge, 0, 0, hex(0xFFFFFF), 0.6);

  // "issue N" in neon script, and a sparkle.
  const std::string issue = "issue " + words.number;
  const Font& script = *f.serif_italic;
  const double ix = x + w - script.width(56, issue) - 10, ib = 292;
  const Mask im = script.text(56, issue, ix, ib, false);
  paint(c, blur(dilate(im, 2), 6), 0, 0, hex(0x00D8FF), 1.0);
  paint(c, dilate(im, 2), 0, 0, hex(0x001828));
  paint(c, im, 0, 0, hex(0xE8FFFF));
  const double sx = ix + 14, sy = ib - 44;
  // A long thin cross and a shorter, thinner one on top make the arms brighter near the centre.
  for (int k = 0; k < 2; ++k) {
    const double len = 18.0 - 8 * k;
    paint(c, line_mask(c.w, c.h, sx - len, sy, sx + len, sy, 1.4 - 0.4 * k), 0, 0, hex(0xFFFFFF),
          0.9);
    paint(c, line_mask(c.w, c.h, sx, sy - len, sx, sy + len, 1.4 - 0.4 * k), 0, 0, hex(0xFFFFFF),
          0.9);
  }
  paint(c, blur(circle_mask(c.w, c.h, sx, sy, 3), 2), 0, 0, hex(0xFFFFFF), 1.0);

  // The line about the magazine in capitals, its words spaced wide.
  std::string line;
  // Goes byte by byte, which is harmless to UTF-8 because just the plain space is doubled.
  for (const char ch : upper_case(words.tagline))
    line += ch == ' ' ? std::string("  ") : std::string(1, ch);
  draw_text_centred(c, *f.sans_bold, 14, 320, 452, line, hex(0x000000), 0.7);
  draw_text_centred(c, *f.sans_bold, 14, 319, 451, line, hex(0xFFD8F4));
}

}  // namespace

// Each step paints over the one before: the sun needs the sky behind it, the floor meets it at the
// horizon, and the lettering goes last.
Picture draw_logo(const Fonts& f, const Words& words) {
  Canvas c(640, 480);
  sky(c);
  sun(c);
  floor_grid(c);
  title(c, f, words);
  return quantize(c, {{0, hex(0x000000)}, {20, hex(0x40E8FF)}}, 0.5);
}

}  // namespace pictures
