// The graphics kit's blocks and sprites: a screen rectangle copied into a block, and a block put
// back onto the screen, opaque or with one transparent colour.
//
// Block layout: 16-bit width - 1, 16-bit height - 1, then width x height pixel bytes row by
// row. Blocks live in tables of 16-bit words; they are read and written here as bytes (the
// header words through memcpy), which is how the kit's assembler saw them too.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace machine {
namespace {

constexpr std::size_t header_bytes = 4;

// Rows of count bytes moved from rows from_stride apart to rows to_stride apart.
[[gnu::noinline]] void copy_rows(std::uint8_t* to, std::size_t to_stride, const unsigned char* from,
                                 std::size_t from_stride, std::size_t rows, std::size_t count) {
  for (std::size_t row = 0; row < rows; ++row)
    std::memcpy(to + row * to_stride, from + row * from_stride, count);
}

}  // namespace

// 1 with the block written; 0 and nothing written unless x1 <= x2, y1 <= y2 and the rectangle
// lies inside the clip window.
std::int16_t kit_block_get(int x1, int y1, int x2, int y2, std::int16_t* block) {
  const ClipWindow& c = clip_window();
  if (x1 > x2 || y1 > y2 || x1 < c.x1 || y1 < c.y1 || x2 > c.x2 || y2 > c.y2) return 0;
  const int width = x2 - x1 + 1, height = y2 - y1 + 1;
  const std::int16_t header[2] = {static_cast<std::int16_t>(width - 1),
                                  static_cast<std::int16_t>(height - 1)};
  auto* bytes = reinterpret_cast<unsigned char*>(block);
  std::memcpy(bytes, header, header_bytes);
  const Display& d = display();
  for (int row = 0; row < height; ++row)
    std::memcpy(bytes + header_bytes + static_cast<std::size_t>(row) * width,
                d.pixels.data() + static_cast<std::size_t>(y1 + row) * d.width + x1,
                static_cast<std::size_t>(width));
  return 1;
}

namespace {

// kit_block_put, in place in the operations (a glyph of the article text is one).
[[gnu::always_inline]] inline std::int16_t put_block(int mode, int x, int y,
                                                     const std::int16_t* block, bool transparent,
                                                     std::uint8_t transparent_colour) {
  std::int16_t header[2];
  const auto* bytes = reinterpret_cast<const unsigned char*>(block);
  std::memcpy(header, bytes, header_bytes);
  const int width = header[0] + 1, height = header[1] + 1;
  if (mode == 0 || width <= 0 || height <= 0) return 1;
  const ClipWindow& c = clip_window();
  const int first_col = std::max(0, c.x1 - x), last_col = std::min(width - 1, c.x2 - x);
  const int first_row = std::max(0, c.y1 - y), last_row = std::min(height - 1, c.y2 - y);
  if (first_col > last_col || first_row > last_row) return 1;
  // The rows are combined in place (no put_span a row): a glyph is a block of 15 rows of 8
  // pixels, and the text of a page is thousands of them, so a copy of rows of 8 is a move of a
  // known size a row.
  Display& d = display();
  const int count = last_col - first_col + 1;
  const std::size_t rows = static_cast<std::size_t>(last_row - first_row + 1);
  const std::size_t from_stride = static_cast<std::size_t>(width),
                    to_stride = static_cast<std::size_t>(d.width);
  const unsigned char* src =
      bytes + header_bytes + static_cast<std::size_t>(first_row) * width + first_col;
  std::uint8_t* dst =
      d.pixels.data() + static_cast<std::size_t>(y + first_row) * d.width + x + first_col;
  if (mode == 1 && !transparent) {
    if (count == 8) {
#pragma GCC unroll 4
      for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(dst + row * to_stride, src + row * from_stride, 8);
    } else {
      copy_rows(dst, to_stride, src, from_stride, rows, static_cast<std::size_t>(count));
    }
  } else {
    for (std::size_t row = 0; row < rows; ++row, src += from_stride, dst += to_stride) {
      if (!transparent) {
        combine_span(mode, dst, src, count);
        continue;
      }
      for (int i = 0; i < count; ++i)
        if (src[i] != transparent_colour) dst[i] = combined(mode, dst[i], src[i]);
    }
  }
  d.changed = true;
  return 1;
}

// svga_block_put with its trace line and the drawing watch told.
[[gnu::noinline]] std::int16_t told_block_put(std::int16_t mode, std::int16_t x, std::int16_t y,
                                              const std::int16_t* block) {
  trace("svga_block_put", mode, x, y);
  if (DrawingWatch* watch = drawing_watch()) watch->block_put(x, y);
  return put_block(mode, x, y, block, false, 0);
}

}  // namespace

// The block with its top-left corner at (x, y), through the put mode and cut to the clip
// window; with `transparent`, pixels of transparent_colour are left out. A header giving a
// width or height below 1 puts nothing. 1.
std::int16_t kit_block_put(int mode, int x, int y, const std::int16_t* block, bool transparent,
                           std::uint8_t transparent_colour) {
  return put_block(mode, x, y, block, transparent, transparent_colour);
}

}  // namespace machine

// Screen -> block. 1; 0 (nothing written) when the rectangle is not inside the clip window.
std::int16_t svga_block_get(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t* block) {
  machine::trace("svga_block_get", x1, y1, x2, y2);
  return machine::kit_block_get(x1, y1, x2, y2, block);
}

// Block -> screen with its top-left corner at (x, y), through the put mode, clipped. 1.
// Traced or watched, the put goes the long way round, so that the glyphs of a page pay for
// neither.
std::int16_t svga_block_put(std::int16_t mode, std::int16_t x, std::int16_t y,
                            const std::int16_t* block) {
  if (machine::tracing() || machine::drawing_watch() != nullptr) [[unlikely]]
    return machine::told_block_put(mode, x, y, block);
  return machine::put_block(mode, x, y, block, false, 0);
}

// As svga_block_put, pixels of the transparent colour (its low byte) left out. 1.
std::int16_t svga_sprite_put(std::int16_t mode, std::int16_t transparent, std::int16_t x,
                             std::int16_t y, const std::int16_t* block) {
  machine::trace("svga_sprite_put", mode, transparent, x, y);
  if (machine::DrawingWatch* watch = machine::drawing_watch()) watch->sprite_put(x, y);
  return machine::put_block(mode, x, y, block, true, static_cast<std::uint8_t>(transparent));
}
