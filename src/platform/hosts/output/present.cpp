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

void through_table_plain(const ColourTable& table, const std::uint8_t* in, std::uint32_t* out,
                         std::size_t count) {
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
      for (int s = 0; s < 4; ++s)
        order_bytes[16 * lane + 4 * k + s] = static_cast<std::uint8_t>(16 * k + 4 * lane + s);
  const __m512i order = _mm512_load_si512(order_bytes);
  const __m512i opaque = _mm512_set1_epi8(static_cast<char>(0xFF));
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    // (The masked form: the unmasked one leaves GCC seeing an undefined register used.)
    const __m512i index =
        _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, _mm512_loadu_si512(in + i));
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
void through_table(const ColourTable& table, const std::uint8_t* in, std::uint32_t* out,
                   std::size_t count) {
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
  const std::uint32_t green =
      (((p & 0xFF00u) * keep + (q & 0xFF00u) * weight + 0x8000u) >> 8) & 0xFF00u;
  return 0xFF000000u | red_blue | green;
}

// Row out[0..count) of p[x] and q[x] mixed, q's share weights[x] / 256 (one weight for the whole
// row when weights is null: weight).
void mix_row_plain(const std::uint32_t* p, const std::uint32_t* q, const std::uint32_t* weights,
                   std::uint32_t weight, std::uint32_t* out, int count) {
  for (int x = 0; x < count; ++x)
    out[x] = mix(p[x], q[x], weights != nullptr ? weights[x] : weight);
}

#ifdef QUINTRAL_VECTOR_PATHS
// 16 pixels of p and q mixed, the weights (each pixel's in each of its bytes) in ww: each
// component widened to 16 bits and worked as mix works it (the sums stay below 65536, so the
// products may be taken modulo 2^16); the alpha comes out 0xFF as mix gives it. The bytes are
// widened within each 128-bit lane, low and high halves, and packing them back undoes that.
QUINTRAL_VECTOR_TARGET inline __m512i mix16(__m512i pp, __m512i qq, __m512i ww) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i full = _mm512_set1_epi16(256);
  const __m512i half = _mm512_set1_epi16(128);
  __m512i mixed[2];
  for (int h = 0; h < 2; ++h) {
    const __m512i p16 = h == 0 ? _mm512_unpacklo_epi8(pp, zero) : _mm512_unpackhi_epi8(pp, zero);
    const __m512i q16 = h == 0 ? _mm512_unpacklo_epi8(qq, zero) : _mm512_unpackhi_epi8(qq, zero);
    const __m512i w16 = h == 0 ? _mm512_unpacklo_epi8(ww, zero) : _mm512_unpackhi_epi8(ww, zero);
    const __m512i sum =
        _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(p16, _mm512_sub_epi16(full, w16)),
                                          _mm512_mullo_epi16(q16, w16)),
                         half);
    mixed[h] = _mm512_srli_epi16(sum, 8);
  }
  return _mm512_packus_epi16(mixed[0], mixed[1]);
}

// mix_row_plain, 16 pixels a step.
QUINTRAL_VECTOR_TARGET void mix_row_wide(const std::uint32_t* p, const std::uint32_t* q,
                                         const std::uint32_t* weights, std::uint32_t weight,
                                         std::uint32_t* out, int count) {
  const __m512i spread = _mm512_set1_epi32(0x01010101);
  const __m512i row_weight = _mm512_set1_epi32(static_cast<int>(weight * 0x01010101u));
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m512i ww = weights != nullptr
                           ? _mm512_mullo_epi32(_mm512_loadu_si512(weights + x), spread)
                           : row_weight;
    _mm512_storeu_si512(out + x, mix16(_mm512_loadu_si512(p + x), _mm512_loadu_si512(q + x), ww));
  }
  mix_row_plain(p + x, q + x, weights != nullptr ? weights + x : nullptr, weight, out + x,
                count - x);
}
#endif

