/*
 * Turns the bytes of a PCX file into palette indices and a palette. The header tests come first,
 * and each later read relies on the length they have proved. The run-length data is then unpacked
 * into lines of full stored length, which are cut to the visible width at the end. The picture is
 * written only after the last refusal, so a file that is refused leaves the caller's picture as it
 * was.
 */
#include "pcx_reader.h"

#include <algorithm>

namespace pcx {
namespace {

constexpr std::size_t header_size = 128;
constexpr std::size_t palette_size = 768;
constexpr std::uint8_t palette_marker = 12;
constexpr int longest_run = 63;  // a count byte holds 6 bits

// Low byte first; the caller makes sure that at + 1 lies within the bytes.
int word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8;
}

}  // namespace

bool decode_pcx(const std::vector<std::uint8_t>& file, Picture& picture, std::string& error) {
  if (file.size() < header_size || file[0] != 10 || file[1] != 5) {
    error = "not a PCX version 5 file";
    return false;
  }
  if (file[2] != 1) {
    error = "not run-length encoded";
    return false;
  }
  if (file[3] != 8 || file[65] != 1) {
    error = "not a 256-colour picture (8 bits per pixel in one plane)";
    return false;
  }
  if (file.size() < header_size + 1 + palette_size ||
      file[file.size() - 1 - palette_size] != palette_marker) {
    error = "no 256-colour palette at its end";
    return false;
  }
  // The header holds inclusive corners: 0 and 319 give 319 - 0 + 1 = 320. A right edge left of the
  // left one gives zero or less and is refused below.
  const int width = word_at(file, 8) - word_at(file, 4) + 1;
  const int height = word_at(file, 10) - word_at(file, 6) + 1;
  const auto bytes_per_line = static_cast<std::size_t>(word_at(file, 66));
  if (width <= 0 || height <= 0 || bytes_per_line < static_cast<std::size_t>(width)) {
    error = "no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ", " +
            std::to_string(bytes_per_line) + " bytes a line)";
    return false;
  }
  // As in the kit, the data may run on into the palette; only the file's end ends it.
  const std::size_t data_end = file.size();
  const std::size_t wanted = bytes_per_line * static_cast<std::size_t>(height);
  // Tested before lines is allocated, so that a short file with a huge claimed size costs no
  // memory.
  if (wanted / longest_run > data_end - header_size) {
    error = "its data ends before the picture is complete";
    return false;
  }
  std::vector<std::uint8_t> lines(wanted);
  std::size_t out = 0, at = header_size;
  while (out < wanted) {
    if (at >= data_end || (file[at] >= 0xC0 && at + 1 >= data_end)) {
      error = "its data ends before the picture is complete";
      return false;
    }
    std::uint8_t value = file[at++];
    std::size_t count = 1;
    // A count of 0 writes nothing but still uses two bytes, so the loop always moves on.
    if (value >= 0xC0) {
      count = value & 0x3Fu;
      value = file[at++];
    }
    // The last run may reach past the picture; its surplus is dropped.
    count = std::min(count, wanted - out);
    std::fill_n(lines.begin() + static_cast<long>(out), count, value);
    out += count;
  }
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
    std::copy_n(lines.begin() + static_cast<long>(row * bytes_per_line), width,
                picture.pixels.begin() + static_cast<long>(row * static_cast<std::size_t>(width)));
  std::copy_n(file.end() - static_cast<long>(palette_size), palette_size, picture.palette.begin());
  return true;
}

}  // namespace pcx
