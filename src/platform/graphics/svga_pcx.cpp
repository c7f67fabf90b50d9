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
#include "platform/machine/vector_paths.h"
#include "platform/svga.h"

#ifdef QUINTRAL_VECTOR_PATHS
#include <immintrin.h>
#endif

namespace machine {
namespace {

constexpr std::size_t header_size = 128;
constexpr std::size_t palette_size = 768;
constexpr std::uint8_t palette_marker = 12;
// Room past a decoded line's end: the decoder writes single pixels eight (or 64) at a time and
// runs in pieces of eight (or 64), past the pixels they give (later pixels write over the rest).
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
void put_line(int mode, int x, int y, const PcxHeader& h, int row, const std::uint8_t* line,
              int decoded) {
  const ClipWindow& c = clip_window();
  const long long screen_y = static_cast<long long>(y) + row;
  if (screen_y < c.y1 || screen_y > c.y2) return;
  const long long first = std::max<long long>(0, static_cast<long long>(c.x1) - x);
  const long long last = std::min<long long>(
      {static_cast<long long>(std::min(decoded, h.width)) - 1, static_cast<long long>(c.x2) - x});
  if (first > last) return;
  put_span(mode, static_cast<int>(x + first), static_cast<int>(screen_y), line + first,
           static_cast<int>(last - first + 1));
}

// A failed result, with its reason kept for the end of the run (machine.h).
std::int16_t failed(std::string_view operation, std::string_view file_name, std::int16_t result,
                    const char* why) {
  note_failed_call("cannot " + std::string(operation) + " the picture " + printable(file_name) +
                   ": " + why);
  return result;
}

#ifdef QUINTRAL_VECTOR_PATHS
// --- The wide form -------------------------------------------------------------------------------
//
// The same decoding seen as one stream: the picture's lines, bytes-per-line bytes each, follow
// each other in the data's pixels, a run going on from one line into the next. The stream is
// decoded into a piece of whole lines at a time and each line of it put, or, for a picture that
// is put plainly (mode 1) whole onto screen lines of its width, straight into the framebuffer.

// The plain form of the stream: the tokens from `next` one by one into out until out_pos
// reaches cap or the data ends; a run that goes past cap keeps its rest in run_left.
struct StreamState {
  std::size_t next = header_size;  // the next data byte, at a token
  std::size_t out_pos = 0;
  int run_left = 0;  // pixels of a run cut at the end of the last piece
  std::uint8_t run_value = 0;
};

void decode_stream_plain(const std::uint8_t* data, std::size_t size, StreamState& st,
                         std::uint8_t* out, std::size_t cap) {
  if (st.run_left > 0) {
    const auto here = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(st.run_left), cap - st.out_pos));
    std::memset(out + st.out_pos, st.run_value, static_cast<std::size_t>(here));
    st.out_pos += static_cast<std::size_t>(here);
    st.run_left -= here;
  }
  while (st.out_pos < cap) {
    if (st.next >= size || (data[st.next] >= 0xC0 && st.next + 1 >= size)) return;
    std::uint8_t value = data[st.next++];
    int count = 1;
    if (value >= 0xC0) {
      count = value & 0x3F;
      value = data[st.next++];
    }
    const auto here =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), cap - st.out_pos));
    std::memset(out + st.out_pos, value, static_cast<std::size_t>(here));
    st.out_pos += static_cast<std::size_t>(here);
    if (here < count) {
      st.run_left = count - here;
      st.run_value = value;
    }
  }
}

std::uint64_t low_bits(int n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }

