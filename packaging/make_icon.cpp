// make_icon: the reader's icon, cut from the issue's own logo picture.
//   make_icon LOGO.PCX SIZE OUTPUT.png    the icon file of the desktop's icon theme
//   make_icon LOGO.PCX SIZE OUTPUT.inc    the icon built into the window: SIZE x SIZE numbers
//                                         0xAARRGGBB, row by row, separated by commas
//   make_icon LOGO.PCX SIZE OUTPUT.png maskable
//                                         the web page's maskable icon: the icon at 9/16 of the
//                                         size in the middle, on the colour of its top-left corner,
//                                         so that a launcher's round or rounded mask leaves it whole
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
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  if (!os::write_file(path, out, why)) throw std::runtime_error("cannot write " + path + ": " + why);
}

// The icon on a square of its top-left corner's colour, size x size, inset so that it lies
// within the circle of the middle 80 % that every mask of a maskable icon keeps.
std::vector<std::uint8_t> maskable(const pcx::Picture& p, int size) {
  const int inner = size * 9 / 16;
  const int at = (size - inner) / 2;
  const std::vector<std::uint8_t> icon = logo_icon::icon_rgb(p, inner);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::copy(icon.begin(), icon.begin() + 3, rgb.begin() + static_cast<std::ptrdiff_t>(i));
  for (int y = 0; y < inner; ++y)
    std::copy(icon.begin() + static_cast<std::ptrdiff_t>(y) * inner * 3,
              icon.begin() + static_cast<std::ptrdiff_t>(y + 1) * inner * 3,
              rgb.begin() + (static_cast<std::ptrdiff_t>(at + y) * size + at) * 3);
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  const bool masked = argc == 5 && std::string_view(argv[4]) == "maskable";
  if (argc != 4 && !masked) {
    std::fprintf(stderr, "usage: make_icon LOGO.PCX SIZE OUTPUT.png|OUTPUT.inc [maskable]\n");
    return 2;
  }
  try {
    const int size = std::stoi(argv[2]);
    if (size < 16 || size > 512) throw std::runtime_error("the size must lie in 16..512");
    const pcx::Picture logo = read_logo(argv[1]);
    const std::vector<std::uint8_t> rgb = masked ? maskable(logo, size) : logo_icon::icon_rgb(logo, size);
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
