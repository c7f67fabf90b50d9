// PCX reader of the tools: a picture of the issue decoded into memory, read as the reader's
// graphics kit reads it (version 5, run-length encoded, 8 bits per pixel in one plane, the
// 256-colour palette after the marker byte 12 at the very end). Runs go on across line ends;
// of every line's bytes-per-line bytes those past the width are padding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pcx {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;         // width * height indices, row by row, top row first
  std::array<std::uint8_t, 768> palette{};  // red, green, blue of each colour, 8 bits, as stored
};

// Decodes the file's bytes. False with the reason in error when the kit would not show the
// picture: not a version 5 PCX file, not run-length encoded, not 256 colours, no palette at
// the end, no pixels, or data that ends before the picture is complete. The work is bounded
// by the file's length, whatever size a damaged header claims.
bool decode_pcx(const std::vector<std::uint8_t>& file, Picture& picture, std::string& error);

}  // namespace pcx
