// make_icon: the reader's icon, cut from the issue's own logo picture.
//   make_icon LOGO.PCX SIZE OUTPUT.png    the icon file of the desktop's icon theme
//   make_icon LOGO.PCX SIZE OUTPUT.inc    the icon built into the window: SIZE x SIZE numbers
//                                         0xAARRGGBB, row by row, separated by commas
// Reads the logo with the tools' PCX reader, takes the square around the title's first letter
// with the sunset glow behind it, and writes it at SIZE x SIZE, each pixel the average of the
// logo's pixels it covers.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/printable.h"
#include "pcx_reader.h"
#include "platform/os/output_file.h"

namespace {

// The square of the 640 x 480 logo that the icon shows: the "Q" of the title.
constexpr int crop_x = 4;
constexpr int crop_y = 128;
constexpr int crop_size = 116;

// The logo, read as the tools read the pictures (tools/common/pcx_reader.h).
pcx::Picture read_logo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  pcx::Picture picture;
  std::string error;
  if (!pcx::decode_pcx(bytes, picture, error)) throw std::runtime_error(path + ": " + error);
  return picture;
}

// The crop scaled to size x size: each icon pixel averages the logo's pixels under it, weighted
// by how much of each it covers.
std::vector<std::uint8_t> scaled_crop(const pcx::Picture& p, int size) {
  if (crop_x + crop_size > p.width || crop_y + crop_size > p.height)
    throw std::runtime_error("the logo is smaller than the icon's square");
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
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
          const std::size_t index = p.pixels[static_cast<std::size_t>((crop_y + y) * p.width + crop_x + x)];
          for (int k = 0; k < 3; ++k) sum[k] += weight * p.palette[3 * index + static_cast<std::size_t>(k)];
          area += weight;
        }
      for (int k = 0; k < 3; ++k)
        rgb[(static_cast<std::size_t>(v) * static_cast<std::size_t>(size) + static_cast<std::size_t>(u)) * 3 +
            static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(sum[k] / area));
    }
  return rgb;
}

// The pixels as the numbers of a C++ array's initializer, opaque, eight to a line.
void write_pixel_numbers(const std::vector<std::uint8_t>& rgb, const std::string& path) {
  std::string out;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    char number[16];
    std::snprintf(number, sizeof number, "0xFF%02X%02X%02X,", rgb[i], rgb[i + 1], rgb[i + 2]);
    out += number;
    out += (i / 3) % 8 == 7 ? "\n" : " ";
  }
  std::string why;
  if (!os::write_file(path, out, why)) throw std::runtime_error("cannot write " + path + ": " + why);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_icon LOGO.PCX SIZE OUTPUT.png|OUTPUT.inc\n");
    return 2;
  }
  try {
    const int size = std::stoi(argv[2]);
    if (size < 16 || size > 512) throw std::runtime_error("the size must lie in 16..512");
    const std::vector<std::uint8_t> rgb = scaled_crop(read_logo(argv[1]), size);
    const std::string_view output = argv[3];
    if (output.size() > 4 && output.substr(output.size() - 4) == ".inc") {
      write_pixel_numbers(rgb, argv[3]);
      return 0;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB;
    // Encoded in memory, then written as every output is.
    png_alloc_size_t length = 0;
    if (png_image_write_to_memory(&image, nullptr, &length, 0, rgb.data(), 0, nullptr) == 0)
      throw std::runtime_error(std::string("cannot write ") + argv[3] + ": " + image.message);
    std::vector<std::uint8_t> png(length);
    if (png_image_write_to_memory(&image, png.data(), &length, 0, rgb.data(), 0, nullptr) == 0)
      throw std::runtime_error(std::string("cannot write ") + argv[3] + ": " + image.message);
    png.resize(length);
    std::string why;
    if (!os::write_file(argv[3], png, why)) throw std::runtime_error(std::string("cannot write ") + argv[3] + ": " + why);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon: %s\n", safe_text::printable(e.what()).c_str());
    return 1;
  }
  return 0;
}
