// The graphics kit's clip window, put modes and drawing: points, boxes, filled ellipses, its own
// 8x14 text font, and scrolling.
//
// A colour argument is taken as its low byte: a pixel of the 256-colour modes is one byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace machine {
namespace {

// The font rendered at build time by make_kit_font: kit_font_8x14[code][row], bit 7 leftmost.
#include "kit_font_8x14.inc"

constexpr int glyph_width = 8;
constexpr int glyph_height = 14;

ClipWindow& clip = current_clip_window;
bool font_installed = false;

std::uint8_t low_byte(std::int16_t colour) { return static_cast<std::uint8_t>(colour); }

// Cuts the span x1..x2 of row y to the clip window; false when nothing of it is left.
bool clip_span(int& x1, int& x2, int y) {
  if (y < clip.y1 || y > clip.y2) return false;
  x1 = std::max(x1, clip.x1);
  x2 = std::min(x2, clip.x2);
  return x1 <= x2;
}

// One colour through the put mode over the span x1..x2 of row y, cut to the clip window.
void fill_span(int mode, int x1, int x2, int y, std::uint8_t colour) {
  if (mode == 0 || !clip_span(x1, x2, y)) return;
  Display& d = display();
  std::uint8_t* p = d.pixels.data() + static_cast<std::size_t>(y) * d.width + x1;
  const int n = x2 - x1 + 1;
  switch (mode) {
    case 1: std::memset(p, colour, static_cast<std::size_t>(n)); break;
    case 2:
      for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] ^ colour);
      break;
    case 3:
      for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] | colour);
      break;
    default:
      for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] & colour);
      break;
  }
  d.changed = true;
}

// A point through the put mode when it lies inside the clip window.
void clipped_pixel(int mode, int x, int y, std::uint8_t colour) {
  if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2) put_pixel(mode, x, y, colour);
}

// Rows y1..y2 of the rectangle's columns x1..x2 set to the colour, directly (no put mode); whole
// rows of the screen follow each other, and are set in one piece.
void fill_rows(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (y1 > y2) return;
  Display& d = display();
  const auto width = static_cast<std::size_t>(x2 - x1 + 1),
             stride = static_cast<std::size_t>(d.width);
  std::uint8_t* first =
      d.pixels.data() + static_cast<std::size_t>(y1) * stride + static_cast<std::size_t>(x1);
  const auto rows = static_cast<std::size_t>(y2 - y1 + 1);
  if (width == stride) {
    std::memset(first, colour, rows * width);
    return;
  }
  for (std::size_t row = 0; row < rows; ++row) std::memset(first + row * stride, colour, width);
}

// Moves `count` rows of the columns x1..x2 from row `from` on to row `to` on (the two ranges may
// overlap: the rows move as one picture); whole rows of the screen move in one piece.
void move_rows(int x1, int x2, int from, int to, int count) {
  if (count <= 0) return;
  Display& d = display();
  const auto width = static_cast<std::size_t>(x2 - x1 + 1),
             stride = static_cast<std::size_t>(d.width);
  std::uint8_t* base = d.pixels.data() + static_cast<std::size_t>(x1);
  std::uint8_t* target = base + static_cast<std::size_t>(to) * stride;
  const std::uint8_t* source = base + static_cast<std::size_t>(from) * stride;
  const auto rows = static_cast<std::size_t>(count);
  if (width == stride) {
    std::memmove(target, source, rows * width);
  } else if (to < from) {
    for (std::size_t row = 0; row < rows; ++row)
      std::memmove(target + row * stride, source + row * stride, width);
  } else {
    for (std::size_t row = rows; row-- > 0;)
      std::memmove(target + row * stride, source + row * stride, width);
  }
}

// The rectangle rule shared by both scrolls: rows > 0, 0 <= x1 < x2 <= max x, 0 <= y1 < y2 <=
// max y.
bool scroll_rectangle_ok(int x1, int y1, int x2, int y2, int rows) {
  const Display& d = display();
  return rows > 0 && 0 <= x1 && x1 < x2 && x2 <= d.width - 1 && 0 <= y1 && y1 < y2 &&
         y2 <= d.height - 1;
}

}  // namespace

// The whole screen of the current mode; in text mode no pixel at all (x2 = y2 = -1).
void reset_clip_window() {
  const Display& d = display();
  clip = ClipWindow{0, 0, d.width - 1, d.height - 1};
}

