/*
 * Turns true-colour canvases into indexed pictures in two steps: first a palette is built, then
 * each pixel is given an index into it. The palette step gathers the unfixed pixels into a
 * histogram, splits it into boxes for starting colours, refines those and writes them to the free
 * slots beside the fixed ones. The mapping step scans the canvas row by row and pushes the colour
 * error of unfixed pixels on to pixels not yet visited. quantize passes the same rules to both
 * steps, so the slots filled by the first are the ones the second picks from.
 */
#include "quantize.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace pictures {

// The level is rounded, then widened back to 8 bits with 31 added so that the division rounds to
// nearest. For v = 100 the level is 25 and the result 101, which gives 25 again when divided by 4;
// level 63 gives 255.
std::uint8_t dac_exact(double v) {
  const long level = std::clamp(std::lround(v / 255.0 * 63.0), 0L, 63L);
  return static_cast<std::uint8_t>((level * 255 + 31) / 63);
}

namespace {

// The same record serves as a running sum and as a mean: the components are sums over pixels until
// they are divided by weight, the number of pixels.
struct Entry {
  double r, g, b, weight;
};

// Splits the boxes of entries at the weighted median of their widest component until count
// boxes exist (or no box can be split); returns the weighted mean of each box.
std::vector<Rgb> median_cut(std::vector<Entry> entries, int count) {
  std::vector<std::pair<std::size_t, std::size_t>> boxes{{0, entries.size()}};
  auto range_of = [&](std::pair<std::size_t, std::size_t> b, int& axis) {
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    double weight = 0;
    for (std::size_t i = b.first; i < b.second; ++i) {
      const double v[3] = {entries[i].r, entries[i].g, entries[i].b};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
      weight += entries[i].weight;
    }
    axis = 0;
    // Green weighs most for the eye, blue least.
    const double span[3] = {(hi[0] - lo[0]) * 1.0, (hi[1] - lo[1]) * 1.2, (hi[2] - lo[2]) * 0.8};
    for (int k = 1; k < 3; ++k)
      if (span[k] > span[axis]) axis = k;
    // Wide boxes go first, but full ones gain too: a span of 20 over 100 pixels scores 200 and
    // beats a span of 50 over 9 pixels, which scores 150.
    return span[axis] * std::sqrt(weight);
  };
  while (static_cast<int>(boxes.size()) < count) {
    double best = 0;
    std::size_t best_box = boxes.size();
    int best_axis = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].second - boxes[i].first < 2) continue;
      int axis = 0;
      const double score = range_of(boxes[i], axis);
      // A score of 0 means the entries are all one colour, and such a box is not split. On equal
      // scores the earlier box wins.
      if (score > best) best = score, best_box = i, best_axis = axis;
    }
    if (best_box == boxes.size()) break;
    auto [first, last] = boxes[best_box];
    auto key = [&](const Entry& e) { return best_axis == 0 ? e.r : best_axis == 1 ? e.g : e.b; };
    std::sort(entries.begin() + static_cast<long>(first), entries.begin() + static_cast<long>(last),
              [&](const Entry& a, const Entry& b) {
                // Ties are broken by the whole colour, since std::sort gives no fixed order to
                // equal elements and the cut could then vary.
                if (key(a) != key(b)) return key(a) < key(b);
                return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
              });
    double total = 0;
    for (std::size_t i = first; i < last; ++i) total += entries[i].weight;
    double acc = 0;
    std::size_t cut = first + 1;
    // The loop stops one short of the end so that both halves hold an entry. Weights 1, 1, 6 have
    // half their total at 4; the sums 1 and 2 fall short, and the cut leaves the heavy entry
    // alone.
    for (std::size_t i = first; i < last - 1; ++i) {
      acc += entries[i].weight;
      cut = i + 1;
      if (acc >= total / 2) break;
    }
    boxes[best_box] = {first, cut};
    boxes.push_back({cut, last});
  }
  std::vector<Rgb> means;
  for (auto [first, last] : boxes) {
    double r = 0, g = 0, b = 0, w = 0;
    for (std::size_t i = first; i < last; ++i)
      r += entries[i].r * entries[i].weight, g += entries[i].g * entries[i].weight,
          b += entries[i].b * entries[i].weight, w += entries[i].weight;
    if (w > 0) means.push_back({r / w, g / w, b / w});
  }
  return means;
}

