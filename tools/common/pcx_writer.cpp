#include "pcx_writer.h"

#include <cstdio>
#include <stdexcept>

#include "platform/os/output_file.h"

namespace pcx {
namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// One scan line in PCX run-length form: a run of 2..63 equal bytes, or a single byte of
// 0xC0 or above, becomes a count byte (0xC0 | n) and the value; any other byte stands alone.
void encode_line(std::vector<std::uint8_t>& out, const std::uint8_t* line, int length) {
  int i = 0;
  while (i < length) {
    const std::uint8_t value = line[i];
    int run = 1;
    while (i + run < length && run < 63 && line[i + run] == value) ++run;
    if (run > 1 || value >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(value);
    i += run;
  }
}

}  // namespace

std::vector<std::uint8_t> encode_pcx(int w, int h, const std::uint8_t* pixels,
                                     const std::array<std::uint8_t, 768>& palette8) {
  if (w < 1 || w > 65535 || h < 1 || h > 65535)
    throw std::invalid_argument("PCX size out of range");
  if (pixels == nullptr) throw std::invalid_argument("PCX pixels missing");
  const int bytes_per_line = w + (w & 1);

  std::vector<std::uint8_t> out(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version 5: 256-colour palette at the end
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel per plane
  put16(out, 4, 0);
  put16(out, 6, 0);
  put16(out, 8, w - 1);
  put16(out, 10, h - 1);
  put16(out, 12, 72);  // resolution, not used by readers of this format
  put16(out, 14, 72);
  out[65] = 1;  // planes
  put16(out, 66, bytes_per_line);
  put16(out, 68, 1);  // palette type: colour

  std::vector<std::uint8_t> line(static_cast<std::size_t>(bytes_per_line), 0);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) line[static_cast<std::size_t>(x)] = row[x];
    encode_line(out, line.data(), bytes_per_line);
  }
  out.push_back(12);
  out.insert(out.end(), palette8.begin(), palette8.end());
  return out;
}

std::string write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string why;
  if (os::write_file(path, bytes, why)) return "";
  return "cannot write " + path + ": " + why;
}

}  // namespace pcx
