// The framebuffer through the colour table, for the hosts.
#include "platform/hosts/present.h"

#include <algorithm>
#include <array>

namespace machine {

void frame_to_rgb(const Display& display, std::uint32_t* argb) {
  const std::size_t count = static_cast<std::size_t>(display.width) * display.height;
  if (display.blanked) {
    std::fill_n(argb, count, 0xFF000000u);
    return;
  }
  // The 256 colours once, then one table look-up a pixel.
  std::array<std::uint32_t, 256> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::uint32_t r = dac_to_8bit(display.colours[3 * i]);
    const std::uint32_t g = dac_to_8bit(display.colours[3 * i + 1]);
    const std::uint32_t b = dac_to_8bit(display.colours[3 * i + 2]);
    rgb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  const std::uint8_t* pixels = display.pixels.data();
  for (std::size_t i = 0; i < count; ++i) argb[i] = rgb[pixels[i]];
}

}  // namespace machine