#ifdef QUINTRAL_VECTOR_PATHS
// An output row: row a, or rows a and b mixed (b's share weight / 256), 16 pixels a step, stored
// past the caches when the row starts on a 64-byte boundary (stores_done then orders them).
QUINTRAL_VECTOR_TARGET void mix_rows_out_wide(const std::uint32_t* a, const std::uint32_t* b,
                                              std::uint32_t weight, std::uint32_t* out, int count) {
  if (reinterpret_cast<std::uintptr_t>(out) % 64 != 0) {
    if (weight == 0) std::copy_n(a, count, out);
    else mix_row_wide(a, b, nullptr, weight, out, count);
    return;
  }
  const __m512i ww = _mm512_set1_epi32(static_cast<int>(weight * 0x01010101u));
  int x = 0;
  if (weight == 0) {
    for (; x + 16 <= count; x += 16)
      _mm512_stream_si512(reinterpret_cast<__m512i*>(out + x), _mm512_loadu_si512(a + x));
    std::copy_n(a + x, count - x, out + x);
    return;
  }
  for (; x + 16 <= count; x += 16)
    _mm512_stream_si512(reinterpret_cast<__m512i*>(out + x),
                        mix16(_mm512_loadu_si512(a + x), _mm512_loadu_si512(b + x), ww));
  mix_row_plain(a + x, b + x, nullptr, weight, out + x, count - x);
}

QUINTRAL_VECTOR_TARGET void stores_done() { _mm_sfence(); }
#endif

// A source row scaled across: output pixel x mixes in[a] and in[b] of its tap.
void scale_across_plain(const std::vector<Tap>& columns, const std::uint32_t* in,
                        std::uint32_t* out) {
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const Tap& t = columns[x];
    out[x] = mix(in[static_cast<std::size_t>(t.a)], in[static_cast<std::size_t>(t.b)], t.weight);
  }
}

#ifdef QUINTRAL_VECTOR_PATHS
// The columns' taps in blocks of 16 output pixels for the wide form: where a block's source
// pixels lie within 16 of its first one (scaling up), they are picked from one load of those by
// a permute; other blocks take the plain form.
struct WideColumns {
  std::vector<int> first;  // each block's first source pixel, -1 for a block of the plain form
  std::vector<std::uint32_t> a, b, weights;  // a and b as offsets from the block's first
};

WideColumns wide_columns(const std::vector<Tap>& columns, int source_width) {
  WideColumns w;
  const std::size_t blocks = columns.size() / 16;
  w.first.assign(blocks, -1);
  w.a.resize(blocks * 16);
  w.b.resize(blocks * 16);
  w.weights.resize(blocks * 16);
  for (std::size_t k = 0; k < blocks; ++k) {
    const int first = columns[16 * k].a;
    const int last = columns[16 * k + 15].b;
    if (last - first >= 16 || first + 16 > source_width) continue;
    w.first[k] = first;
    for (std::size_t i = 0; i < 16; ++i) {
      const Tap& t = columns[16 * k + i];
      w.a[16 * k + i] = static_cast<std::uint32_t>(t.a - first);
      w.b[16 * k + i] = static_cast<std::uint32_t>(t.b - first);
      w.weights[16 * k + i] = t.weight * 0x01010101u;  // in each byte, as mix16 takes them
    }
  }
  return w;
}

