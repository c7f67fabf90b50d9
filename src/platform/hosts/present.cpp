// The framebuffer through the colour table, for the hosts.
#include "platform/hosts/present.h"

#include <algorithm>
#include <array>

namespace machine {

namespace {

// The 256 colours of the table as 0xFFRRGGBB.
std::array<std::uint32_t, 256> colour_table(const Display& display) {
  std::array<std::uint32_t, 256> rgb{};
  // The table holds three consecutive bytes per colour, red, green, blue, so colour 2 comes from
  // bytes 6, 7 and 8.
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::uint32_t r = dac_to_8bit(display.colours[3 * i]);
    const std::uint32_t g = dac_to_8bit(display.colours[3 * i + 1]);
    const std::uint32_t b = dac_to_8bit(display.colours[3 * i + 2]);
    rgb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  return rgb;
}

}  // namespace

void frame_to_rgb_scaled(const Display& display, std::uint32_t* argb, int width, int height,
                         int pitch) {
  // Leaving here on a zero size also keeps the divisions and the remainder below from dividing by
  // zero.
  if (display.width <= 0 || display.height <= 0 || width <= 0 || height <= 0) return;
  // The row number is widened before the multiplication, so a large y times pitch does not
  // overflow int.
  const auto row_at = [&](int y) { return argb + static_cast<std::ptrdiff_t>(y) * pitch; };
  if (display.blanked) {
    for (int y = 0; y < height; ++y) std::fill_n(row_at(y), width, 0xFF000000u);
    return;
  }
  const std::array<std::uint32_t, 256> rgb = colour_table(display);
  const long long w = display.width, h = display.height;
  // No source row is -1, so output row 0 is always computed and the copy below never reaches back
  // before the buffer.
  int previous = -1;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* out = row_at(y);
    // The source row under the centre of output row y: floor((y + 1/2) * h / height).
    const int source_y = static_cast<int>((2LL * y + 1) * h / (2LL * height));
    // With 200 source rows on 480, output rows 0 and 1 take source row 0, and rows 2, 3 and 4 take
    // row 1; the repeats are copied from the row above.
    if (source_y == previous) {
      std::copy_n(row_at(y - 1), width, out);
      continue;
    }
    previous = source_y;
    const std::uint8_t* in = display.pixels.data() + source_y * w;
    if (width % w == 0) {
      const int factor = static_cast<int>(width / w);
      for (long long x = 0; x < w; ++x) out = std::fill_n(out, factor, rgb[in[x]]);
    } else {
      // The last x gives (2 * width - 1) * w / (2 * width), which is below w, so the index stays
      // inside the source row.
      for (int x = 0; x < width; ++x) out[x] = rgb[in[(2LL * x + 1) * w / (2LL * width)]];
    }
  }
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
