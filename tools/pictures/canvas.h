// Drawing surface for the pictures: a true-colour canvas (components 0..255 as doubles)
// with an optional fixed palette index per pixel, shapes with anti-aliased edges, coverage masks
// and text set with FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// a + (b - a) * t, component by component.
Rgb mix(Rgb a, Rgb b, double t);
// Colour from 0xRRGGBB.
Rgb hex(std::uint32_t rrggbb);
Rgb scale(Rgb c, double k);
Rgb add(Rgb a, Rgb b);
// Each component clamped to 0..255.
Rgb clamp(Rgb c);

struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgb> rgb;
  // -1: the pixel's colour is chosen from rgb when the picture is quantised; 0..255: the pixel
  // is that palette index whatever its rgb says.
  std::vector<int> index;

  Canvas(int width, int height, Rgb fill = {});
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  Rgb get(int x, int y) const { return rgb[static_cast<std::size_t>(y * w + x)]; }
  // Set / blend a pixel (alpha 0..1); points outside are ignored. Both clear a fixed index.
  void set(int x, int y, Rgb c);
  void blend(int x, int y, Rgb c, double alpha);
  // Fix a pixel to a palette index; shown is its colour (kept in rgb for later blending).
  void fix(int x, int y, int palette_index, Rgb shown);
};

// Rectangles take inclusive corners and are clipped to the canvas.
void fill_rect(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, double alpha = 1.0);
void fix_rect(Canvas& c, int x0, int y0, int x1, int y1, int palette_index, Rgb shown);
void vertical_gradient(Canvas& c, int x0, int y0, int x1, int y1, Rgb top, Rgb bottom);
void horizontal_gradient(Canvas& c, int x0, int y0, int x1, int y1, Rgb left, Rgb right);
// Raised (or, pressed, sunken) bevel: light top-left edge, dark bottom-right edge, face inside.
void bevel_box(Canvas& c, int x0, int y0, int x1, int y1, Rgb face, Rgb light, Rgb dark,
               bool pressed);

// Coverage mask, 0..1 per pixel, with an origin offset so that text masks keep their baseline.
struct Mask {
  int w = 0, h = 0;
  int left = 0, top = 0;  // canvas position of the mask's (0,0) when drawn at (0,0)
  std::vector<double> a;
  Mask() = default;
  Mask(int width, int height)
      : w(width), h(height), a(static_cast<std::size_t>(width * height), 0.0) {}
  double at(int x, int y) const {
    return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0 : a[static_cast<std::size_t>(y * w + x)];
  }
};

// Shapes as masks (4 x 4 supersampled edges), sized to the canvas they will be drawn on.
Mask circle_mask(int w, int h, double cx, double cy, double radius);
Mask polygon_mask(int w, int h, const std::vector<std::pair<double, double>>& points);
Mask line_mask(int w, int h, double x0, double y0, double x1, double y1, double width);
// Grows a mask by radius pixels (maximum over a disc) / blurs it by a box of 2r+1, twice.
Mask dilate(const Mask& m, int radius);
Mask blur(const Mask& m, int radius);

// Draws colour through the mask at offset (dx, dy); the colour may depend on the canvas pixel.
void paint(Canvas& c, const Mask& m, int dx, int dy, Rgb colour, double alpha = 1.0);
template <class ColourAt>
void paint_with(Canvas& c, const Mask& m, int dx, int dy, ColourAt colour_at, double alpha = 1.0) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const double a = m.a[static_cast<std::size_t>(y * m.w + x)] * alpha;
      if (a <= 0) continue;
      const int px = x + m.left + dx, py = y + m.top + dy;
      if (c.inside(px, py)) c.blend(px, py, colour_at(px, py), a);
    }
}

// Text set with FreeType from a font file; size in pixels (em height). A font that cannot be
// opened throws std::runtime_error naming the file.
class Font {
 public:
  explicit Font(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  // Advance width of text in pixels.
  double width(double size, const std::string& text) const;
  // Coverage mask of text whose baseline starts at (x, baseline) of the canvas.
  Mask text(double size, const std::string& text, double x, double baseline,
            bool hinted = true) const;
  // Coverage of one glyph rendered into a cell: cell_w x cell_h bytes 0..255, pen at
  // (pen_x, baseline) inside the cell; hinted for crisp small text.
  std::vector<std::uint8_t> glyph_cell(double size, char32_t code, int cell_w, int cell_h,
                                       int pen_x, int baseline) const;
  void* face() const { return face_; }

 private:
  void* face_ = nullptr;
};

// Draws text in one colour; returns the x after the last glyph.
double draw_text(Canvas& c, const Font& f, double size, double x, double baseline,
                 const std::string& text, Rgb colour, double alpha = 1.0);
// Draws text centred on cx.
void draw_text_centred(Canvas& c, const Font& f, double size, double cx, double baseline,
                       const std::string& text, Rgb colour, double alpha = 1.0);

}  // namespace pictures