// The stream 64 data bytes at a time, from a token at st.next, while a whole piece of data is
// left and what it gives fits before cap; the rest is the plain form's. Which bytes are counts
// follows from where the bytes of 0xC0 and above stand: in each row of such bytes that begins at
// a token the first is a count, the next its value, and so on by turns (found with one
// subtraction, as the escapes of a string are; a count that ends a piece carries its value into
// the next). The single pixels and the runs of one pixel (a count of 1; of 0, none) are the
// piece's bytes compressed down to those that give a pixel; each longer run is one store of its
// value; every store writes only the pixels it gives.
QUINTRAL_VECTOR_TARGET void decode_stream_wide(const std::uint8_t* data, std::size_t size,
                                               StreamState& st, std::uint8_t* out,
                                               std::size_t cap) {
  if (st.run_left > 0) return;
  constexpr std::uint64_t odd_bits = 0xAAAAAAAAAAAAAAAAull;
  const __m512i count_marker = _mm512_set1_epi8(static_cast<char>(0xC0));
  const __m512i one_pixel = _mm512_set1_epi8(static_cast<char>(0xC1));
  const __m512i two_pixels = _mm512_set1_epi8(static_cast<char>(0xC2));
  std::size_t pos = st.next, out_pos = st.out_pos;
  // The piece before ended with a count: whose value begins this piece, and which kind it was.
  std::uint64_t carried = 0, carried_one = 0, carried_run = 0;
  while (pos + 64 <= size) {
    const __m512i bytes = _mm512_loadu_si512(data + pos);
    const std::uint64_t high = _mm512_cmpge_epu8_mask(bytes, count_marker);
    // Worked out both ways, whether or not the piece begins with a carried value, so that the
    // next piece need not wait for this one's counts.
    const std::uint64_t after_none = (((high << 1) | odd_bits) - high) ^ odd_bits;
    const std::uint64_t high_after_value = high & ~1ull;
    const std::uint64_t after_value =
        (((high_after_value << 1) | odd_bits) - high_after_value) ^ odd_bits;
    const std::uint64_t counts = (carried != 0 ? after_value : after_none) & high;
    const std::uint64_t values = carried != 0 ? after_value ^ (high | 1) : after_none ^ high;
    const std::uint64_t ones = counts & _mm512_cmpeq_epu8_mask(bytes, one_pixel);
    const std::uint64_t runs = counts & _mm512_cmpge_epu8_mask(bytes, two_pixels);
    // A pixel each: the single pixels and the values of counts of 1.
    const std::uint64_t giving = (~(counts | values)) | (values & ((ones << 1) | carried_one));
    // Where the piece stops when what it gives does not fit: at the token it stands at.
    auto stop_at = [&](int at) {
      st.next = at == 0 && carried != 0 ? pos - 1 : pos + static_cast<std::size_t>(at);
      st.out_pos = out_pos;
    };
    // Most pieces hold no longer run: their pixels in one store.
    if ((runs & ~(1ull << 63)) == 0 && carried_run == 0) {
      const auto n = static_cast<std::size_t>(std::popcount(giving));
      if (out_pos + n > cap) return stop_at(0);
      _mm512_mask_storeu_epi8(out + out_pos, low_bits(static_cast<int>(n)),
                              _mm512_maskz_compress_epi8(giving, bytes));
      out_pos += n;
      carried = counts >> 63;
      carried_one = ones >> 63;
      carried_run = runs >> 63;
      pos += 64;
      continue;
    }
    int from = 0;
    if (carried_run != 0) {
      const int count = data[pos - 1] & 0x3F;
      if (out_pos + static_cast<std::size_t>(count) > cap) return stop_at(0);
      _mm512_mask_storeu_epi8(out + out_pos, low_bits(count),
                              _mm512_set1_epi8(static_cast<char>(data[pos])));
      out_pos += static_cast<std::size_t>(count);
      from = 1;
    }
    // The longer runs that end inside the piece, and the pixels before and between them.
    std::uint64_t inside = runs & ~(1ull << 63);
    for (;;) {
      const int to = inside != 0 ? std::countr_zero(inside) : 64;
      const std::uint64_t these = giving & low_bits(to) & ~low_bits(from);
      const auto n = static_cast<std::size_t>(std::popcount(these));
      if (out_pos + n > cap) return stop_at(from);
      if (n > 0)
        _mm512_mask_storeu_epi8(out + out_pos, low_bits(static_cast<int>(n)),
                                _mm512_maskz_compress_epi8(these, bytes));
      out_pos += n;
      if (inside == 0) break;
      const int count = data[pos + static_cast<std::size_t>(to)] & 0x3F;
      if (out_pos + static_cast<std::size_t>(count) > cap) return stop_at(to);
      _mm512_mask_storeu_epi8(
          out + out_pos, low_bits(count),
          _mm512_set1_epi8(static_cast<char>(data[pos + static_cast<std::size_t>(to) + 1])));
      out_pos += static_cast<std::size_t>(count);
      from = to + 2;
      inside &= inside - 1;
    }
    carried = counts >> 63;
    carried_one = ones >> 63;
    carried_run = runs >> 63;
    pos += 64;
  }
  st.next = carried != 0 ? pos - 1 : pos;
  st.out_pos = out_pos;
}

