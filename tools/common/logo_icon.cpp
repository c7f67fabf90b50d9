#include "logo_icon.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace logo_icon {
namespace {

// The square of the 640 x 480 logo that the icon shows: the "Q" of the title.
constexpr int crop_x = 4;
constexpr int crop_y = 128;
constexpr int crop_size = 116;

}  // namespace

// The crop scaled to size x size: each icon pixel averages the logo's pixels under it, weighted
// by how much of each it covers.
std::vector<std::uint8_t> icon_rgb(const pcx::Picture& p, int size) {
  if (crop_x + crop_size > p.width || crop_y + crop_size > p.height)
    throw std::runtime_error("the logo is smaller than the icon's square");
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) *
                                3);
  const double step = static_cast<double>(crop_size) / size;
  for (int v = 0; v < size; ++v)
    for (int u = 0; u < size; ++u) {
      const double x0 = u * step, x1 = x0 + step, y0 = v * step, y1 = y0 + step;
      double sum[3] = {0, 0, 0}, area = 0;
      for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
          const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
          const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
          const double weight = wx * wy;
          if (weight <= 0) continue;
          const std::size_t index =
              p.pixels[static_cast<std::size_t>((crop_y + y) * p.width + crop_x + x)];
          for (int k = 0; k < 3; ++k)
            sum[k] += weight * p.palette[3 * index + static_cast<std::size_t>(k)];
          area += weight;
        }
      for (int k = 0; k < 3; ++k)
        rgb[(static_cast<std::size_t>(v) * static_cast<std::size_t>(size) +
             static_cast<std::size_t>(u)) *
                3 +
            static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(sum[k] / area));
    }
  return rgb;
}

}  // namespace logo_icon
