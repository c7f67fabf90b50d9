// make_icon: the reader's icon, cut from the issue's own logo picture.
//   make_icon LOGO.PCX SIZE OUTPUT.png    the icon file of the desktop's icon theme
//   make_icon LOGO.PCX SIZE OUTPUT.inc    the icon built into the window: SIZE x SIZE numbers
//                                         0xAARRGGBB, row by row, separated by commas
//   make_icon LOGO.PCX SIZE OUTPUT.png maskable
//                                         the web page's maskable icon: the icon at 9/16 of the
//                                         size in the middle, on the colour of its top-left corner,
//                                         so that a launcher's round or rounded mask leaves it
//                                         whole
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

#include "formats/printable.h"
#include "logo_icon.h"
#include "pcx_reader.h"
#include "platform/os/output_file.h"

namespace {

// The logo, read as the tools read the pictures (tools/common/pcx_reader.h).
pcx::Picture read_logo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  pcx::Picture picture;
  std::string error;
  if (!pcx::decode_pcx(bytes, picture, error)) throw std::runtime_error(path + ": " + error);
  return picture;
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
  if (!os::write_file(path, out, why))
    throw std::runtime_error("cannot write " + path + ": " + why);
}

// The icon on a square of its top-left corner's colour, size x size, inset so that it lies
// within the circle of the middle 80 % that every mask of a maskable icon keeps.
std::vector<std::uint8_t> maskable(const pcx::Picture& p, int size) {
  const int inner = size * 9 / 16;
  const int at = (size - inner) / 2;
  const std::vector<std::uint8_t> icon = logo_icon::icon_rgb(p, inner);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) *
                                3);
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    std::copy(icon.begin(), icon.begin() + 3, rgb.begin() + static_cast<std::ptrdiff_t>(i));
  for (int y = 0; y < inner; ++y)
    std::copy(icon.begin() + static_cast<std::ptrdiff_t>(y) * inner * 3,
              icon.begin() + static_cast<std::ptrdiff_t>(y + 1) * inner * 3,
              rgb.begin() + (static_cast<std::ptrdiff_t>(at + y) * size + at) * 3);
  return rgb;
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
    const std::vector<std::uint8_t> rgb = logo_icon::icon_rgb(logo, size);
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
  std::string why;
  if (!os::write_file(path, out, why))
    throw std::runtime_error("cannot write " + path + ": " + why);
}

}  // namespace

int main(int argc, char** argv) {
  const bool masked = argc == 5 && std::string_view(argv[4]) == "maskable";
  if (argc != 4 && !masked) {
    std::fprintf(stderr,
                 "usage: make_icon LOGO.PCX SIZE OUTPUT.png|OUTPUT.inc [maskable], "
                 "make_icon LOGO.PCX SIZE,... OUTPUT.ico\n");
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
        if (sizes.back() < 1 || sizes.back() > 256)
          throw std::runtime_error("an icon's size must lie in 1..256");
        start = end + 1;
      }
      write_ico(read_logo(argv[1]), sizes, argv[3]);
      return 0;
    }
    const int size = std::stoi(argv[2]);
    if (size < 16 || size > 512) throw std::runtime_error("the size must lie in 16..512");
    const pcx::Picture logo = read_logo(argv[1]);
    const std::vector<std::uint8_t> rgb =
        masked ? maskable(logo, size) : logo_icon::icon_rgb(logo, size);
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
    if (!os::write_file(argv[3], png, why))
      throw std::runtime_error(std::string("cannot write ") + argv[3] + ": " + why);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon: %s\n", safe_text::printable(e.what()).c_str());
    return 1;
  }
  return 0;
}
