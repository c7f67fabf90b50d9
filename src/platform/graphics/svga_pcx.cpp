// The graphics kit's PCX pictures: the header and palette of a file, and its run-length encoded
// picture decoded onto the screen.
//
// A PCX file as the kit reads it: a 128-byte header (manufacturer 10 at offset 0, version 5 at
// 1, encoding 1 = run-length at 2, bits per pixel at 3, xmin ymin xmax ymax as little-endian
// 16-bit words at 4..11, colour planes at 65, bytes per line as a 16-bit word at 66), the
// run-length data, and for 256 colours a byte 12 followed by 768 palette bytes at the very
// end. In the data a byte >= 0xC0 is a count (its low 6 bits) for the byte after it, any other
// byte one pixel; runs go on across line ends. Every line holds bytes-per-line bytes, of which
// those past the width are padding.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace machine {
namespace {

constexpr std::size_t header_size = 128;
constexpr std::size_t palette_size = 768;
constexpr std::uint8_t palette_marker = 12;
// Room past a decoded line's end: the decoder writes single pixels eight at a time and runs in
// pieces of eight, past the pixels they give (later pixels write over the rest).
constexpr std::size_t line_slack = 64;

// How many of the eight data bytes at `bytes` are single pixels (below 0xC0) before the first
// count byte: 8 when none is a count.
int single_pixels_at(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  // The top two bits of each byte both set: a count.
  const std::uint64_t counts = word & (word << 1) & 0x8080808080808080ull;
  if (counts == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(counts) / 8;
  else return std::countl_zero(counts) / 8;
}

struct PcxHeader {
  int width = 0, height = 0;
  int bytes_per_line = 0;
  bool has_256_colours = false;  // 8 bits per pixel in one plane
};

int word_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}

// Reads the file and checks its header: pcx_ok, or the code of the first fault found in this
// order: cannot open, header shorter than 128 bytes (read error), not manufacturer 10 with
// version 5, not run-length encoded (read error).
std::int16_t read_pcx(std::string_view file_name, std::vector<std::uint8_t>& bytes,
                      PcxHeader& header, const char*& why) {
  why = "file not found";
  if (!read_whole_file(file_name, bytes)) return pcx_cannot_open;
  why = "its header is cut short";
  if (bytes.size() < header_size) return pcx_read_error;
  why = "not a version 5 PCX file";
  if (bytes[0] != 10 || bytes[1] != 5) return pcx_not_version_5;
  why = "not run-length encoded";
  if (bytes[2] != 1) return pcx_read_error;
  header.width = word_at(bytes, 8) - word_at(bytes, 4) + 1;
  header.height = word_at(bytes, 10) - word_at(bytes, 6) + 1;
  header.bytes_per_line = word_at(bytes, 66);
  header.has_256_colours = bytes[3] == 8 && bytes[65] == 1;
  return pcx_ok;
}

// Decodes whole stretches of single pixels and whole runs into the line from `column` on, as
// long as they end before the line's last byte and eight bytes of data are left from `next`;
// the rest (a line's end, the data's end) is the caller's.
void decode_inside_line(const std::uint8_t* data, std::size_t size, std::size_t& next_byte,
                        std::uint8_t* line, int bytes_per_line, int& line_column) {
  std::size_t next = next_byte;
  int column = line_column;
  while (next + 8 <= size) {
    std::uint8_t* at = line + column;
    const std::uint8_t first = data[next];
    if (first < 0xC0) {
      const int singles = std::min(single_pixels_at(data + next), bytes_per_line - 1 - column);
      if (singles <= 0) break;
      std::memcpy(at, data + next, 8);
      column += singles;
      next += static_cast<std::size_t>(singles);
      continue;
    }
    const int count = first & 0x3F;
    if (column + count >= bytes_per_line) break;
    const std::uint64_t eight = data[next + 1] * 0x0101010101010101ull;
    for (int done = 0; done < count; done += 8) std::memcpy(at + done, &eight, 8);
    column += count;
    next += 2;
  }
  next_byte = next;
  line_column = column;
}

// Columns 0..decoded - 1 of picture line `row` (those past the width are padding) at
// (x + column, y + row), through the put mode and cut to the clip window.
void put_line(int mode, int x, int y, const PcxHeader& h, int row,
              const std::vector<std::uint8_t>& line, int decoded) {
  const ClipWindow& c = clip_window();
  const long long screen_y = static_cast<long long>(y) + row;
  if (screen_y < c.y1 || screen_y > c.y2) return;
  const long long first = std::max<long long>(0, static_cast<long long>(c.x1) - x);
  const long long last =
      std::min<long long>({static_cast<long long>(std::min(decoded, h.width)) - 1,
                           static_cast<long long>(c.x2) - x});
  if (first > last) return;
  put_span(mode, static_cast<int>(x + first), static_cast<int>(screen_y),
           line.data() + first, static_cast<int>(last - first + 1));
}

// A failed result, with its reason kept for the end of the run (machine.h).
std::int16_t failed(std::string_view operation, std::string_view file_name, std::int16_t result,
                    const char* why) {
  note_failed_call("cannot " + std::string(operation) + " the picture " + printable(file_name) +
                   ": " + why);
  return result;
}

}  // namespace
}  // namespace machine

