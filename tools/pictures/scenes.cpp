// Illustrations of the issue: the party hall, the player skin, the fairy tale and the skyline.
#include <algorithm>
#include <cmath>

#include "pictures.h"

namespace pictures {
namespace {

using Points = std::vector<std::pair<double, double>>;

void polygon(Canvas& c, const Points& p, Rgb colour, double alpha = 1.0) {
  paint(c, polygon_mask(c.w, c.h, p), 0, 0, colour, alpha);
}

// Hard-edged polygon for pixel art: a pixel is in when its centre is.
void hard_polygon(Canvas& c, const Points& p, Rgb colour) {
  // The half threshold turns the soft mask into in or out, so pixels get the colour itself or
  // nothing and no blends appear along the edge.
  const Mask m = polygon_mask(c.w, c.h, p);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (m.at(x, y) >= 0.5) c.set(x, y, colour);
}

// ---- Vortex 97: the party hall ----------------------------------------------------------------

struct Camera {
  // In hall units x = 0 is the middle of the aisle, y counts up from the floor and z runs into the
  // picture. A point at eye height lands on row cy at any depth, which makes row 88 the horizon;
  // (8, 2.4, 40) lands at x = 198, y = 87.05. z must be positive.
  double eye_y = 2.2, focal = 190, cx = 160, cy = 88;
  std::pair<double, double> project(double x, double y, double z) const {
    return {cx + focal * x / z, cy - focal * (y - eye_y) / z};
  }
};

Rgb plasma(double u, double v) {
  const double t =
      std::sin(u * 9) + std::sin(v * 7 + u * 3) + std::sin(std::hypot(u - 0.5, v - 0.4) * 18);
  // The three sines add up to -3..3, so k runs from 0 to 1. The fourth power saves the yellow for
  // the peaks: at k = 0.5 it is mixed in at only 0.06.
  const double k = (t + 3) / 6;
  return mix(mix(hex(0x1020A0), hex(0xFF30A0), k), hex(0xFFF080), std::pow(k, 4));
}

Canvas vortex(const Fonts& f) {
  Canvas c(320, 200);
  const Camera cam;
  // Hall: ceiling, back wall, floor.
  vertical_gradient(c, 0, 0, 319, 60, hex(0x05040C), hex(0x161030));
  vertical_gradient(c, 0, 61, 319, 88, hex(0x161030), hex(0x201838));
  vertical_gradient(c, 0, 89, 319, 199, hex(0x100C1C), hex(0x040308));
  // Roof trusses.
  for (int k = 0; k < 8; ++k) {
    // The trusses hang 5.3 above eye height. Those at z = 4 and 9 project above the canvas; the
    // next, at 14, falls near row 16 and the last, at 39, near row 62.
    const double z = 4 + k * 5.0;
    auto [x0, y0] = cam.project(-14, 7.5, z);
    auto [x1, y1] = cam.project(14, 7.5, z);
    paint(c, line_mask(c.w, c.h, x0, y0, x1, y1, 1.2), 0, 0, hex(0x302850), 0.9);
  }
  // The big screen on the back wall, with the demo running, and the banner above it.
  const double zs = 40;
  auto [sx0, sy0] = cam.project(-8, 8.4, zs);
  auto [sx1, sy1] = cam.project(8, 2.4, zs);
  paint(c, blur(circle_mask(c.w, c.h, (sx0 + sx1) / 2, (sy0 + sy1) / 2, 40), 10), 0, 0,
        hex(0x6030C0), 0.5);
  for (int y = static_cast<int>(sy0); y <= static_cast<int>(sy1); ++y)
    for (int x = static_cast<int>(sx0); x <= static_cast<int>(sx1); ++x)
      c.set(x, y, plasma((x - sx0) / (sx1 - sx0), (y - sy0) / (sy1 - sy0)));
  fill_rect(c, static_cast<int>(sx0) - 1, static_cast<int>(sy0) - 1, static_cast<int>(sx1) + 1,
            static_cast<int>(sy0) - 1, hex(0x000000));
  const Mask banner = f.sans_bold_oblique->text(
      15, "VORTEX 97", 160 - f.sans_bold_oblique->width(15, "VORTEX 97") / 2, sy0 - 5, false);
  paint(c, blur(dilate(banner, 1), 3), 0, 0, hex(0xFF2080), 1.0);
  paint(c, banner, 0, 0, hex(0xFFE8F8));
  // Light beams from the rig, crossing over the crowd.
  Random rnd(97);
  const Rgb beam_colours[4] = {hex(0x3C8CFF), hex(0xFF3CB4), hex(0x50FFB0), hex(0xFFD040)};
  for (int k = 0; k < 6; ++k) {
    const double top_x = 40 + k * 48, top_y = 8;
    // The foot of a beam lands up to 100 pixels to either side of its lamp. At an opacity of 0.10
    // crossing beams build up on each other instead of hiding what is behind.
    const double bottom_x = top_x + (rnd.unit() - 0.5) * 200, bottom_y = 150;
    polygon(c,
            {{top_x - 1.5, top_y},
             {top_x + 1.5, top_y},
             {bottom_x + 16, bottom_y},
             {bottom_x - 16, bottom_y}},
            beam_colours[k % 4], 0.10);
    paint(c, blur(circle_mask(c.w, c.h, top_x, top_y, 2.5), 2), 0, 0, hex(0xFFFFFF), 1.0);
  }
  // Rows of tables along the hall, monitors facing the aisle, sceners in front of them; drawn
  // from the back of the hall to the front.
  for (int row = 15; row >= 0; --row) {
    const double z0 = 4 + row * 2.2, z1 = z0 + 2.0;
    for (int side = -1; side <= 1; side += 2) {
      for (int table = 0; table < 2; ++table) {
        // side mirrors the layout about the aisle: on the right the tables span x 2.0 to 3.4 and
        // 7.0 to 8.4, on the left the same with a minus sign, and near_x is the end closer to the
        // aisle.
        const double xa = side * (2.0 + table * 5.0),
                     xb = side * (3.4 + table * 5.0);  // table's x span
        const double near_x = side > 0 ? std::min(xa, xb) : std::max(xa, xb);
        const double far_x = side > 0 ? std::max(xa, xb) : std::min(xa, xb);
        // Table top.
        auto p0 = cam.project(near_x, 0.75, z0), p1 = cam.project(far_x, 0.75, z0);
        auto p2 = cam.project(far_x, 0.75, z1), p3 = cam.project(near_x, 0.75, z1);
        polygon(c, {p0, p1, p2, p3}, hex(0x2A2438));
        auto q0 = cam.project(near_x, 0.0, z0);
        polygon(c, {p0, p1, cam.project(far_x, 0.0, z0), q0}, hex(0x120E1A));
        // Monitor on the far half of the table, its screen facing the aisle.
        const double mx = (near_x + far_x) / 2 + side * 0.25;
        const double zm0 = z0 + 0.4, zm1 = z0 + 1.4;
        auto a = cam.project(mx, 0.85, zm0), b = cam.project(mx, 0.85, zm1);
        auto d = cam.project(mx, 1.65, zm0), e = cam.project(mx, 1.65, zm1);
        // The second draw happens only if the first fails, so about half the screens are blue, 30
        // percent green and 20 percent near white.
        const Rgb glow = rnd.unit() < 0.5   ? hex(0x4CA0FF)
                         : rnd.unit() < 0.6 ? hex(0x60FF90)
                                            : hex(0xE8F0FF);
        paint(c, blur(polygon_mask(c.w, c.h, {a, b, e, d}), 4), 0, 0, glow, 0.35);
        polygon(c, {a, b, e, d}, scale(glow, 0.55 + 0.4 * rnd.unit()));
        // A scener in front of it, back to the aisle: shoulders and head, rim-lit by the screen.
        if (rnd.unit() < 0.8) {
          const double px = near_x - side * 0.45, pz = (z0 + z1) / 2;
          auto head = cam.project(px, 1.45, pz);
          auto shoulder_l = cam.project(px, 1.2, pz - 0.35),
               shoulder_r = cam.project(px, 1.2, pz + 0.35);
          auto seat_l = cam.project(px, 0.4, pz - 0.35), seat_r = cam.project(px, 0.4, pz + 0.35);
          // A head of radius 0.15 shrinks with depth: 5.7 pixels in the front row at pz = 5, but
          // 0.75 at pz = 38, where the minimum of 1 keeps it visible.
          const double r = std::max(1.0, 0.15 * cam.focal / pz);
          const Mask body = polygon_mask(c.w, c.h, {shoulder_l, shoulder_r, seat_r, seat_l});
          const Mask skull = circle_mask(c.w, c.h, head.first, head.second, r);
          // The skull is painted first in the glow colour, one pixel right and up; the dark body
          // and skull then cover all but a thin lit rim.
          paint(c, skull, 1, -1, glow, 0.45);
          paint(c, body, 0, 0, hex(0x0A0810));
          paint(c, skull, 0, 0, hex(0x0A0810));
        }
      }
    }
  }
  // Haze over the hall.
  for (int y = 0; y < 187; ++y)
    fill_rect(c, 0, y, 319, y, hex(0x5040A0), 0.06 * std::exp(-std::abs(y - 90) / 30.0));
  caption(c, f, "Vortex 97: the main hall during the demo competition");
  return c;
}

// ---- Player skin ------------------------------------------------------------------------------

void bevel(Canvas& c, int x0, int y0, int x1, int y1, Rgb face, bool sunken = false) {
  bevel_box(c, x0, y0, x1, y1, face, mix(face, hex(0xFFFFFF), 0.45), mix(face, hex(0x000000), 0.6),
            sunken);
}

// The player's frame: the desktop behind it, its body of brushed metal in a brass rim, and its
// title bar.
void skin_frame(Canvas& c, const Fonts& f, int x0, int y0, int x1, int y1) {
  // A desktop behind the player.
  vertical_gradient(c, 0, 0, 319, 199, hex(0x2C4C5C), hex(0x101C24));
  // The shadow has the body's size but lies 4 pixels right and down, so the body painted next
  // leaves only a strip on two sides.
  fill_rect(c, x0 + 4, y0 + 4, x1 + 4, y1 + 4, hex(0x000000), 0.45);
  // Body: brushed dark metal.
  Random rnd(7);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double t = static_cast<double>(y - y0) / (y1 - y0);
      // The sine over y makes fine horizontal streaks and the inner sine bends them slowly along
      // x. The noise below adds the same amount, up to 3 levels either way, to all components, so
      // it changes brightness and hardly the hue.
      const double grain = std::sin(y * 0.9 + std::sin(x * 0.05 + y * 0.02) * 4.0) * 0.5 + 0.5;
      c.set(x, y,
            add(mix(mix(hex(0x4A2410), hex(0x2A1206), t), hex(0x5C3018), 0.35 * grain),
                scale(Rgb{1, 1, 1}, (rnd.unit() - 0.5) * 6)));
    }
  bevel_box(c, x0, y0, x1, y1, hex(0x000000), hex(0xF0D080), hex(0x3A2008), false);
  bevel_box(c, x0 + 1, y0 + 1, x1 - 1, y1 - 1, hex(0x000000), hex(0xC89838), hex(0x5A3810), false);
  for (int y = y0 + 2; y < y1 - 1; ++y) c.blend(x0 + 2, y, hex(0xB08030), 0.0);
  // Title bar.
  vertical_gradient(c, x0 + 3, y0 + 3, x1 - 3, y0 + 12, hex(0xF8E098), hex(0x9C6C20));
  draw_text(c, *f.serif_bold, 8, x0 + 8, y0 + 11, "BRASS  \u2022  a skin for QPlay", hex(0x3A2008));
  for (int k = 0; k < 3; ++k)
    bevel(c, x1 - 34 + 10 * k, y0 + 4, x1 - 27 + 10 * k, y0 + 11, hex(0xC89838));
}

// The display, (dx0, dy0)-(dx1, dy1): time, title, format, spectrum analyser.
void skin_display(Canvas& c, const Fonts& f, int dx0, int dy0, int dx1, int dy1) {
  // Display: time, title, format, spectrum analyser.
  bevel_box(c, dx0 - 2, dy0 - 2, dx1 + 2, dy1 + 2, hex(0xC89838), hex(0xF8E098), hex(0x5A3810),
            false);
  for (int y = dy0; y <= dy1; ++y)
    for (int x = dx0; x <= dx1; ++x) {
      // The light's centre lies 90 rows below the top while skin makes the display 60 high, so
      // only the upper part of the ellipse is seen: brightest at the middle of the lower edge,
      // darkening upwards and to the sides. Full dark is reached at d = 1.
      const double d = std::hypot((x - (dx0 + dx1) / 2.0) / 160.0, (y - dy0 - 90.0) / 100.0);
      c.set(x, y, mix(hex(0x2C5C20), hex(0x061006), std::clamp(d * 1.1 - 0.1, 0.0, 1.0)));
    }
  // The dial's scale: ticks along an arc, as on an old radio.
  for (int k = 0; k <= 40; ++k) {
    // The 41 ticks cover a quarter circle, from 45 to 135 degrees, about a centre 150 rows below
    // the top. The middle one reaches up to dy0 + 8, the outer ones to about dy0 + 50; each fifth
    // tick is longer.
    const double a = M_PI * (0.25 + 0.5 * k / 40.0);
    const double cx = (dx0 + dx1) / 2.0, cy = dy0 + 150.0;
    const double r0 = 142, r1 = k % 5 == 0 ? 134 : 138;
    paint(c,
          line_mask(c.w, c.h, cx - std::cos(a) * r0, cy - std::sin(a) * r0, cx - std::cos(a) * r1,
                    cy - std::sin(a) * r1, 1.0),
          0, 0, hex(0xC8FF90), 0.9);
  }
  paint(c, line_mask(c.w, c.h, (dx0 + dx1) / 2.0 + 30, dy0 + 4, (dx0 + dx1) / 2.0 + 44, dy1, 1.4),
        0, 0, hex(0xFF5030), 0.9);
  const Mask time = f.mono_bold->text(26, "02:47", dx0 + 8, dy0 + 26, false);
  paint(c, blur(time, 2), 0, 0, hex(0x80FF60), 0.7);
  paint(c, time, 0, 0, hex(0xE8FFC8));
  draw_text(c, *f.mono, 9, dx0 + 100, dy0 + 12, "*** Eight Bits Win (Nibbly) ***", hex(0xC8FF90));
  draw_text(c, *f.mono, 8, dx0 + 100, dy0 + 24, "128 kbps  44 kHz  stereo", hex(0x90D070));
  for (int k = 0; k < 28; ++k) {
    // Two waves of different speed give an uneven but repeatable spectrum, and the last factor
    // lowers it to the right. The level stays within 0.25..1, so a bar rises 6 to 26 rows.
    const double level =
        0.25 + 0.75 * std::abs(std::sin(k * 0.55) * std::cos(k * 0.17 + 0.7)) * (1 - k / 40.0);
    const int bx = dx0 + 8 + k * 9, top = dy1 - 4 - static_cast<int>(level * 26);
    for (int y = dy1 - 4; y >= top; y -= 2) {
      const double t = static_cast<double>(dy1 - 4 - y) / 26;
      fill_rect(c, bx, y, bx + 6, y, mix(hex(0x60E040), hex(0xE0FFB0), t));
    }
    fill_rect(c, bx, top - 3, bx + 6, top - 3, hex(0xFFFFFF), 0.8);
  }
}

// The seek bar at row sy and the volume and balance under it.
void skin_sliders(Canvas& c, const Fonts& f, int dx0, int dx1, int sy) {
  // Seek bar and volume.
  fill_rect(c, dx0, sy, dx1, sy + 5, hex(0x101014));
  horizontal_gradient(c, dx0 + 1, sy + 1, dx0 + 150, sy + 4, hex(0x8C5C18), hex(0xF8D070));
  bevel(c, dx0 + 146, sy - 2, dx0 + 158, sy + 7, hex(0xD8B050));
  draw_text(c, *f.sans_bold, 7, dx0, sy + 18, "VOL", hex(0xD8B050));
  fill_rect(c, dx0 + 20, sy + 13, dx0 + 110, sy + 16, hex(0x101014));
  polygon(c, {{dx0 + 20.0, sy + 16.0}, {dx0 + 80.0, sy + 16.0}, {dx0 + 80.0, sy + 10.0}},
          hex(0x80E050));
  bevel(c, dx0 + 78, sy + 9, dx0 + 84, sy + 20, hex(0xD8B050));
  draw_text(c, *f.sans_bold, 7, dx0 + 130, sy + 18, "BAL", hex(0xD8B050));
  fill_rect(c, dx0 + 150, sy + 13, dx0 + 200, sy + 16, hex(0x101014));
  bevel(c, dx0 + 172, sy + 9, dx0 + 178, sy + 20, hex(0xD8B050));
  draw_text(c, *f.sans_bold, 7, dx1 - 36, sy + 18, "EQ  PL", hex(0xF8D070));
}

// The transport buttons along the bottom of the body.
void skin_buttons(Canvas& c, const Fonts& f, int x0, int y1) {
  const int by0 = y1 - 40, by1 = y1 - 14;
  const char* const labels[6] = {"prev", "play", "pause", "stop", "next", "eject"};
  for (int k = 0; k < 6; ++k) {
    const int bx0 = x0 + 10 + k * 40, bx1 = bx0 + 34;
    vertical_gradient(c, bx0, by0, bx1, by1, hex(0xB8BCC8), hex(0x50545E));
    bevel_box(c, bx0, by0, bx1, by1, hex(0x000000), hex(0xF0F4FF), hex(0x202228), false);
    // The second gradient is inset by one pixel, so it colours the face and spares the bevelled
    // edge.
    vertical_gradient(c, bx0 + 1, by0 + 1, bx1 - 1, by1 - 1, hex(0xD8B050), hex(0x60646E));
    const double cx = (bx0 + bx1) / 2.0, cy = (by0 + by1) / 2.0;
    const Rgb ink = hex(0x1A1C22);
    // Cases follow the order of labels, so the two must change together. The corners lie 34 and 26
    // pixels apart, both even, so cx and cy are whole numbers and the casts lose nothing.
    switch (k) {
      case 0:
        polygon(c, {{cx - 6, cy}, {cx + 2, cy - 6}, {cx + 2, cy + 6}}, ink);
        fill_rect(c, static_cast<int>(cx) - 8, static_cast<int>(cy) - 6, static_cast<int>(cx) - 7,
                  static_cast<int>(cy) + 6, ink);
        break;
      case 1: polygon(c, {{cx - 4, cy - 7}, {cx + 6, cy}, {cx - 4, cy + 7}}, hex(0x0C6020)); break;
      case 2:
        fill_rect(c, static_cast<int>(cx) - 5, static_cast<int>(cy) - 6, static_cast<int>(cx) - 2,
                  static_cast<int>(cy) + 6, ink);
        fill_rect(c, static_cast<int>(cx) + 2, static_cast<int>(cy) - 6, static_cast<int>(cx) + 5,
                  static_cast<int>(cy) + 6, ink);
        break;
      case 3:
        fill_rect(c, static_cast<int>(cx) - 5, static_cast<int>(cy) - 5, static_cast<int>(cx) + 5,
                  static_cast<int>(cy) + 5, hex(0x901010));
        break;
      case 4:
        polygon(c, {{cx + 6, cy}, {cx - 2, cy - 6}, {cx - 2, cy + 6}}, ink);
        fill_rect(c, static_cast<int>(cx) + 7, static_cast<int>(cy) - 6, static_cast<int>(cx) + 8,
                  static_cast<int>(cy) + 6, ink);
        break;
      default:
        polygon(c, {{cx - 6, cy + 1}, {cx + 6, cy + 1}, {cx, cy - 6}}, ink);
        fill_rect(c, static_cast<int>(cx) - 6, static_cast<int>(cy) + 3, static_cast<int>(cx) + 6,
                  static_cast<int>(cy) + 5, ink);
        break;
    }
    draw_text_centred(c, *f.sans, 7, cx, by1 + 9, labels[k], hex(0xE8C878));
  }
}

// The frame comes first because it paints the whole canvas. The other parts are placed from its
// corners: the display takes rows 30 to 90, the sliders start near row 100 and the buttons at 136,
// so a change of y0 or y1 must keep these apart.
Canvas skin(const Fonts& f) {
  Canvas c(320, 200);
  const int x0 = 22, y0 = 12, x1 = 297, y1 = 176;
  skin_frame(c, f, x0, y0, x1, y1);
  const int dx0 = x0 + 8, dy0 = y0 + 18, dx1 = x1 - 8, dy1 = y0 + 78;
  skin_display(c, f, dx0, dy0, dx1, dy1);
  skin_sliders(c, f, dx0, dx1, y0 + 88);
  skin_buttons(c, f, x0, y1);
  caption(c, f, "\"Brass\": an old radio in brass and dark wood, with a green dial");
  return c;
}

// ---- Little Red Riding Hood ---------------------------------------------------------------------

// A circuit board standing on end, as a tree of the story's forest: green, with gold tracks
// and holes the light comes through.
void board(Canvas& c, Random& rnd, double x, double base, double height, Rgb colour, Rgb gold,
           double light) {
  const int w = static_cast<int>(height * 0.22) + 3;
  const int x0 = static_cast<int>(x), top = static_cast<int>(base - height),
            bottom = static_cast<int>(base);
  fill_rect(c, x0, top, x0 + w, bottom, colour);
  fill_rect(c, x0 + w, top, x0 + w, bottom, scale(colour, 0.6));
  // There is one track for every 9 rows of height: it leaves the left edge, turns down at tx for 6
  // to 17 rows and is cut at the foot of the board. The height must exceed 8 for the random rows
  // to lie on the board.
  for (int k = 0; k < static_cast<int>(height / 9); ++k) {
    const int ty = top + 4 + static_cast<int>(rnd.unit() * (height - 8));
    const int tx = x0 + 2 + static_cast<int>(rnd.unit() * (w - 4));
    fill_rect(c, x0 + 1, ty, tx, ty, gold, 0.8);
    fill_rect(c, tx, ty, tx, std::min(bottom, ty + 6 + static_cast<int>(rnd.unit() * 12)), gold,
              0.8);
    c.blend(tx, ty, hex(0xFFF0A0), 0.9);
  }
  for (int k = 0; k < static_cast<int>(height / 14); ++k) {
    const int hx = x0 + 2 + static_cast<int>(rnd.unit() * (w - 3)),
              hy = top + 3 + static_cast<int>(rnd.unit() * (height - 6));
    c.blend(hx, hy, hex(0xE8F0FF), light);
  }
}

Canvas redhood(const Fonts& f) {
  Canvas c(320, 200);
  vertical_gradient(c, 0, 0, 319, 120, hex(0x0A0E2C), hex(0x3A3A6C));
  vertical_gradient(c, 0, 121, 319, 199, hex(0x141C30), hex(0x06080E));
  Random rnd(1812);
  for (int i = 0; i < 90; ++i)
    c.blend(static_cast<int>(rnd.unit() * 320), static_cast<int>(rnd.unit() * 80), hex(0xFFFFFF),
            0.3 + 0.6 * rnd.unit());
  // The moon and its halo.
  paint(c, blur(circle_mask(c.w, c.h, 236, 44, 30), 12), 0, 0, hex(0xC8D0FF), 0.45);
  paint(c, circle_mask(c.w, c.h, 236, 44, 20), 0, 0, hex(0xF8F4E0));
  paint(c, circle_mask(c.w, c.h, 230, 40, 4), 0, 0, hex(0xD8D4C0), 0.6);
  paint(c, circle_mask(c.w, c.h, 242, 50, 3), 0, 0, hex(0xD8D4C0), 0.6);
  // Three layers of forest, misty far to dark near.
  const Rgb layers[3] = {hex(0x24504C), hex(0x143A2C), hex(0x08200E)};
  const Rgb golds[3] = {hex(0x6C7C58), hex(0x9C8C40), hex(0xD8B040)};
  // The layers go from far to near, so each covers the one behind: 14, 11 and 8 tries, with feet
  // from rows 120, 138 and 156 and heights around 50, 80 and 110.
  for (int layer = 0; layer < 3; ++layer) {
    const double base = 120 + layer * 18, height = 50 + layer * 30;
    for (int k = 0; k < 14 - layer * 3; ++k) {
      const double x = rnd.unit() * 340 - 10;
      // A board in the clearing is dropped, not moved, so the near layer may hold fewer than 8.
      if (layer == 2 && x > 110 && x < 220) continue;  // a clearing for the path
      board(c, rnd, x, base + rnd.unit() * 8, height * (0.7 + 0.5 * rnd.unit()), layers[layer],
            golds[layer], 0.3 + 0.3 * layer);
    }
    fill_rect(c, 0, static_cast<int>(base + 4), 319, 186, layers[layer]);
    // Mist is laid after each of the first two layers and before the next, so the farthest trees
    // get it twice and the near ones not at all. It is thickest at the foot of the layer, 0.05,
    // and falls to 0.018 at 12 rows from it.
    for (int y = 0; y < 187; ++y)
      fill_rect(c, 0, y, 319, y, hex(0x8090C0),
                layer < 2 ? 0.05 * std::exp(-std::abs(y - base) / 12.0) : 0.0);
  }
  // The path into the wood, lit by the moon.
  polygon(c, {{150, 186}, {200, 186}, {176, 150}, {168, 128}, {163, 128}, {160, 150}},
          hex(0x7A3C18));
  polygon(c, {{160, 186}, {186, 186}, {171, 150}, {166, 130}, {164, 150}}, hex(0xE08840), 0.6);
  // A chip and a capacitor by the path.
  fill_rect(c, 206, 176, 226, 183, hex(0x14141A));
  for (int x = 208; x <= 224; x += 3) fill_rect(c, x, 184, x, 185, hex(0xC0C0C8));
  fill_rect(c, 120, 166, 127, 182, hex(0x2850A0));
  fill_rect(c, 120, 166, 127, 167, hex(0xA0A8B8));
  fill_rect(c, 125, 168, 125, 181, hex(0x80A0E0));
  // Red Riding Hood on the path: cloak, hood, face, basket.
  const double fx = 170, fy = 166;
  polygon(c, {{fx, fy - 20}, {fx + 9, fy + 4}, {fx - 9, fy + 4}}, hex(0xC8141C));
  polygon(c, {{fx, fy - 20}, {fx + 9, fy + 4}, {fx + 3, fy + 4}}, hex(0x7A0A10));
  paint(c, circle_mask(c.w, c.h, fx, fy - 19, 5), 0, 0, hex(0xD41820));
  paint(c, circle_mask(c.w, c.h, fx - 1.5, fy - 18.5, 2.4), 0, 0, hex(0xF0C8A8));
  paint(c, line_mask(c.w, c.h, fx + 7, fy - 6, fx + 12, fy - 2, 1.0), 0, 0, hex(0x8C6030));
  polygon(c, {{fx + 8, fy - 2}, {fx + 15, fy - 2}, {fx + 13, fy + 3}, {fx + 10, fy + 3}},
          hex(0xA07038));
  paint(c, blur(circle_mask(c.w, c.h, fx, fy - 8, 12), 5), 0, 0, hex(0xFF4040), 0.18);
  fill_rect(c, static_cast<int>(fx - 6), static_cast<int>(fy + 4), static_cast<int>(fx - 4),
            static_cast<int>(fy + 7), hex(0x1A1014));
  fill_rect(c, static_cast<int>(fx + 3), static_cast<int>(fy + 4), static_cast<int>(fx + 5),
            static_cast<int>(fy + 7), hex(0x1A1014));
  // Eyes in the dark among the near trees.
  for (auto [ex, ey] : {std::pair{62.0, 142.0}, {262.0, 150.0}}) {
    for (double dx : {-3.0, 3.0}) {
      paint(c, blur(circle_mask(c.w, c.h, ex + dx, ey, 1.6), 2), 0, 0, hex(0xFFD030), 0.8);
      paint(c, circle_mask(c.w, c.h, ex + dx, ey, 1.0), 0, 0, hex(0xFFF8C0));
    }
  }
  draw_text(c, *f.serif_italic, 13, 10, 22, "Keep to the path.", hex(0xE8E0FF), 0.9);
  caption(c, f, "Little Red Riding Hood: the forest of circuit boards, by Mirelle");
  return c;
}

// ---- London, in pixel art -----------------------------------------------------------------------

Canvas london(const Fonts& f) {
  Canvas c(320, 200);
  // Night sky in hard bands, as a pixel artist would set it.
  const Rgb sky[6] = {hex(0x0C0C28), hex(0x141438), hex(0x1E1C4C),
                      hex(0x2C2460), hex(0x402C6C), hex(0x5C3470)};
  for (int y = 0; y < 150; ++y) {
    // Each band is 25 rows high. In its last four rows, 21 to 24, every other pixel takes the next
    // band's colour; the sixth band has no next one and is left plain.
    const int band = std::min(5, y / 25);
    Rgb col = sky[band];
    // Checker dither between neighbouring bands.
    if (band < 5 && y % 25 >= 21)
      for (int x = 0; x < 320; ++x) c.set(x, y, ((x + y) & 1) ? sky[band + 1] : col);
    else fill_rect(c, 0, y, 319, y, col);
  }
  Random rnd(1666);
  for (int i = 0; i < 60; ++i)
    c.set(static_cast<int>(rnd.unit() * 320), static_cast<int>(rnd.unit() * 80),
          rnd.unit() < 0.3 ? hex(0xFFFFFF) : hex(0x9C9CD0));
  // The disc has radius 8. A second circle, moved 3 to the left, picks the bright part: at y = 0,
  // x = 0 gives 9 and is bright, while x = 5 gives 64, over 40, and is shaded, which leaves a
  // darker crescent on the right.
  for (int y = -8; y <= 8; ++y)
    for (int x = -8; x <= 8; ++x)
      if (x * x + y * y <= 64)
        c.set(270 + x, 30 + y, (x + 3) * (x + 3) + y * y <= 40 ? hex(0xF8F0C8) : hex(0xD8CCA0));
  const Rgb far = hex(0x2A2048), mid = hex(0x1A1430), near = hex(0x0E0A1A), window = hex(0xFFD860),
            window2 = hex(0xC89830);
  // Blocks reach down to row 150 whatever their top, so they share one waterline. Each window
  // place draws a random number even when lit is 0, so a change in a block's size alters the later
  // random choices.
  auto block = [&](int x0, int top, int x1, Rgb colour, double lit) {
    fill_rect(c, x0, top, x1, 150, colour);
    for (int y = top + 3; y < 148; y += 4)
      for (int x = x0 + 2; x < x1 - 1; x += 3)
        if (rnd.unit() < lit) c.set(x, y, rnd.unit() < 0.7 ? window : window2);
  };
  // Far skyline.
  for (int x = 0; x < 320;) {
    // Widths run from 8 to 21 and tops from row 110 to 129. A block includes column x + w, where
    // the next one starts, so no gap of sky opens between them.
    const int w = 8 + static_cast<int>(rnd.unit() * 14),
              top = 110 + static_cast<int>(rnd.unit() * 20);
    block(x, top, x + w, far, 0.0);
    x += w;
  }
  // The cathedral dome.
  block(40, 112, 92, mid, 0.15);
  // The factor 1.3 flattens the dome: 20 pixels to either side but only 15 rows high. The upper
  // left is lighter, to round it.
  for (int y = -22; y <= 0; ++y)
    for (int x = -20; x <= 20; ++x)
      if (x * x + (y * 1.3) * (y * 1.3) <= 400)
        c.set(66 + x, 100 + y, (x < -6 && y < -6) ? hex(0x30284C) : mid);
  fill_rect(c, 44, 98, 88, 112, mid);
  fill_rect(c, 64, 70, 68, 78, mid);
  fill_rect(c, 65, 64, 67, 70, mid);
  c.set(66, 62, window);
  for (int x = 46; x < 88; x += 4) fill_rect(c, x, 102, x + 1, 108, window2);
  // The clock tower and the long hall beside the river.
  block(180, 118, 300, mid, 0.25);
  for (int x = 184; x < 300; x += 12) {
    fill_rect(c, x, 110, x + 3, 118, mid);
    c.set(x + 1, 108, mid), c.set(x + 2, 108, mid), c.set(x + 1, 107, mid);
  }
  fill_rect(c, 150, 60, 168, 150, near);
  fill_rect(c, 148, 72, 170, 92, near);
  hard_polygon(c, {{148, 60}, {170, 60}, {159, 28}}, near);
  fill_rect(c, 158, 20, 160, 30, near);
  // Squared distances of 30 to 36 make the rim, less the dial: (4, 4) gives 32 and is rim, (5, 2)
  // gives 29 and is dial. The hands are drawn afterwards and show three o'clock.
  for (int y = -6; y <= 6; ++y)
    for (int x = -6; x <= 6; ++x)
      if (x * x + y * y <= 36)
        c.set(159 + x, 82 + y, x * x + y * y >= 30 ? hex(0xA07820) : hex(0xFFF0B0));
  fill_rect(c, 159, 77, 159, 82, hex(0x201810));
  fill_rect(c, 159, 82, 162, 82, hex(0x201810));
  for (int y = 96; y < 148; y += 6) c.set(153, y, window), c.set(165, y, window);
  // The bridge with its two towers.
  for (int tx : {96, 130}) {
    fill_rect(c, tx, 104, tx + 10, 150, near);
    hard_polygon(c, {{tx - 1.0, 104}, {tx + 11.0, 104}, {tx + 5.0, 94}}, near);
    for (int y = 110; y < 146; y += 8) fill_rect(c, tx + 4, y, tx + 6, y + 3, window2);
  }
  // The walkway joins the outer edges of the towers and the roadway runs past them on both sides;
  // both cross in front of the towers painted before.
  fill_rect(c, 96, 108, 140, 110, near);
  fill_rect(c, 80, 132, 150, 135, near);
  for (int x = 82; x < 150; x += 5) c.set(x, 131, window);
  // The river, with broken reflections of the lights.
  for (int y = 150; y < 187; ++y)
    fill_rect(c, 0, y, 319, y, y < 165 ? hex(0x141430) : hex(0x0C0C22));
  // Rows 151 to 185 mirror rows 149 to 132, so the 18 rows nearest the water are stretched over
  // twice the height. The skyline must be finished by now, and as the sources lie above the
  // waterline, no reflection is reflected again.
  for (int y = 151; y < 186; y += 2)
    for (int x = 0; x < 320; ++x) {
      const Rgb above = c.get(x, 150 - (y - 150) / 2 - 1);
      const double lum = above.r * 0.3 + above.g * 0.59 + above.b * 0.11;
      // The limit of 150 lets both window colours through, about 214 and 155, and keeps out the
      // dark walls. About four in ten bright pixels fail the draw, which breaks up the reflection,
      // and pixels not mirrored have a 2 percent chance of a ripple.
      if (lum > 150 && rnd.unit() < 0.6) c.set(x, y, scale(above, 0.6));
      else if (rnd.unit() < 0.02) c.set(x, y, hex(0x2C2C58));
    }
  for (int x = 268; x < 273; ++x)
    for (int y = 153; y < 186; y += 3)
      c.set(x + static_cast<int>(rnd.unit() * 3) - 1, y, hex(0xB8B090));
  caption(c, f, "The London skyline at night, in pixels, by Tamarind of #pixelbarn");
  return c;
}

}  // namespace

// No entries are fixed, so these pictures may use all 256 colours; dithering hides steps in the
// soft gradients.
Picture draw_vortex(const Fonts& f) { return quantize(vortex(f), {}, 0.5); }
Picture draw_skin(const Fonts& f) { return quantize(skin(f), {}, 0.3); }
Picture draw_redhood(const Fonts& f) { return quantize(redhood(f), {}, 0.5); }
// Dithering is off here: diffused error would scatter stray pixels over flat areas that are drawn
// pixel by pixel.
Picture draw_london(const Fonts& f) { return quantize(london(f), {}, 0.0); }

}  // namespace pictures
