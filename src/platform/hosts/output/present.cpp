// The framebuffer through the colour table, and its scaling, for the hosts.
#include "platform/hosts/output/present.h"

#include <algorithm>
#include <array>
#include <vector>

namespace machine {

namespace {

// The 256 colours of the table as 0xFFRRGGBB.
std::array<std::uint32_t, 256> colour_table(const Display& display) {
  std::array<std::uint32_t, 256> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::uint32_t r = dac_to_8bit(display.colours[3 * i]);
    const std::uint32_t g = dac_to_8bit(display.colours[3 * i + 1]);
    const std::uint32_t b = dac_to_8bit(display.colours[3 * i + 2]);
    rgb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  return rgb;
}

// What one output pixel takes along one direction: source pixels a and b, b's share in 256ths.
struct Tap {
  int a = 0, b = 0;
  std::uint32_t weight = 0;
};

// The taps of out output pixels over source pixels. The picture scaled up by the whole factor
// k (the next one at or above out / source) has up = source * k pixels; output pixel i samples
// it bilinearly at its centre, (i + 1/2) * up / out - 1/2, and each pixel of the scaled-up
// picture is source pixel / k.
std::vector<Tap> taps(int source, int out) {
  const long long k = std::max(1, (out + source - 1) / source);
  const long long up = source * k;
  std::vector<Tap> result(static_cast<std::size_t>(out));
  for (int i = 0; i < out; ++i) {
    // The sampling place in 256ths of a scaled-up pixel; never negative as up >= out.
    const long long at = ((2LL * i + 1) * up - out) * 128 / out;
    const long long left = at >> 8;
    Tap& tap = result[static_cast<std::size_t>(i)];
    tap.a = static_cast<int>(left / k);
    tap.b = static_cast<int>(std::min(left + 1, up - 1) / k);
    tap.weight = tap.a == tap.b ? 0u : static_cast<std::uint32_t>(at & 255);
  }
  return result;
}

// p and q mixed, q's share weight / 256, each component rounded.
std::uint32_t mix(std::uint32_t p, std::uint32_t q, std::uint32_t weight) {
  if (weight == 0) return p;
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t red_blue =
      (((p & 0xFF00FFu) * keep + (q & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t green = (((p & 0xFF00u) * keep + (q & 0xFF00u) * weight + 0x8000u) >> 8) & 0xFF00u;
  return 0xFF000000u | red_blue | green;
}

// The scaling itself, over a source that gives its rows in 0xFFRRGGBB: source_row(y, into)
// writes row y's source_width pixels into into. Each source row is read once for each run of
// output rows that uses it.
template <typename SourceRow>
void scale_rows(int source_width, int source_height, SourceRow source_row, std::uint32_t* out,
                int width, int height, int pitch) {
  if (source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0) return;
  std::vector<std::uint32_t> in(static_cast<std::size_t>(source_width));
  auto line_at = [&](int y) { return out + static_cast<std::ptrdiff_t>(y) * pitch; };
  // At a whole factor each way the pixels are repeated: a row is made once and copied.
  if (width % source_width == 0 && height % source_height == 0) {
    const int across = width / source_width, down = height / source_height;
    for (int row = 0; row < source_height; ++row) {
      source_row(row, in.data());
      std::uint32_t* first = line_at(row * down);
      std::uint32_t* at = first;
      for (const std::uint32_t p : in) at = std::fill_n(at, across, p);
      for (int k = 1; k < down; ++k) std::copy_n(first, width, line_at(row * down + k));
    }
    return;
  }
  const std::vector<Tap> columns = taps(source_width, width);
  const std::vector<Tap> rows = taps(source_height, height);
  // Source rows scaled across, each kept while the next output rows use it again. The two rows
  // an output row blends are neighbours, so a slot by the row's parity keeps both.
  std::vector<std::uint32_t> across[2] = {std::vector<std::uint32_t>(static_cast<std::size_t>(width)),
                                          std::vector<std::uint32_t>(static_cast<std::size_t>(width))};
  int across_row[2] = {-1, -1};
  auto scaled_row = [&](int row) -> const std::uint32_t* {
    const int slot = row % 2;
    std::uint32_t* line = across[slot].data();
    if (across_row[slot] == row) return line;
    source_row(row, in.data());
    for (int x = 0; x < width; ++x) {
      const Tap& t = columns[static_cast<std::size_t>(x)];
      line[x] = mix(in[static_cast<std::size_t>(t.a)], in[static_cast<std::size_t>(t.b)], t.weight);
    }
    across_row[slot] = row;
    return line;
  };
  for (int y = 0; y < height; ++y) {
    const Tap& t = rows[static_cast<std::size_t>(y)];
    std::uint32_t* line = line_at(y);
    const std::uint32_t* a = scaled_row(t.a);
    if (t.weight == 0) {
      std::copy_n(a, width, line);
      continue;
    }
    const std::uint32_t* b = scaled_row(t.b);
    for (int x = 0; x < width; ++x) line[x] = mix(a[x], b[x], t.weight);
  }
}

}  // namespace

PictureArea picture_area(int window_width, int window_height) {
  PictureArea area;
  if (window_width <= 0 || window_height <= 0) return area;
  // The whole height at 4:3, its width rounded; in a window narrower than that, the whole width.
  const long long width_at_full_height = (8LL * window_height + 3) / 6;
  if (width_at_full_height <= window_width) {
    area.width = static_cast<int>(width_at_full_height);
    area.height = window_height;
  } else {
    area.width = window_width;
    area.height = static_cast<int>(std::max(1LL, (6LL * window_width + 4) / 8));
  }
  area.x = (window_width - area.width) / 2;
  area.y = (window_height - area.height) / 2;
  return area;
}

void scale_sharp_bilinear(const std::uint32_t* source, int source_width, int source_height,
                          std::uint32_t* out, int width, int height, int pitch) {
  const auto source_row = [&](int y, std::uint32_t* into) {
    std::copy_n(source + static_cast<std::ptrdiff_t>(y) * source_width, source_width, into);
  };
  scale_rows(source_width, source_height, source_row, out, width, height, pitch);
}

void frame_to_rgb_scaled(const Display& display, std::uint32_t* argb, int width, int height,
                         int pitch) {
  if (display.width <= 0 || display.height <= 0 || width <= 0 || height <= 0) return;
  if (display.blanked) {
    for (int y = 0; y < height; ++y)
      std::fill_n(argb + static_cast<std::ptrdiff_t>(y) * pitch, width, 0xFF000000u);
    return;
  }
  // The 256 colours once, then one table look-up a source pixel.
  const std::array<std::uint32_t, 256> rgb = colour_table(display);
  const auto source_row = [&](int y, std::uint32_t* into) {
    const std::uint8_t* in = display.pixels.data() + static_cast<std::ptrdiff_t>(y) * display.width;
    for (int x = 0; x < display.width; ++x) into[x] = rgb[in[x]];
  };
  scale_rows(display.width, display.height, source_row, argb, width, height, pitch);
}

void frame_to_rgb(const Display& display, std::uint32_t* argb) {
  const std::size_t count = static_cast<std::size_t>(display.width) * display.height;
  if (display.blanked) {
    std::fill_n(argb, count, 0xFF000000u);
    return;
  }
  // The 256 colours once, then one table look-up a pixel.
  const std::array<std::uint32_t, 256> rgb = colour_table(display);
  const std::uint8_t* pixels = display.pixels.data();
  for (std::size_t i = 0; i < count; ++i) argb[i] = rgb[pixels[i]];
}

}  // namespace machine