void put_pixel(int mode, int x, int y, std::uint8_t colour) {
  if (mode == 0) return;
  Display& d = display();
  std::uint8_t& p = d.pixels[static_cast<std::size_t>(y) * d.width + x];
  p = combined(mode, p, colour);
  d.changed = true;
}

void put_span(int mode, int x, int y, const std::uint8_t* colours, int count) {
  if (mode == 0 || count <= 0) return;
  Display& d = display();
  combine_span(mode, d.pixels.data() + static_cast<std::size_t>(y) * d.width + x, colours, count);
  d.changed = true;
}

void install_kit_font() { font_installed = true; }
void uninstall_kit_font() { font_installed = false; }
bool kit_font_installed() { return font_installed; }

}  // namespace machine

// Accepts 0 <= x1 <= x2 <= max x and 0 <= y1 <= y2 (1), else 0 with the window unchanged. A
// bottom edge below the screen is accepted but kept at the last row, so that no drawing or
// block read ever leaves the framebuffer; a window wholly below the screen clips everything.
std::int16_t svga_set_clip(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  machine::trace("svga_set_clip", x1, y1, x2, y2);
  const machine::Display& d = machine::display();
  if (!(0 <= x1 && x1 <= x2 && x2 <= d.width - 1 && 0 <= y1 && y1 <= y2)) return 0;
  machine::clip = machine::ClipWindow{x1, y1, x2, std::min<int>(y2, d.height - 1)};
  return 1;
}

// Every pixel of the screen set to the colour, whatever the clip window. 1.
std::int16_t svga_fill_screen(std::int16_t colour) {
  machine::trace("svga_fill_screen", colour);
  machine::Display& d = machine::display();
  std::fill_n(d.pixels.begin(), static_cast<std::size_t>(d.width) * d.height,
              machine::low_byte(colour));
  d.changed = true;
  return 1;
}

// One pixel through the put mode, when inside the clip window.
void svga_draw_point(std::int16_t mode, std::int16_t colour, std::int16_t x, std::int16_t y) {
  machine::trace("svga_draw_point", mode, colour, x, y);
  machine::clipped_pixel(mode, x, y, machine::low_byte(colour));
}

// The pixel's colour index wherever the clip window is; 0 for a place off the screen.
std::int16_t svga_get_point(std::int16_t x, std::int16_t y) {
  machine::trace("svga_get_point", x, y);
  const machine::Display& d = machine::display();
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
  return d.pixels[static_cast<std::size_t>(y) * d.width + x];
}

// The outline of the rectangle, every pixel of it once (so XOR draws a clean frame), clipped.
// A rectangle one pixel high or wide is a line.
void svga_draw_box(std::int16_t mode, std::int16_t colour, std::int16_t x1, std::int16_t y1,
                   std::int16_t x2, std::int16_t y2) {
  machine::trace("svga_draw_box", mode, colour, x1, y1, x2, y2);
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  const std::uint8_t c = machine::low_byte(colour);
  machine::fill_span(mode, left, right, top, c);
  if (bottom != top) machine::fill_span(mode, left, right, bottom, c);
  for (int y = top + 1; y < bottom; ++y) {
    machine::clipped_pixel(mode, left, y, c);
    if (right != left) machine::clipped_pixel(mode, right, y, c);
  }
}

// The filled rectangle through the put mode, clipped; corners in any order.
void svga_fill_box(std::int16_t mode, std::int16_t colour, std::int16_t x1, std::int16_t y1,
                   std::int16_t x2, std::int16_t y2) {
  machine::trace("svga_fill_box", mode, colour, x1, y1, x2, y2);
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::max<int>(std::min(y1, y2), machine::clip.y1);
  const int bottom = std::min<int>(std::max(y1, y2), machine::clip.y2);
  for (int y = top; y <= bottom; ++y)
    machine::fill_span(mode, left, right, y, machine::low_byte(colour));
}

