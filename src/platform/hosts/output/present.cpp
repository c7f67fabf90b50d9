// The framebuffer through the colour table, and its scaling, for the hosts.
#include "platform/hosts/output/present.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/machine/vector_paths.h"

#ifdef QUINTRAL_VECTOR_PATHS
#include <immintrin.h>
#endif

namespace machine {

namespace {

// The 256 colours of the table as 0xFFRRGGBB, and the same as three planes of 256 bytes (blue,
// green, red) for the wide form of the look-up.
struct ColourTable {
  std::array<std::uint32_t, 256> rgb{};
  alignas(64) std::uint8_t planes[3][256] = {};
};

ColourTable colour_table(const Display& display) {
  ColourTable table;
  for (std::size_t i = 0; i < table.rgb.size(); ++i) {
    const std::uint32_t r = dac_to_8bit(display.colours[3 * i]);
    const std::uint32_t g = dac_to_8bit(display.colours[3 * i + 1]);
    const std::uint32_t b = dac_to_8bit(display.colours[3 * i + 2]);
    table.rgb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    table.planes[0][i] = static_cast<std::uint8_t>(b);
    table.planes[1][i] = static_cast<std::uint8_t>(g);
    table.planes[2][i] = static_cast<std::uint8_t>(r);
  }
  return table;
}

void through_table_plain(const ColourTable& table, const std::uint8_t* in, std::uint32_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = table.rgb[in[i]];
}

#ifdef QUINTRAL_VECTOR_PATHS
// 64 pixels at a time: each colour component looked up in its plane by two two-register byte
// permutes (the table's halves) and a blend on the index's top bit, then the components
// interleaved into pixels. The unpacks interleave within 128-bit lanes, so the indices are put
// in the order that makes the pixels come out in theirs.
QUINTRAL_VECTOR_TARGET void through_table_wide(const ColourTable& table, const std::uint8_t* in,
                                               std::uint32_t* out, std::size_t count) {
  __m512i planes[3][4];
  for (int c = 0; c < 3; ++c)
    for (int q = 0; q < 4; ++q) planes[c][q] = _mm512_load_si512(table.planes[c] + 64 * q);
  alignas(64) std::uint8_t order_bytes[64];
  for (int lane = 0; lane < 4; ++lane)
    for (int k = 0; k < 4; ++k)
      for (int s = 0; s < 4; ++s) order_bytes[16 * lane + 4 * k + s] = static_cast<std::uint8_t>(16 * k + 4 * lane + s);
  const __m512i order = _mm512_load_si512(order_bytes);
  const __m512i opaque = _mm512_set1_epi8(static_cast<char>(0xFF));
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    // (The masked form: the unmasked one leaves GCC seeing an undefined register used.)
    const __m512i index = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, _mm512_loadu_si512(in + i));
    const __mmask64 upper = _mm512_movepi8_mask(index);
    __m512i component[3];
    for (int c = 0; c < 3; ++c) {
      const __m512i low = _mm512_permutex2var_epi8(planes[c][0], index, planes[c][1]);
      const __m512i high = _mm512_permutex2var_epi8(planes[c][2], index, planes[c][3]);
      component[c] = _mm512_mask_blend_epi8(upper, low, high);
    }
    const __m512i bg_low = _mm512_unpacklo_epi8(component[0], component[1]);
    const __m512i bg_high = _mm512_unpackhi_epi8(component[0], component[1]);
    const __m512i ra_low = _mm512_unpacklo_epi8(component[2], opaque);
    const __m512i ra_high = _mm512_unpackhi_epi8(component[2], opaque);
    _mm512_storeu_si512(out + i, _mm512_unpacklo_epi16(bg_low, ra_low));
    _mm512_storeu_si512(out + i + 16, _mm512_unpackhi_epi16(bg_low, ra_low));
    _mm512_storeu_si512(out + i + 32, _mm512_unpacklo_epi16(bg_high, ra_high));
    _mm512_storeu_si512(out + i + 48, _mm512_unpackhi_epi16(bg_high, ra_high));
  }
  through_table_plain(table, in + i, out + i, count - i);
}
#endif

// count indexed pixels through the table into 0xFFRRGGBB.
void through_table(const ColourTable& table, const std::uint8_t* in, std::uint32_t* out, std::size_t count) {
#ifdef QUINTRAL_VECTOR_PATHS
  if (vector_paths_used()) {
    through_table_wide(table, in, out, count);
    return;
  }
#endif
  through_table_plain(table, in, out, count);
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
  const ColourTable table = colour_table(display);
  const auto source_row = [&](int y, std::uint32_t* into) {
    const std::uint8_t* in = display.pixels.data() + static_cast<std::ptrdiff_t>(y) * display.width;
    through_table(table, in, into, static_cast<std::size_t>(display.width));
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
  through_table(colour_table(display), display.pixels.data(), argb, count);
}

}  // namespace machine
