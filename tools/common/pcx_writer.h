// PCX writer for the pictures: version 5, run-length encoding, 8 bits per pixel in one
// plane, with the 256-colour palette (8-bit components) after the marker byte 12 at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pcx {

// Bytes of a PCX file for a w x h picture (1..65535 each), pixels row by row, top row first,
// w*h indices; palette8 is 256 colours, red, green, blue, 8 bits each. Each row is encoded on
// its own and padded to an even byte count with index 0. Throws std::invalid_argument on a
// size out of range or a null pixel pointer.
std::vector<std::uint8_t> encode_pcx(int w, int h, const std::uint8_t* pixels,
                                     const std::array<std::uint8_t, 768>& palette8);

// Writes bytes to path as every output is written (platform/os/output_file.h): a new file
// beside it, renamed over it when complete, so a failed write never leaves a partial file under
// path and a link there is replaced, never followed. Returns "" on success, else a message
// naming the path.
std::string write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pcx
