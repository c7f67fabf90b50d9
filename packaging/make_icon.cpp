// make_icon: the reader's icon, cut from the issue's own logo picture.
//   make_icon LOGO.PCX SIZE OUTPUT.png    the icon file of the desktop's icon theme
//   make_icon LOGO.PCX SIZE OUTPUT.inc    the icon built into the window: SIZE x SIZE numbers
//                                         0xAARRGGBB, row by row, separated by commas
//   make_icon LOGO.PCX S1,S2,... OUT.ico  the Windows icon: one picture at each size (1..256)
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

#include "pcx_reader.h"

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
  std::ofstream out(path);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    char number[16];
    std::snprintf(number, sizeof number, "0xFF%02X%02X%02X,", rgb[i], rgb[i + 1], rgb[i + 2]);
    out << number << ((i / 3) % 8 == 7 ? "\n" : " ");
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFFu);
  put16(out, value >> 16);
}

// A Windows icon file: a directory of the pictures, then each as a device-independent bitmap of
// 32 bits (opaque) with its all-clear transparency mask, which every reader of icons takes.
void write_ico(const pcx::Picture& logo, const std::vector<int>& sizes, const std::string& path) {
  std::vector<std::vector<std::uint8_t>> images;
  for (const int size : sizes) {
    const std::vector<std::uint8_t> rgb = scaled_crop(logo, size);
    const auto n = static_cast<std::uint32_t>(size);
    const std::uint32_t mask_row = (n + 31) / 32 * 4;
    std::vector<std::uint8_t> image;
    put32(image, 40);
    put32(image, n);
    put32(image, 2 * n);  // the picture and its mask
    put16(image, 1);
    put16(image, 32);
    put32(image, 0);  // not compressed
    put32(image, n * n * 4 + mask_row * n);
    for (int k = 0; k < 4; ++k) put32(image, 0);
    for (int y = size - 1; y >= 0; --y)  // bottom row first
      for (int x = 0; x < size; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 3;
        image.insert(image.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 0xFF});
      }
    image.resize(image.size() + mask_row * n, 0);
    images.push_back(std::move(image));
  }
  std::vector<std::uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // an icon
  put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto side = static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]);
    out.insert(out.end(), {side, side, 0, 0});
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_icon LOGO.PCX SIZE OUTPUT.png|OUTPUT.inc, make_icon LOGO.PCX SIZE,... OUTPUT.ico\n");
    return 2;
  }
  try {
    const std::string_view output_name = argv[3];
    if (output_name.size() > 4 && output_name.substr(output_name.size() - 4) == ".ico") {
      std::vector<int> sizes;
      std::string list = argv[2];
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        sizes.push_back(std::stoi(list.substr(start, end - start)));
        if (sizes.back() < 1 || sizes.back() > 256) throw std::runtime_error("an icon's size must lie in 1..256");
        start = end + 1;
      }
      write_ico(read_logo(argv[1]), sizes, argv[3]);
      return 0;
    }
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
    if (png_image_write_to_file(&image, argv[3], 0, rgb.data(), 0, nullptr) == 0)
      throw std::runtime_error(std::string("cannot write ") + argv[3] + ": " + image.message);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