// The filled ellipse, one span a row: for each dy in -ry..ry the row cy + dy from cx - h to
// cx + h, h = round(rx * sqrt(1 - (dy / ry)^2)) (to nearest, a half to even). ry = 0 is the
// row cy from cx - rx to cx + rx; rx = 0 a column; both 0 the centre point. A negative radius
// counts as its size.
void svga_fill_ellipse(std::int16_t mode, std::int16_t colour, std::int16_t cx, std::int16_t cy,
                       std::int16_t rx, std::int16_t ry) {
  machine::trace("svga_fill_ellipse", mode, colour, cx, cy, rx, ry);
  const int a = std::abs(int{rx}), b = std::abs(int{ry});
  const int first = std::max(-b, machine::clip.y1 - cy);
  const int last = std::min(b, machine::clip.y2 - cy);
  for (int dy = first; dy <= last; ++dy) {
    int half = a;
    if (b != 0) {
      const double t = static_cast<double>(dy) / b;
      half = static_cast<int>(std::nearbyint(a * std::sqrt(std::max(0.0, 1.0 - t * t))));
    }
    machine::fill_span(mode, cx - half, cx + half, cy + dy, machine::low_byte(colour));
  }
}

// The text in the kit's 8x14 font, a cell of 8 pixels a character from (x, y) on: set glyph
// bits in the foreground colour, clear bits in the background colour, both through the put
// mode (so mode 4 with background 255 leaves the screen as it was where the glyph is clear),
// clipped. 1; 0 (nothing drawn) while the font is not installed.
std::int16_t svga_draw_text(std::int16_t mode, std::int16_t foreground, std::int16_t background,
                            std::string_view text, std::int16_t x, std::int16_t y) {
  machine::trace("svga_draw_text", mode, foreground, background, text, x, y);
  if (!machine::font_installed) return 0;
  const machine::ClipWindow& c = machine::clip;
  const std::uint8_t fg = machine::low_byte(foreground), bg = machine::low_byte(background);
  const int first_row = std::max(0, c.y1 - y);
  const int last_row = std::min(machine::glyph_height - 1, c.y2 - y);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long cell_x = x + static_cast<long>(i) * machine::glyph_width;
    if (cell_x > c.x2) break;  // this cell and all after it lie right of the window
    if (cell_x + machine::glyph_width - 1 < c.x1) continue;
    const auto* glyph = machine::kit_font_8x14[static_cast<unsigned char>(text[i])];
    for (int row = first_row; row <= last_row; ++row) {
      for (int col = 0; col < machine::glyph_width; ++col) {
        const bool set = (glyph[row] & (0x80u >> col)) != 0;
        machine::clipped_pixel(mode, static_cast<int>(cell_x) + col, y + row, set ? fg : bg);
      }
    }
  }
  return 1;
}

// The rectangle's rows move up by rows; the bottom rows left free take the fill colour (all of
// it when rows reaches its height). Not clipped: the rectangle itself must lie on the screen.
// 1 when done; 0 (nothing done) unless rows > 0, 0 <= x1 < x2 <= max x, 0 <= y1 < y2 <= max y.
std::int16_t svga_scroll_up(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t rows, std::int16_t fill) {
  machine::trace("svga_scroll_up", x1, y1, x2, y2, rows, fill);
  if (machine::DrawingWatch* watch = machine::drawing_watch())
    watch->scrolled(x1, y1, x2, y2, rows, true);
  if (!machine::scroll_rectangle_ok(x1, y1, x2, y2, rows)) return 0;
  const int moved = std::max(0, y2 - y1 + 1 - rows);
  machine::move_rows(x1, x2, y1 + rows, y1, moved);
  machine::fill_rows(x1, y1 + moved, x2, y2, machine::low_byte(fill));
  machine::display().changed = true;
  return 1;
}

// As svga_scroll_up, the rows moving down and the top rows left free taking the fill colour.
std::int16_t svga_scroll_down(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                              std::int16_t rows, std::int16_t fill) {
  machine::trace("svga_scroll_down", x1, y1, x2, y2, rows, fill);
  if (machine::DrawingWatch* watch = machine::drawing_watch())
    watch->scrolled(x1, y1, x2, y2, rows, false);
  if (!machine::scroll_rectangle_ok(x1, y1, x2, y2, rows)) return 0;
  const int moved = std::max(0, y2 - y1 + 1 - rows);
  machine::move_rows(x1, x2, y1, y1 + rows, moved);
  machine::fill_rows(x1, y1, x2, y2 - moved, machine::low_byte(fill));
  machine::display().changed = true;
  return 1;
}