QUINTRAL_VECTOR_TARGET void scale_across_wide(const std::vector<Tap>& columns,
                                              const WideColumns& wide, const std::uint32_t* in,
                                              std::uint32_t* out) {
  for (std::size_t k = 0; k < wide.first.size(); ++k) {
    std::uint32_t* to = out + 16 * k;
    if (wide.first[k] < 0) {
      for (std::size_t i = 0; i < 16; ++i) {
        const Tap& t = columns[16 * k + i];
        to[i] = mix(in[static_cast<std::size_t>(t.a)], in[static_cast<std::size_t>(t.b)], t.weight);
      }
      continue;
    }
    const __m512i pixels = _mm512_loadu_si512(in + wide.first[k]);
    // (The masked form: the unmasked one leaves GCC seeing an undefined register used.)
    const __m512i left =
        _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_loadu_si512(wide.a.data() + 16 * k), pixels);
    const __m512i right =
        _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_loadu_si512(wide.b.data() + 16 * k), pixels);
    _mm512_storeu_si512(to, mix16(left, right, _mm512_loadu_si512(wide.weights.data() + 16 * k)));
  }
  for (std::size_t x = 16 * wide.first.size(); x < columns.size(); ++x) {
    const Tap& t = columns[x];
    out[x] = mix(in[static_cast<std::size_t>(t.a)], in[static_cast<std::size_t>(t.b)], t.weight);
  }
}
#endif

void mix_row(const std::uint32_t* p, const std::uint32_t* q, const std::uint32_t* weights,
             std::uint32_t weight, std::uint32_t* out, int count) {
#ifdef QUINTRAL_VECTOR_PATHS
  if (vector_paths_used()) {
    mix_row_wide(p, q, weights, weight, out, count);
    return;
  }
#endif
  mix_row_plain(p, q, weights, weight, out, count);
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
  // The taps of the sizes scaled last, kept: a window scales every frame between the same two.
  struct Layout {
    int source_width = 0, source_height = 0, width = 0, height = 0;
    std::vector<Tap> columns, rows;
#ifdef QUINTRAL_VECTOR_PATHS
    WideColumns wide;
#endif
  };
  thread_local Layout layout;
  if (layout.source_width != source_width || layout.source_height != source_height ||
      layout.width != width || layout.height != height) {
    layout = Layout{};
    layout.source_width = source_width;
    layout.source_height = source_height;
    layout.width = width;
    layout.height = height;
    layout.columns = taps(source_width, width);
    layout.rows = taps(source_height, height);

#ifdef QUINTRAL_VECTOR_PATHS
    layout.wide = wide_columns(layout.columns, source_width);
#endif
  }
  const std::vector<Tap>& columns = layout.columns;
  const std::vector<Tap>& rows = layout.rows;
#ifdef QUINTRAL_VECTOR_PATHS
  const bool wide = vector_paths_used();
  const WideColumns& wide_taps = layout.wide;
#endif
  // Source rows scaled across, each kept while the next output rows use it again. The two rows
  // an output row blends are neighbours, so a slot by the row's parity keeps both.
  std::vector<std::uint32_t> across[2] = {
      std::vector<std::uint32_t>(static_cast<std::size_t>(width)),
      std::vector<std::uint32_t>(static_cast<std::size_t>(width))};
  int across_row[2] = {-1, -1};
  auto scaled_row = [&](int row) -> const std::uint32_t* {
    const int slot = row % 2;
    std::uint32_t* line = across[slot].data();
    if (across_row[slot] == row) return line;
    source_row(row, in.data());
#ifdef QUINTRAL_VECTOR_PATHS
    if (wide) scale_across_wide(columns, wide_taps, in.data(), line);
    else scale_across_plain(columns, in.data(), line);
#else
    scale_across_plain(columns, in.data(), line);
#endif
    across_row[slot] = row;
    return line;
  };
  for (int y = 0; y < height; ++y) {
    const Tap& t = rows[static_cast<std::size_t>(y)];
    std::uint32_t* line = line_at(y);
    const std::uint32_t* a = scaled_row(t.a);
    const std::uint32_t* b = t.weight == 0 ? a : scaled_row(t.b);
#ifdef QUINTRAL_VECTOR_PATHS
    // The output is written and not read again here: past the caches, where its rows allow.
    if (wide) {
      mix_rows_out_wide(a, b, t.weight, line, width);
      continue;
    }
#endif
    if (t.weight == 0) std::copy_n(a, width, line);
    else mix_row(a, b, nullptr, t.weight, line, width);
  }
#ifdef QUINTRAL_VECTOR_PATHS
  if (wide) stores_done();
#endif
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