// The picture's size (maximum - minimum + 1 of each axis, as 16-bit values), 256 colours and
// the 768 palette bytes after the marker 12 that ends the file, unchanged. 1; 0 the file cannot
// be opened; -1 not a version 5 PCX file; -2 a header shorter than 128 bytes or not run-length
// encoded; -3 no 256-colour palette: no marker 12 at 769 bytes before the end (also a file too
// short to hold one), or a picture that is not 256 colours (not 8 bits per pixel in one
// plane). Nothing is written unless the result is 1.
std::int16_t svga_pcx_info(std::string_view file_name, std::int16_t& width, std::int16_t& height,
                           std::int16_t& colours, PaletteText& palette) {
  machine::trace("svga_pcx_info", file_name);
  std::vector<std::uint8_t> bytes;
  machine::PcxHeader header;
  const char* why = "";
  const std::int16_t result = machine::read_pcx(file_name, bytes, header, why);
  if (result != pcx_ok) return machine::failed("read", file_name, result, why);
  if (!header.has_256_colours)
    return machine::failed("read", file_name, pcx_no_palette, "not a 256-colour picture");
  if (bytes.size() < machine::header_size + 1 + machine::palette_size ||
      bytes[bytes.size() - 1 - machine::palette_size] != machine::palette_marker)
    return machine::failed("read", file_name, pcx_no_palette, "no 256-colour palette at its end");
  const std::size_t marker = bytes.size() - 1 - machine::palette_size;
  width = static_cast<std::int16_t>(header.width);
  height = static_cast<std::int16_t>(header.height);
  colours = 256;
  std::copy_n(bytes.begin() + static_cast<long>(marker) + 1, machine::palette_size,
              palette.begin());
  return pcx_ok;
}

// Decodes the picture with its top-left corner at (x, y): pixel (column, row) goes to
// (x + column, y + row) through the put mode and the clip window. The display palette is not
// touched. 1; 0, -1 as svga_pcx_info; -2 a header shorter than 128 bytes, not run-length
// encoded, not 256 colours (not 8 bits per pixel in one plane), or data that ends before the
// picture is complete (what was decoded stays drawn). A picture with no pixels (a maximum
// below its minimum, or no bytes per line) draws nothing: 1. The work is bounded by the file's
// length, whatever size a damaged header claims.
std::int16_t svga_pcx_draw(std::int16_t mode, std::int16_t x, std::int16_t y,
                           std::string_view file_name) {
  machine::trace("svga_pcx_draw", mode, x, y, file_name);
  std::vector<std::uint8_t> bytes;
  machine::PcxHeader header;
  const char* why = "";
  const std::int16_t result = machine::read_pcx(file_name, bytes, header, why);
  if (result != pcx_ok) return machine::failed("draw", file_name, result, why);
  if (!header.has_256_colours)
    return machine::failed("draw", file_name, pcx_read_error, "not a 256-colour picture");
  if (header.width <= 0 || header.height <= 0 || header.bytes_per_line == 0) return pcx_ok;
  // One line of bytes-per-line bytes is decoded at a time, then put; a run may go on into the
  // next line. Each data byte gives at most 63 pixels, so the work is bounded by the file.
  const int bytes_per_line = header.bytes_per_line;
  std::vector<std::uint8_t> line(static_cast<std::size_t>(bytes_per_line) + machine::line_slack);
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  int row = 0, column = 0;
  std::size_t next = machine::header_size;
  while (row < header.height) {
    machine::decode_inside_line(data, size, next, line.data(), bytes_per_line, column);
    if (next >= size || (data[next] >= 0xC0 && next + 1 >= size)) {
      if (column > 0) machine::put_line(mode, x, y, header, row, line, column);
      return machine::failed("draw", file_name, pcx_read_error,
                             "its data ends before the picture is complete");
    }
    std::uint8_t value = data[next++];
    int count = 1;
    if (value >= 0xC0) {
      count = value & 0x3F;
      value = data[next++];
    } else if (column + 1 < bytes_per_line) {
      line[static_cast<std::size_t>(column++)] = value;  // a single pixel inside the line
      continue;
    }
    while (count > 0 && row < header.height) {
      const int here = std::min(count, bytes_per_line - column);
      std::fill_n(line.begin() + column, here, value);
      column += here;
      count -= here;
      if (column == bytes_per_line) {
        machine::put_line(mode, x, y, header, row, line, column);
        column = 0;
        ++row;
      }
    }
  }
  return pcx_ok;
}