double distance2(Rgb a, Rgb b) {
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
}

Rgb entry_colour(const std::array<std::uint8_t, 768>& p, int i) {
  return {static_cast<double>(p[static_cast<std::size_t>(3 * i)]),
          static_cast<double>(p[static_cast<std::size_t>(3 * i + 1)]),
          static_cast<double>(p[static_cast<std::size_t>(3 * i + 2)])};
}

}  // namespace

std::array<std::uint8_t, 768> build_palette(const std::vector<const Canvas*>& canvases,
                                            const PaletteRules& rules) {
  // Histogram of the unfixed pixels at 6 bits per component.
  std::map<std::uint32_t, Entry> histogram;
  for (const Canvas* c : canvases)
    for (std::size_t i = 0; i < c->rgb.size(); ++i) {
      // Fixed pixels keep their index, so their colours must not pull free entries towards them.
      if (c->index[i] >= 0) continue;
      const Rgb v = clamp(c->rgb[i]);
      const auto q = [](double x) {
        return static_cast<std::uint32_t>(std::lround(x / 255.0 * 63.0));
      };
      const std::uint32_t key = (q(v.r) << 12) | (q(v.g) << 6) | q(v.b);
      auto [it, fresh] = histogram.try_emplace(key, Entry{0, 0, 0, 0});
      // The 18-bit key only groups pixels; the sums keep full precision, so an entry's mean is not
      // tied to the 6-bit grid.
      it->second.r += v.r, it->second.g += v.g, it->second.b += v.b, it->second.weight += 1;
    }
  std::vector<Entry> entries;
  for (auto& [key, e] : histogram)
    entries.push_back({e.r / e.weight, e.g / e.weight, e.b / e.weight, e.weight});

  std::vector<int> free_slots;
  for (int i = 0; i < 256; ++i)
    if (rules.free[static_cast<std::size_t>(i)]) free_slots.push_back(i);
  std::vector<Rgb> colours = median_cut(entries, static_cast<int>(free_slots.size()));

  // A few k-means rounds over the histogram move each colour to the centre of its pixels.
  for (int round = 0; round < 4 && !colours.empty(); ++round) {
    std::vector<Entry> sums(colours.size(), Entry{0, 0, 0, 0});
    for (const Entry& e : entries) {
      std::size_t best = 0;
      double best_d = std::numeric_limits<double>::max();
      for (std::size_t k = 0; k < colours.size(); ++k) {
        const double d = distance2({e.r, e.g, e.b}, colours[k]);
        if (d < best_d) best_d = d, best = k;
      }
      sums[best].r += e.r * e.weight, sums[best].g += e.g * e.weight,
          sums[best].b += e.b * e.weight, sums[best].weight += e.weight;
    }
    // A colour that won no pixels stays where it was, which also avoids a division by zero.
    for (std::size_t k = 0; k < colours.size(); ++k)
      if (sums[k].weight > 0)
        colours[k] = {sums[k].r / sums[k].weight, sums[k].g / sums[k].weight,
                      sums[k].b / sums[k].weight};
  }
  // Free slots are filled from darkest to brightest, whatever order the boxes came in.
  std::sort(colours.begin(), colours.end(), [](Rgb a, Rgb b) {
    const double la = 0.30 * a.r + 0.59 * a.g + 0.11 * a.b,
                 lb = 0.30 * b.r + 0.59 * b.g + 0.11 * b.b;
    if (la != lb) return la < lb;
    return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
  });

  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i) {
    const Rgb c = rules.fixed[static_cast<std::size_t>(i)];
    for (int k = 0; k < 3; ++k)
      palette[static_cast<std::size_t>(3 * i + k)] = dac_exact(k == 0 ? c.r : k == 1 ? c.g : c.b);
  }
  for (std::size_t k = 0; k < free_slots.size(); ++k) {
    const Rgb c = k < colours.size() ? colours[k] : Rgb{};
    const auto at = static_cast<std::size_t>(3 * free_slots[k]);
    palette[at] = dac_exact(c.r), palette[at + 1] = dac_exact(c.g),
    palette[at + 2] = dac_exact(c.b);
  }
  return palette;
}