// The picture decoded in the wide form: as svga_pcx_draw's plain loop, the same pixels put and
// the same result.
std::int16_t draw_wide(int mode, int x, int y, const PcxHeader& h,
                       const std::vector<std::uint8_t>& bytes, std::string_view file_name) {
  const auto bytes_per_line = static_cast<std::size_t>(h.bytes_per_line);
  const auto height = static_cast<std::size_t>(h.height);
  const std::size_t total = bytes_per_line * height;
  Display& d = display();
  const ClipWindow& c = clip_window();
  // Put plainly, whole, onto whole screen lines: the framebuffer's lines are the stream.
  const bool straight = mode == 1 && x == 0 && h.width == d.width && h.bytes_per_line == d.width &&
                        c.x1 == 0 && c.x2 >= h.width - 1 && y >= c.y1 &&
                        static_cast<long long>(y) + h.height - 1 <= c.y2 && y >= 0 &&
                        static_cast<std::size_t>(y) * bytes_per_line + total <= d.pixels.size();
  // (Kept between pictures: at most 64 KB, or one line of a wider picture.)
  static std::vector<std::uint8_t> piece;
  std::uint8_t* out = nullptr;
  std::size_t lines_a_piece = height;
  if (straight) {
    out = d.pixels.data() + static_cast<std::size_t>(y) * bytes_per_line;
  } else {
    lines_a_piece = std::clamp<std::size_t>(65536 / bytes_per_line, 1, height);
    if (piece.size() < lines_a_piece * bytes_per_line) piece.resize(lines_a_piece * bytes_per_line);
    out = piece.data();
  }
  StreamState st;
  for (std::size_t first_line = 0; first_line < height; first_line += lines_a_piece) {
    const std::size_t lines = std::min(lines_a_piece, height - first_line);
    const std::size_t cap = lines * bytes_per_line;
    st.out_pos = 0;
    decode_stream_wide(bytes.data(), bytes.size(), st, out, cap);
    decode_stream_plain(bytes.data(), bytes.size(), st, out, cap);
    if (straight) {
      if (st.out_pos > 0) d.changed = true;
    } else {
      for (std::size_t row = 0; row * bytes_per_line < st.out_pos; ++row) {
        const std::size_t decoded = std::min(bytes_per_line, st.out_pos - row * bytes_per_line);
        put_line(mode, x, y, h, static_cast<int>(first_line + row), out + row * bytes_per_line,
                 static_cast<int>(decoded));
      }
    }
    if (st.out_pos < cap)
      return failed("draw", file_name, pcx_read_error,
                    "its data ends before the picture is complete");
  }
  return pcx_ok;
}
#endif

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
#ifdef QUINTRAL_VECTOR_PATHS
  if (machine::vector_paths_used()) return machine::draw_wide(mode, x, y, header, bytes, file_name);
#endif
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
      if (column > 0) machine::put_line(mode, x, y, header, row, line.data(), column);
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
        machine::put_line(mode, x, y, header, row, line.data(), column);
        column = 0;
        ++row;
      }
    }
  }
  return pcx_ok;
}
