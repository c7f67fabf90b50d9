/*
 * Draws shapes and text onto a canvas that holds a colour and a palette index per pixel. Shapes
 * and strings first become coverage masks, which can be grown or blurred, and paint then blends a
 * colour through them pixel by pixel. Blending clears a pixel's fixed index, so pixels that must
 * keep one have to be fixed after whatever is painted over them. Text goes through FreeType: the
 * fonts share one library handle, and each drawing or measuring call sets the size on its face
 * before loading glyphs.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace pictures {

// t is not limited here: values outside 0..1 run past a or b.
Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb hex(std::uint32_t v) {
  return {static_cast<double>((v >> 16) & 0xFF), static_cast<double>((v >> 8) & 0xFF),
          static_cast<double>(v & 0xFF)};
}
// Results of scale and add may leave 0..255; clamp is a separate step, so sums can be built up
// first.
Rgb scale(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb clamp(Rgb c) {
  auto cl = [](double v) { return std::clamp(v, 0.0, 255.0); };
  return {cl(c.r), cl(c.g), cl(c.b)};
}

Canvas::Canvas(int width, int height, Rgb fill)
    : w(width),
      h(height),
      rgb(static_cast<std::size_t>(width * height), fill),
      index(static_cast<std::size_t>(width * height), -1) {}

void Canvas::set(int x, int y, Rgb c) {
  if (!inside(x, y)) return;
  const auto i = static_cast<std::size_t>(y * w + x);
  rgb[i] = c;
  index[i] = -1;
}

void Canvas::blend(int x, int y, Rgb c, double alpha) {
  // A zero alpha returns before the index is touched, so a fixed pixel under an empty part of a
  // mask stays fixed.
  if (!inside(x, y) || alpha <= 0) return;
  const auto i = static_cast<std::size_t>(y * w + x);
  // At alpha 0.25, 200 over 100 gives 125.
  rgb[i] = mix(rgb[i], c, std::min(alpha, 1.0));
  index[i] = -1;
}

void Canvas::fix(int x, int y, int palette_index, Rgb shown) {
  if (!inside(x, y)) return;
  const auto i = static_cast<std::size_t>(y * w + x);
  rgb[i] = shown;
  index[i] = palette_index;
}

// The loops are limited to the canvas in advance, so large overhangs cost nothing. Corners in
// reversed order draw nothing.
void fill_rect(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, double alpha) {
  for (int y = std::max(y0, 0); y <= std::min(y1, c.h - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, c.w - 1); ++x) c.blend(x, y, colour, alpha);
}

void fix_rect(Canvas& c, int x0, int y0, int x1, int y1, int palette_index, Rgb shown) {
  for (int y = std::max(y0, 0); y <= std::min(y1, c.h - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, c.w - 1); ++x)
      c.fix(x, y, palette_index, shown);
}

void vertical_gradient(Canvas& c, int x0, int y0, int x1, int y1, Rgb top, Rgb bottom) {
  for (int y = y0; y <= y1; ++y) {
    // t comes from the unclipped corners, so a part outside the canvas does not shift the colours.
    // With rows 0 to 4, row 1 gets t = 0.25. A single row takes the top colour instead of dividing
    // by zero.
    const double t = y1 > y0 ? static_cast<double>(y - y0) / (y1 - y0) : 0.0;
    fill_rect(c, x0, y, x1, y, mix(top, bottom, t));
  }
}

void horizontal_gradient(Canvas& c, int x0, int y0, int x1, int y1, Rgb left, Rgb right) {
  for (int x = x0; x <= x1; ++x) {
    const double t = x1 > x0 ? static_cast<double>(x - x0) / (x1 - x0) : 0.0;
    fill_rect(c, x, y0, x, y1, mix(left, right, t));
  }
}

void bevel_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb face, Rgb light, Rgb dark,
               bool pressed) {
  fill_rect(c, x0, y0, x1, y1, face);
  const Rgb tl = pressed ? dark : light, br = pressed ? light : dark;
  fill_rect(c, x0, y0, x1, y0, tl);
  fill_rect(c, x0, y0, x0, y1, tl);
  // Drawn after the other two edges, so the top-right and bottom-left corner pixels take the
  // bottom-right colour.
  fill_rect(c, x0, y1, x1, y1, br);
  fill_rect(c, x1, y0, x1, y1, br);
}

namespace {

// Fraction of the 4 x 4 sample points of pixel (x, y) for which inside(sx, sy) holds.
template <class Inside>
double coverage(int x, int y, Inside inside) {
  // Pixel x spans x to x + 1 and is sampled at offsets 0.125, 0.375, 0.625 and 0.875 on both axes.
  // An edge that covers its left half hits 8 of 16 points and gives 0.5.
  int n = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (inside(x + (i + 0.5) / 4.0, y + (j + 0.5) / 4.0)) ++n;
  return n / 16.0;
}

// The box x0..y1 only limits the work, but it must enclose the shape: pixels outside it stay 0
// without being tested. The mask has the full size w x h and a zero origin, so its coordinates are
// those of the canvas.
template <class Inside>
Mask shape_mask(int w, int h, int x0, int y0, int x1, int y1, Inside inside) {
  Mask m(w, h);
  for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x)
      m.a[static_cast<std::size_t>(y * w + x)] = coverage(x, y, inside);
  return m;
}

}  // namespace

// The extra pixel on each side makes up for the casts, which cut towards zero.
Mask circle_mask(int w, int h, double cx, double cy, double r) {
  return shape_mask(
      w, h, static_cast<int>(cx - r) - 1, static_cast<int>(cy - r) - 1,
      static_cast<int>(cx + r) + 1, static_cast<int>(cy + r) + 1,
      [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

Mask polygon_mask(int w, int h, const std::vector<std::pair<double, double>>& p) {
  // The bounds start inverted, so an empty point list leaves an empty box and a mask of zeros.
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (const auto& [x, y] : p) {
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y),
    maxy = std::max(maxy, y);
  }
  return shape_mask(w, h, static_cast<int>(std::floor(minx)), static_cast<int>(std::floor(miny)),
                    static_cast<int>(std::ceil(maxx)), static_cast<int>(std::ceil(maxy)),
                    [&](double x, double y) {
                      bool in = false;  // even-odd rule
                      // j trails i and starts at the last point, which closes the polygon without
                      // repeating its first point.
                      for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                        const auto [xi, yi] = p[i];
                        const auto [xj, yj] = p[j];
                        // The edge counts when its ends lie on different sides of y. This skips
                        // horizontal edges, so yj - yi is not 0 in the division, and a corner
                        // shared by two edges is not counted twice as the outline passes through
                        // it.
                        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                          in = !in;
                      }
                      return in;
                    });
}

Mask line_mask(int w, int h, double x0, double y0, double x1, double y1, double width) {
  const double r = width / 2;
  const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  return shape_mask(w, h, static_cast<int>(std::min(x0, x1) - r) - 1,
                    static_cast<int>(std::min(y0, y1) - r) - 1,
                    static_cast<int>(std::max(x0, x1) + r) + 1,
                    static_cast<int>(std::max(y0, y1) + r) + 1, [&](double x, double y) {
                      // t is the nearest place on the segment, and clamping it gives round ends.
                      // For a line from (0,0) to (10,0) of width 2, the point (12,0) has t = 1.2,
                      // cut to 1; its distance 2 exceeds the radius 1, so it is outside. Equal end
                      // points give a disc.
                      double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0;
                      t = std::clamp(t, 0.0, 1.0);
                      const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
                      return ex * ex + ey * ey <= r * r;
                    });
}

Mask dilate(const Mask& m, int radius) {
  // The mask grows by radius on each side, and its origin moves back by as much, so the shape
  // keeps its place on the canvas.
  Mask out(m.w + 2 * radius, m.h + 2 * radius);
  out.left = m.left - radius;
  out.top = m.top - radius;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      double best = 0;
      // The limit r * r + r rounds the disc out a little. Radius 1 allows 2 and so takes the full
      // 3 x 3 block; radius 2 allows 6, which includes (2,1) but not (2,2).
      for (int j = -radius; j <= radius; ++j)
        for (int i = -radius; i <= radius; ++i)
          if (i * i + j * j <= radius * radius + radius)
            best = std::max(best, m.at(x - radius + i, y - radius + j));
      out.a[static_cast<std::size_t>(y * out.w + x)] = best;
    }
  return out;
}

Mask blur(const Mask& m, int radius) {
  // Each of the two passes spreads coverage by radius, so a margin of 2 * radius on each side
  // holds all of it.
  Mask cur(m.w + 4 * radius, m.h + 4 * radius);
  cur.left = m.left - 2 * radius;
  cur.top = m.top - 2 * radius;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      cur.a[static_cast<std::size_t>((y + 2 * radius) * cur.w + x + 2 * radius)] = m.at(x, y);
  const double n = 2 * radius + 1;
  for (int pass = 0; pass < 2; ++pass) {
    // Rows are averaged from cur into tmp, then columns from tmp back into cur. Averaging in place
    // would read neighbours already changed. A lone pixel of 1 at radius 1 becomes a 3 x 3 block
    // of 1/9 after the first pass.
    Mask tmp = cur;
    for (int y = 0; y < cur.h; ++y)
      for (int x = 0; x < cur.w; ++x) {
        double s = 0;
        for (int i = -radius; i <= radius; ++i) s += cur.at(x + i, y);
        tmp.a[static_cast<std::size_t>(y * cur.w + x)] = s / n;
      }
    for (int y = 0; y < cur.h; ++y)
      for (int x = 0; x < cur.w; ++x) {
        double s = 0;
        for (int j = -radius; j <= radius; ++j) s += tmp.at(x, y + j);
        cur.a[static_cast<std::size_t>(y * cur.w + x)] = s / n;
      }
  }
  return cur;
}

void paint(Canvas& c, const Mask& m, int dx, int dy, Rgb colour, double alpha) {
  paint_with(
      c, m, dx, dy, [&](int, int) { return colour; }, alpha);
}

namespace {

FT_Library library() {
  // Started on first use and then shared. If the start throws, the static stays unset and the next
  // call tries again.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType cannot start");
    return l;
  }();
  return lib;
}

std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow, and 0x3F >> extra keeps its payload bits. For C3
    // A9, extra is 1, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is 0xE9. The loop below stops at the end
    // of the string even within a sequence.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    ++i;
    for (; extra > 0 && i < s.size(); --extra, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

// FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 12.5 becomes 800. The size
// stays set on the face, so callers set it before each use.
void set_size(FT_Face face, double size) {
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
}

// A rendered glyph: its top-left pixel on the canvas and w * h coverage bytes, row by row without
// padding.
struct Placed {
  int x, y, w, h;
  std::vector<std::uint8_t> bits;
};

// Renders code with its pen at (pen, baseline); the fractional part of pen moves the outline.
bool render(FT_Face face, char32_t code, double pen, double baseline, bool hinted, Placed& out,
            double& advance) {
  // Embedded bitmaps are refused because the shift below works on an outline.
  const FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
  if (FT_Load_Char(face, code, flags) != 0) return false;
  advance = static_cast<double>(face->glyph->advance.x) / 64.0;
  // FreeType's y axis points up, so fy is zero or negative and moves the glyph down. A pen at 10.5
  // shifts the outline by 32/64 and places the bitmap from column 10; a baseline at 20.25 shifts
  // it down by 16/64 from row 20.
  const double fx = pen - std::floor(pen), fy = std::floor(baseline) - baseline;
  FT_Outline_Translate(&face->glyph->outline, static_cast<FT_Pos>(std::lround(fx * 64)),
                       static_cast<FT_Pos>(std::lround(fy * 64)));
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  out.x = static_cast<int>(std::floor(pen)) + face->glyph->bitmap_left;
  // bitmap_top counts upwards from the baseline, while canvas rows count downwards.
  out.y = static_cast<int>(std::floor(baseline)) - face->glyph->bitmap_top;
  out.w = static_cast<int>(bm.width);
  out.h = static_cast<int>(bm.rows);
  // The bitmap belongs to the face's glyph slot and is replaced by the next load, so it is copied.
  // Source rows are pitch bytes apart, which may differ from the width.
  out.bits.assign(static_cast<std::size_t>(out.w * out.h), 0);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x)
      out.bits[static_cast<std::size_t>(y * out.w + x)] = bm.buffer[y * bm.pitch + x];
  return true;
}

}  // namespace

Font::Font(const std::string& path) {
  FT_Face f = nullptr;
  if (FT_New_Face(library(), path.c_str(), 0, &f) != 0)
    throw std::runtime_error("cannot open font " + path);
  // Stored once opening has succeeded; after a throw the destructor does not run, so there is no
  // face to release.
  face_ = f;
}

Font::~Font() { FT_Done_Face(static_cast<FT_Face>(face_)); }

double Font::width(double size, const std::string& text) const {
  auto face = static_cast<FT_Face>(face_);
  set_size(face, size);
  double w = 0;
  for (char32_t c : decode_utf8(text)) {
    // Advances are taken unhinted and without kerning; a character that fails to load adds
    // nothing.
    if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0)
      w += static_cast<double>(face->glyph->advance.x) / 64.0;
  }
  return w;
}

Mask Font::text(double size, const std::string& s, double x, double baseline, bool hinted) const {
  auto face = static_cast<FT_Face>(face_);
  set_size(face, size);
  // Glyphs are rendered and kept first, because the size of the mask is known once all of them are
  // placed.
  std::vector<Placed> glyphs;
  double pen = x;
  for (char32_t c : decode_utf8(s)) {
    Placed p{};
    double advance = 0;
    if (render(face, c, pen, baseline, hinted, p, advance)) {
      // A glyph without ink, such as a space, moves the pen but adds no bitmap. One that fails to
      // render does neither.
      if (p.w > 0 && p.h > 0) glyphs.push_back(std::move(p));
      pen += advance;
    }
  }
  // Text without ink gives a single empty pixel, which paints nothing.
  if (glyphs.empty()) return Mask(1, 1);
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
  for (const auto& g : glyphs) {
    x0 = std::min(x0, g.x), y0 = std::min(y0, g.y), x1 = std::max(x1, g.x + g.w),
    y1 = std::max(y1, g.y + g.h);
  }
  Mask m(x1 - x0, y1 - y0);
  // The mask is as tight as its ink, so its origin records where it belongs; painting it at offset
  // (0, 0) puts the text at the requested position.
  m.left = x0;
  m.top = y0;
  for (const auto& g : glyphs)
    for (int y = 0; y < g.h; ++y)
      for (int xx = 0; xx < g.w; ++xx) {
        double& a = m.a[static_cast<std::size_t>((g.y - y0 + y) * m.w + g.x - x0 + xx)];
        // Where glyphs overlap their coverage adds up, limited to 1: 0.6 and 0.7 give 1.
        a = std::min(1.0, a + g.bits[static_cast<std::size_t>(y * g.w + xx)] / 255.0);
      }
  return m;
}

std::vector<std::uint8_t> Font::glyph_cell(double size, char32_t code, int cell_w, int cell_h,
                                           int pen_x, int baseline) const {
  auto face = static_cast<FT_Face>(face_);
  set_size(face, size);
  std::vector<std::uint8_t> cell(static_cast<std::size_t>(cell_w * cell_h), 0);
  Placed p{};
  double advance = 0;
  // A glyph that cannot be rendered leaves the cell all zero.
  if (!render(face, code, pen_x, baseline, true, p, advance)) return cell;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const int cx = p.x + x, cy = p.y + y;
      // Ink that reaches beyond the cell is cut off instead of spilling into the next row.
      if (cx >= 0 && cy >= 0 && cx < cell_w && cy < cell_h)
        cell[static_cast<std::size_t>(cy * cell_w + cx)] =
            p.bits[static_cast<std::size_t>(y * p.w + x)];
    }
  return cell;
}

double draw_text(Canvas& c, const Font& f, double size, double x, double baseline,
                 const std::string& text, Rgb colour, double alpha) {
  paint(c, f.text(size, text, x, baseline), 0, 0, colour, alpha);
  return x + f.width(size, text);
}

void draw_text_centred(Canvas& c, const Font& f, double size, double cx, double baseline,
                       const std::string& text, Rgb colour, double alpha) {
  // The start is rounded to a whole pixel so that the first glyph gets no sideways shift; the text
  // may sit up to half a pixel off centre. With cx 100 and width 33, 83.5 becomes 84.
  draw_text(c, f, size, std::round(cx - f.width(size, text) / 2), baseline, text, colour, alpha);
}

}  // namespace pictures