Picture map_to_palette(const Canvas& c, const std::array<std::uint8_t, 768>& palette,
                       const PaletteRules& rules, double dither) {
  Picture out;
  out.w = c.w, out.h = c.h, out.palette = palette;
  out.pixels.assign(static_cast<std::size_t>(c.w * c.h), 0);
  std::vector<int> candidates;
  for (int i = 0; i < 256; ++i)
    if (rules.mappable[static_cast<std::size_t>(i)]) candidates.push_back(i);
  std::vector<Rgb> colours;
  for (int i : candidates) colours.push_back(entry_colour(palette, i));

  std::map<std::uint32_t, int> memo;
  auto nearest = [&](Rgb v) {
    const auto q = [](double x) {
      return static_cast<std::uint32_t>(std::clamp(std::lround(x), 0L, 255L));
    };
    // Colours that round to the same 8-bit value share one answer, the one found for the first of
    // them.
    const std::uint32_t key = (q(v.r) << 16) | (q(v.g) << 8) | q(v.b);
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    int best = candidates.empty() ? 0 : candidates[0];
    double best_d = std::numeric_limits<double>::max();
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const double d = distance2(v, colours[k]);
      if (d < best_d) best_d = d, best = candidates[k];
    }
    memo.emplace(key, best);
    return best;
  };

  std::vector<Rgb> error(static_cast<std::size_t>(c.w * c.h));
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const auto i = static_cast<std::size_t>(y * c.w + x);
      // Error that earlier pixels passed to a fixed pixel ends here and is not handed on.
      if (c.index[i] >= 0) {
        out.pixels[i] = static_cast<std::uint8_t>(c.index[i]);
        continue;
      }
      const Rgb want = clamp(add(c.rgb[i], error[i]));
      const int chosen = nearest(want);
      out.pixels[i] = static_cast<std::uint8_t>(chosen);
      if (dither <= 0) continue;
      const Rgb got = entry_colour(palette, chosen);
      // With want 100, got 112 and dither 0.5 the error is -6, and the pixel to the right receives
      // 7/16 of it, -2.625.
      const Rgb e = scale(Rgb{want.r - got.r, want.g - got.g, want.b - got.b}, dither);
      auto spread = [&](int dx, int dy, double k) {
        const int nx = x + dx, ny = y + dy;
        // Shares that would leave the canvas are dropped; ny needs no lower bound because dy is 0
        // or 1.
        if (nx < 0 || nx >= c.w || ny >= c.h) return;
        auto& slot = error[static_cast<std::size_t>(ny * c.w + nx)];
        slot = add(slot, scale(e, k));
      };
      spread(1, 0, 7.0 / 16), spread(-1, 1, 3.0 / 16), spread(0, 1, 5.0 / 16),
          spread(1, 1, 1.0 / 16);
    }
  return out;
}

Picture quantize(const Canvas& c, const std::vector<std::pair<int, Rgb>>& fixed_entries,
                 double dither) {
  PaletteRules rules;
  rules.free.fill(true);
  rules.mappable.fill(true);
  for (const auto& [i, colour] : fixed_entries) {
    rules.free[static_cast<std::size_t>(i)] = false;
    rules.mappable[static_cast<std::size_t>(i)] = false;
    rules.fixed[static_cast<std::size_t>(i)] = colour;
  }
  return map_to_palette(c, build_palette({&c}, rules), rules, dither);
}

}  // namespace pictures
