// The browser screen's picture (QUIN2-4.PCX) and the sprite sheet cut from the same drawing in
// its pressed state (QUIN2MS1.PCX). Fixed rectangles, from the reader's screen layout:
// section menu x 481..639, y 0..118 in seven bands of 17 rows; music buttons (0,101)-(41,121);
// now-playing box (212,104)-(454,120); article area (0,131)-(639,460); bottom bar
// (0,469)-(639,479) with up arrow x 1..49, track x 69..569, down arrow x 591..639.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "pictures.h"

namespace pictures {
namespace {

constexpr int menu_x0 = 481;
constexpr int bar_y0 = 469, bar_y1 = 479;
constexpr int up_x1 = 49;                     // up arrow button x 0..49
// With the track and the end cap these ranges tile the 640-pixel bar: 0..49, 50..585, 586..635,
// 636..639. Moving one edge means moving its neighbour too; the end cap's columns are written out
// in draw_bar.
constexpr int down_x0 = 586, down_x1 = 635;   // down arrow button; 636..639 is the bar's end cap
constexpr int track_x0 = 50, track_x1 = 585;  // the scroll marker travels x 51..582

// One hue per menu band, taken by draw_menu as section_hues[k - 1] for k from 1 to 7.
const std::uint32_t section_hues[7] = {0xFF5A8C, 0x4CC8FF, 0xFFB43C, 0x66E07A,
                                       0xC88CFF, 0xFF7A4C, 0xE8E8F0};

// The interface palette: fixed entries for the colours the program gives a meaning, the rest
// free for the drawing. 16..64 are replaced at run time and never drawn; 0 is the logo's dark
// colour at run time and is kept for the sheet's transparent pixels.
PaletteRules interface_rules() {
  // The order below matters: the free ranges are set first, then the entries with a meaning are
  // taken out or fixed, and the last loop makes whatever is still free mappable.
  PaletteRules s;
  // Leaves 1..13 and 65..253 free; 14, 15, 254 and 255 stay out along with the run-time range.
  for (int i = 1; i <= 253; ++i) s.free[static_cast<std::size_t>(i)] = i < 14 || i >= 65;
  for (int i : {ui::quit_panel_index, ui::now_playing_index, ui::quit_button_index})
    s.free[static_cast<std::size_t>(i)] = false;
  auto fix = [&](int i, Rgb c, bool mappable) {
    s.fixed[static_cast<std::size_t>(i)] = c;
    s.mappable[static_cast<std::size_t>(i)] = mappable;
  };
  // Not mappable, so black in the drawing goes to another entry and cannot turn into a transparent
  // pixel on the sprite sheet.
  fix(0, hex(0x000000), false);
  fix(ui::pointer_grey_index, hex(0xA8B4CC), true);
  fix(ui::white_index, hex(0xFFFFFF), true);
  // Two ramps from ink (k = 0) to paper (k = 15), at 16..31 and 32..47. draw_font_face builds the
  // same ramps at the same places, so the two must change together.
  for (int k = 0; k < 16; ++k) {
    fix(16 + k, mix(ui::ink0(), ui::paper(), k / 15.0), false);
    fix(32 + k, mix(ui::ink1(), ui::paper(), k / 15.0), false);
  }
  for (int n = 48; n <= 64; ++n) {
    // A grey ramp in steps of 3 on a 0..63 scale, stretched to 0..255: entry 48 gets 56, about
    // 226.7, and entry 64 gets 8, about 32.4.
    const double g = (3 * (64 - n) + 8) * 255.0 / 63.0;
    fix(n, {g, g, g}, false);
  }
  fix(ui::quit_panel_index, ui::quit_panel(), false);
  fix(ui::now_playing_index, ui::now_playing(), true);
  fix(ui::quit_button_index, ui::quit_button(), true);
  fix(ui::mark_index, ui::mark(), true);
  fix(ui::paper_index, ui::paper(), false);
  for (int i = 0; i < 256; ++i)
    if (s.free[static_cast<std::size_t>(i)]) s.mappable[static_cast<std::size_t>(i)] = true;
  return s;
}

// Paints back to front: sky, stars, sun, floor, then the lettering. The floor's slanted lines run
// past column 480 and down to row 99, so draw_menu and draw_strips have to come afterwards to
// cover what spills over.
void draw_header(Canvas& c, const Fonts& f, const Words& w) {
  // Night sky over a receding grid floor.
  vertical_gradient(c, 0, 0, menu_x0 - 1, 60, hex(0x04051A), hex(0x1A0C40));
  vertical_gradient(c, 0, 61, menu_x0 - 1, 98, hex(0x1A0C40), hex(0x50124E));
  // The seed is fixed because the whole screen is drawn anew for the normal and pressed canvases
  // and for each of the two pictures. Different stars could lead to different palettes, and the
  // sheet's colours would no longer match the screen's.
  Random rnd(1997);
  for (int i = 0; i < 170; ++i) {
    const int x = static_cast<int>(rnd.unit() * menu_x0), y = static_cast<int>(rnd.unit() * 70);
    // The product of two random numbers favours dim stars; the four-pixel halo below needs a
    // product above about 0.73.
    const double b = 0.25 + 0.75 * rnd.unit() * rnd.unit();
    c.blend(x, y, hex(0xFFFFFF), b);
    if (b > 0.8) {
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        c.blend(x + dx, y + dy, hex(0xBFD8FF), 0.35);
    }
  }
  // Sun sinking behind the horizon, cut by dark stripes.
  const double sx = 446, sy = 74, sr = 30;
  // The centre lies on the horizon row, so just the upper half, rows 44 to 74, is drawn.
  for (int y = static_cast<int>(sy - sr); y <= 74; ++y)
    for (int x = static_cast<int>(sx - sr); x <= static_cast<int>(sx + sr); ++x) {
      const double d = std::hypot(x + 0.5 - sx, y + 0.5 - sy);
      if (d > sr + 1) continue;
      // Coverage falls from 1 to 0 across one pixel at the rim, which smooths the edge.
      const double edge = std::clamp(sr + 0.5 - d, 0.0, 1.0);
      const double t = (y - (sy - sr)) / sr;
      // Each step of 6 rows widens the dark cut by one: rows 58..59, 64..66 and 70..73 are left
      // unpainted, so the sky shows through. Row 52 is excluded and rows 53..57 fail the test, so
      // the first period has no cut.
      const bool stripe = y > 52 && ((y - 52) % 6) < (y - 52) / 6 + 1;
      if (!stripe) c.blend(x, y, mix(hex(0xFFE070), hex(0xFF3C8C), t), edge * 0.9);
    }
  // Grid floor from the horizon at y 74 down to y 98, in the glow of the sun.
  vertical_gradient(c, 0, 75, menu_x0 - 1, 98, hex(0x2A0838), hex(0x120420));
  for (int k = 0; k < 9; ++k) {
    const double z = 1.0 + k * 0.9;
    const int y = 75 + static_cast<int>(std::lround(26.0 * (1.0 - 1.0 / z)));
    fill_rect(c, 0, y, menu_x0 - 1, y, hex(0xFF40C0), 0.15 + 0.04 * k);
  }
  // The lines fan out from a spacing of 6 pixels at row 75 to 60 at row 99, which gives the floor
  // its depth.
  for (int k = -24; k <= 24; ++k) {
    const double x_far = 240 + k * 6.0, x_near = 240 + k * 60.0;
    paint(c, line_mask(c.w, c.h, x_far, 75, x_near, 99, 0.9), 0, 0, hex(0xFF40C0), 0.35);
  }
  fill_rect(c, 0, 74, menu_x0 - 1, 74, hex(0xFFA0E0), 0.8);

  // The magazine's name in chrome, outlined and glowing.
  const std::string name = upper_case(w.name);
  // Fits the name into 430 pixels but caps it at size 70. If it is 10 wide at size 1, the size is
  // 43; if it is 5 wide, 86 is cut to 70.
  const double size = std::min(70.0, 430.0 / f.sans_bold_oblique->width(1.0, name));
  const double text_w = f.sans_bold_oblique->width(size, name);
  const double x = 14, baseline = 68;
  const Mask letters = f.sans_bold_oblique->text(size, name, x, baseline, false);
  const Mask outline = dilate(letters, 2);
  // The pink glow, the black shadow moved 4 pixels right and down, and the dark outline go
  // underneath, so they must be painted before the letters.
  paint(c, blur(outline, 4), 0, 0, hex(0xFF2CB4), 0.75);
  paint(c, blur(outline, 2), 4, 4, hex(0x000000), 0.7);
  paint(c, outline, 0, 0, hex(0x0A0618));
  const double top = letters.top, height = letters.h;
  // t runs from 0 at the top of the letters to 1 at the bottom. The jump at 0.52 from blue to dark
  // brown forms the mirrored horizon that makes the letters look like chrome.
  paint_with(c, letters, 0, 0, [&](int px, int py) {
    const double t = (py + 0.5 - top) / height;
    Rgb col;
    if (t < 0.52) col = mix(hex(0xFFFFFF), hex(0x5C8CFF), std::pow(t / 0.52, 1.4));
    else col = mix(hex(0x3A1400), hex(0xFFD878), std::pow((t - 0.52) / 0.48, 0.8));
    // A diagonal glint across the letters.
    const double glint = std::exp(-std::pow((px - x - 0.62 * text_w + (py - top) * 0.7) / 5.0, 2));
    // The glint peaks where its exponent is zero: 62% along the name at the top, moving 0.7 pixels
    // left for each row down. It lightens the chrome by at most 70%.
    return mix(col, hex(0xFFFFFF), 0.7 * glint);
  });
  fill_rect(c, static_cast<int>(x), static_cast<int>(top + height * 0.52),
            static_cast<int>(x + text_w), static_cast<int>(top + height * 0.52), hex(0xFFFFFF),
            0.0);

  // "issue N" in neon script below the name, and a line about the magazine.
  const std::string issue = "issue " + w.number;
  // Aligned to the right, ending 4 pixels short of the name's right edge whatever the number's
  // width.
  const double issue_x = x + text_w - f.serif_italic->width(24, issue) - 4;
  const Mask issue_mask = f.serif_italic->text(24, issue, issue_x, 95, false);
  paint(c, blur(dilate(issue_mask, 1), 3), 0, 0, hex(0x00E0FF), 0.9);
  paint(c, dilate(issue_mask, 1), 0, 0, hex(0x002030));
  paint(c, issue_mask, 0, 0, hex(0xDFFFFF));
  draw_text(c, *f.sans, 9, 18, 92, w.tagline, hex(0xD8C8F0), 0.9);
}

// Expects at least seven entries in w.sections, as they are indexed without a check.
void draw_menu(Canvas& c, const Fonts& f, const Words& w) {
  vertical_gradient(c, menu_x0, 0, c.w - 1, 130, hex(0x101430), hex(0x0A0C1E));
  fill_rect(c, menu_x0, 0, menu_x0, 130, hex(0x000000));
  for (int k = 1; k <= 7; ++k) {
    // Bands of 17 rows without gaps: k = 1 covers rows 0..16 and k = 7 covers 102..118. The bevel
    // and badge below are placed relative to these two rows.
    const int y0 = 17 * (k - 1), y1 = 17 * k - 1;
    const Rgb hue = hex(section_hues[k - 1]);
    vertical_gradient(c, menu_x0 + 1, y0, c.w - 1, y1 - 1, hex(0x3C4C88), hex(0x161C40));
    fill_rect(c, menu_x0 + 1, y0, c.w - 1, y0, hex(0x7C8CC8));
    fill_rect(c, menu_x0 + 1, y1, c.w - 1, y1, hex(0x05060F));
    // Section colour strip and number badge at the left.
    fill_rect(c, menu_x0 + 1, y0 + 1, menu_x0 + 3, y1 - 1, hue);
    const int bx0 = menu_x0 + 7, bx1 = menu_x0 + 19;
    fill_rect(c, bx0, y0 + 2, bx1, y1 - 2, scale(hue, 0.55));
    fill_rect(c, bx0 + 1, y0 + 3, bx1 - 1, y1 - 3, hue);
    fill_rect(c, bx0 + 1, y0 + 3, bx1 - 1, y0 + 3, mix(hue, hex(0xFFFFFF), 0.6));
    const std::string number = std::to_string(k);
    // The 1 is added because the pixel bx1 reaches to bx1 + 1: columns 488..500 have their middle
    // at 494.5.
    draw_text_centred(c, *f.sans_bold, 10, (bx0 + bx1 + 1) / 2.0, y0 + 12, number, hex(0x0A0A18));
    // Section name with a dark shadow.
    draw_text(c, *f.sans_bold, 11, menu_x0 + 27, y0 + 13,
              w.sections[static_cast<std::size_t>(k - 1)], hex(0x000000), 0.8);
    draw_text(c, *f.sans_bold, 11, menu_x0 + 26, y0 + 12,
              w.sections[static_cast<std::size_t>(k - 1)], hex(0xF0F4FF));
    // A small arrow at the right end of the band.
    paint(c, polygon_mask(c.w, c.h, {{626.0, y0 + 5.0}, {632.0, y0 + 8.5}, {626.0, y0 + 12.0}}), 0,
          0, mix(hue, hex(0xFFFFFF), 0.3), 0.9);
  }
  draw_text(c, *f.sans, 8, menu_x0 + 8, 128, "click a section or press 1-7", hex(0x8C96C0));
}

// x0 and y0 are the button's top left corner, moved by a pixel for a shadow or a pressed look; the
// offsets fit a button of 14 x 21.
void draw_button_icon(Canvas& c, int kind, int x0, int y0, Rgb colour) {
  // kind 0 previous, 1 next: two small triangles and a bar; 2 volume: plus above, minus below.
  auto tri = [&](double ax, double cy, bool left) {
    const double w = 4.0, hh = 3.5;
    if (left)
      paint(c, polygon_mask(c.w, c.h, {{ax, cy}, {ax + w, cy - hh}, {ax + w, cy + hh}}), 0, 0,
            colour);
    else
      paint(c, polygon_mask(c.w, c.h, {{ax + w, cy}, {ax, cy - hh}, {ax, cy + hh}}), 0, 0, colour);
  };
  // Half of the 21 rows, so the triangles sit in the vertical middle, level with the bar on rows
  // 7..13.
  const double cy = y0 + 10.5;
  if (kind == 0) {
    fill_rect(c, x0 + 2, y0 + 7, x0 + 2, y0 + 13, colour);
    tri(x0 + 3, cy, true);
    tri(x0 + 7, cy, true);
  } else if (kind == 1) {
    tri(x0 + 3, cy, false);
    tri(x0 + 7, cy, false);
    fill_rect(c, x0 + 11, y0 + 7, x0 + 11, y0 + 13, colour);
  } else {
    fill_rect(c, x0 + 4, y0 + 5, x0 + 9, y0 + 5, colour);
    fill_rect(c, x0 + 6, y0 + 3, x0 + 7, y0 + 8, colour);
    fill_rect(c, x0 + 4, y0 + 5, x0 + 9, y0 + 6, colour);
    fill_rect(c, x0 + 4, y0 + 15, x0 + 9, y0 + 16, colour);
  }
}

// The three music buttons at (0,101), each 14 x 21; pressed draws the sunken look of all three.
void draw_buttons(Canvas& c, bool pressed) {
  const int y0 = 101, y1 = 121;
  for (int b = 0; b < 3; ++b) {
    const int x0 = 14 * b, x1 = x0 + 13;
    if (pressed) vertical_gradient(c, x0, y0, x1, y1, hex(0x1A2A50), hex(0x2E4C86));
    else vertical_gradient(c, x0, y0, x1, y1, hex(0x6E84C4), hex(0x26346C));
    // The light edge is at the top left and the dark one at the bottom right; swapping them makes
    // the button look sunken.
    const Rgb light = pressed ? hex(0x060818) : hex(0xB8C8F4);
    const Rgb dark = pressed ? hex(0x8CA0DC) : hex(0x080A1C);
    fill_rect(c, x0, y0, x1, y0, light);
    fill_rect(c, x0, y0, x0, y1, light);
    fill_rect(c, x0, y1, x1, y1, dark);
    fill_rect(c, x1, y0, x1, y1, dark);
    if (b == 2) {
      // A groove across the middle splits the volume button into an upper half for plus and a
      // lower half for minus. Its two shades swap as well when pressed.
      fill_rect(c, x0 + 2, 110, x1 - 2, 110, pressed ? hex(0x101C3C) : hex(0x1A2450));
      fill_rect(c, x0 + 2, 111, x1 - 2, 111, pressed ? hex(0x4C64A0) : hex(0x8CA0DC));
    }
    const int shift = pressed ? 1 : 0;
    // In the normal state a dark copy one pixel down and right acts as a shadow and has to go
    // under the icon. When pressed there is no shadow and the icon itself moves by that pixel.
    if (!pressed) draw_button_icon(c, b, x0 + 1, y0 + 1, hex(0x0A0C20));
    draw_button_icon(c, b, x0 + shift, y0 + shift, pressed ? hex(0x7CF4FF) : hex(0xF4F8FF));
  }
}

void draw_now_playing(Canvas& c, const Fonts& f) {
  draw_text(c, *f.sans_bold, 8, 52, 110, "NOW", hex(0x7C88B8));
  draw_text(c, *f.sans_bold, 8, 52, 119, "PLAYING", hex(0x7C88B8));
  for (int i = 0; i < 4; ++i) {  // a little level meter
    // Gives bar heights of 3, 8, 6 and 4, an uneven pattern without random numbers.
    const int h = 3 + (i * 5) % 7;
    fill_rect(c, 92 + 4 * i, 119 - h, 94 + 4 * i, 119, hex(0x4CE0FF), 0.8);
  }
  // Frame around the box; its inside is the paper colour so AND-written text shows in 130.
  fill_rect(c, 209, 101, 457, 123, hex(0x05060F));
  fill_rect(c, 210, 102, 456, 102, hex(0x202848));
  fill_rect(c, 210, 102, 210, 122, hex(0x202848));
  fill_rect(c, 211, 122, 456, 122, hex(0x8C9CD8));
  fill_rect(c, 456, 103, 456, 122, hex(0x8C9CD8));
  // Writes the paper entry itself, not just a similar colour. The frame lines drawn after it stay
  // on rows 103 and 121 and columns 211 and 455, one pixel outside, so the box remains a single
  // index.
  fix_rect(c, 212, 104, 454, 120, ui::paper_index, ui::paper());
  fill_rect(c, 211, 103, 455, 103, hex(0x9498A0));
  fill_rect(c, 211, 103, 211, 121, hex(0x9498A0));
  fill_rect(c, 455, 104, 455, 121, hex(0xFFFFFF), 0.0);
  fill_rect(c, 211, 121, 455, 121, hex(0xFFFFFF));
  fill_rect(c, 455, 103, 455, 121, hex(0xFFFFFF));
}

// Has to follow draw_menu, because the lines at rows 128 and 130 cross the full width and the
// menu's background would cover them. It has to precede the buttons and the now-playing box, which
// lie on the strip it fills.
void draw_strips(Canvas& c) {
  // Control strip under the header, and the strip between the article area and the bar.
  vertical_gradient(c, 0, 99, menu_x0 - 1, 130, hex(0x1C2244), hex(0x0C0E20));
  horizontal_gradient(c, 0, 99, menu_x0 - 1, 99, hex(0xFF40C0), hex(0x40E0FF));
  fill_rect(c, 0, 100, menu_x0 - 1, 100, hex(0x05060F));
  fill_rect(c, 0, 130, c.w - 1, 130, hex(0x05060F));
  fill_rect(c, 0, 128, c.w - 1, 128, hex(0x2A3466));
  vertical_gradient(c, 0, 461, c.w - 1, 468, hex(0x2A3466), hex(0x0C0E20));
  fill_rect(c, 0, 461, c.w - 1, 461, hex(0x05060F));
  fill_rect(c, 0, 462, c.w - 1, 462, hex(0x5464A0));
}

void draw_arrow_button(Canvas& c, int x0, int x1, bool up, bool pressed) {
  const int y0 = bar_y0, y1 = bar_y1;
  if (pressed) vertical_gradient(c, x0, y0, x1, y1, hex(0x18284C), hex(0x30508C));
  else vertical_gradient(c, x0, y0, x1, y1, hex(0x7288C8), hex(0x26346C));
  const Rgb light = pressed ? hex(0x060818) : hex(0xB8C8F4),
            dark = pressed ? hex(0x8CA0DC) : hex(0x080A1C);
  fill_rect(c, x0, y0, x1, y0, light);
  fill_rect(c, x0, y0, x0, y1, light);
  fill_rect(c, x0, y1, x1, y1, dark);
  fill_rect(c, x1, y0, x1, y1, dark);
  // Middle of the button: 25 for columns 0..49 and 611 for 586..635, with 474.5 halfway down rows
  // 469..479. Pressing moves the arrow one pixel right and down.
  const double cx = (x0 + x1 + 1) / 2.0 + (pressed ? 1 : 0), cy = 474.5 + (pressed ? 1 : 0);
  std::vector<std::pair<double, double>> tri =
      up ? std::vector<std::pair<double, double>>{{cx - 6, cy + 3},
                                                  {cx + 6, cy + 3},
                                                  {cx, cy - 3.5}}
         : std::vector<std::pair<double, double>>{
               {cx - 6, cy - 3}, {cx + 6, cy - 3}, {cx, cy + 3.5}};
  if (!pressed) paint(c, polygon_mask(c.w, c.h, tri), 1, 1, hex(0x0A0C20));
  paint(c, polygon_mask(c.w, c.h, tri), 0, 0, pressed ? hex(0x7CF4FF) : hex(0xF4F8FF));
}

void draw_bar(Canvas& c, bool pressed) {
  vertical_gradient(c, 0, bar_y0, c.w - 1, bar_y1, hex(0x1A2040), hex(0x0A0C1C));
  // The sunken track.
  fill_rect(c, track_x0, 471, track_x1, 477, hex(0x05060F));
  vertical_gradient(c, track_x0 + 1, 472, track_x1 - 1, 476, hex(0x0E1228), hex(0x1E2648));
  fill_rect(c, track_x0, 478, track_x1, 478, hex(0x3C4A80));
  // Marks every 24 pixels from x 62 to 566, clear of both ends of the track.
  for (int x = track_x0 + 12; x < track_x1 - 8; x += 24)
    fill_rect(c, x, 474, x, 474, hex(0x3C4A80));
  draw_arrow_button(c, 0, up_x1, true, pressed);
  draw_arrow_button(c, down_x0, down_x1, false, pressed);
  // End cap.
  vertical_gradient(c, 636, bar_y0, 639, bar_y1, hex(0x5464A0), hex(0x1A2040));
}

// The pressed flag changes just the music buttons and the bar's arrows; the rest is drawn the same
// way in both states. The article area starts below the strip line at row 130 and stops above the
// one at 461, so it needs no clipping.
Canvas interface_canvas(const Fonts& f, const Words& w, bool pressed) {
  Canvas c(640, 480, hex(0x0C0E20));
  draw_header(c, f, w);
  draw_menu(c, f, w);
  draw_strips(c);
  draw_buttons(c, pressed);
  draw_now_playing(c, f);
  fix_rect(c, 0, 131, 639, 460, ui::paper_index, ui::paper());
  draw_bar(c, pressed);
  return c;
}

// The scroll marker, 24 x 11, drawn over the track; alpha below 0.4 is transparent.
Canvas thumb_canvas(Mask& shape) {
  // This dark blue shows through where the rim is only partly covered, so the edge fades towards a
  // shade close to the track's.
  Canvas c(24, 11, hex(0x141A36));
  shape = Mask(24, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 24; ++x) {
      // Rounded rectangle of radius 5 over the whole sprite.
      const double px = x + 0.5, py = y + 0.5;
      // Distance from an inner rectangle reaching 7 by 0.5 pixels from the centre; adding the
      // radius of 5 gives the full 12 by 5.5. At the left end of the middle row qx is 4.5 and qy
      // is 0, so coverage is 1; in the corner pixel both are 4.5, the distance is 6.36 and
      // coverage is 0.
      const double qx = std::max(std::abs(px - 12) - 7.0, 0.0),
                   qy = std::max(std::abs(py - 5.5) - 0.5, 0.0);
      shape.a[static_cast<std::size_t>(y * 24 + x)] =
          std::clamp(5.0 + 0.5 - std::hypot(qx, qy), 0.0, 1.0);
    }
  paint_with(c, shape, 0, 0,
             [](int, int py) { return mix(hex(0xFFF0B0), hex(0xE07818), py / 10.0); });
  fill_rect(c, 6, 1, 17, 1, hex(0xFFFFFF), 0.7);
  for (int x : {9, 12, 15}) {
    fill_rect(c, x - 1, 3, x - 1, 7, hex(0x703000), 0.8);
    fill_rect(c, x, 3, x, 7, hex(0xFFF8E0), 0.7);
  }
  return c;
}

// Pointer images, 16 x 24: '.' transparent (0), '#' outline (255, shown black), 'w' white,
// 'g' grey shading.
const char* const arrow_rows[24] = {
    "................", "................", "................", ".#..............",
    ".##.............", ".#w#............", ".#ww#...........", ".#wwg#..........",
    ".#wwwg#.........", ".#wwwwg#........", ".#wwwwwg#.......", ".#wwwwwwg#......",
    ".#wwwwwwwg#.....", ".#wwwwwwwwg#....", ".#wwwwww#####...", ".#www#wwg#......",
    ".#ww#.#wwg#.....", ".#w#..#wwg#.....", ".##....#wwg#....", ".#.....#wwg#....",
    "........#wg#....", "........####....", "................", "................"};
// All 24 rows must be given: a missing one would be a null pointer, which put_pointer turns into a
// string before it checks the width.
const char* const hand_rows[24] = {
    "...##...........", "..#ww#..........", "..#wg#..........", "..#wg#..........",
    "..#wg#..........", "..#wg###........", "..#wg#wg###.....", "..#wg#wg#wg##...",
    "###wg#wg#wg#g#..", "#wg#wwwwwwww#g#.", "#wwg#wwwwwwwwww#", ".#wwgwwwwwwwwwg#",
    "..#wwwwwwwwwwwg#", "..#wwwwwwwwwwwg#", "...#wwwwwwwwwg#.", "...#wwwwwwwwwg#.",
    "....#wwwwwwwg#..", "....#wwwwwwwg#..", "....##########..", "................",
    "................", "................", "................", "................"};

// Fills rows 77..100 of the sheet and 16 columns from left, transparent pixels included. Any
// character besides '#', 'w' and 'g' counts as transparent.
void put_pointer(Picture& sheet, int left, const char* const rows[24]) {
  for (int y = 0; y < 24; ++y) {
    const std::string row = rows[y];
    if (row.size() != 16) throw std::logic_error("pointer row not 16 wide");
    for (int x = 0; x < 16; ++x) {
      const char ch = row[static_cast<std::size_t>(x)];
      const int index = ch == '#'   ? 255
                        : ch == 'w' ? ui::white_index
                        : ch == 'g' ? ui::pointer_grey_index
                                    : 0;
      sheet.pixels[static_cast<std::size_t>((77 + y) * sheet.w + left + x)] =
          static_cast<std::uint8_t>(index);
    }
  }
}

// Copies palette indices, not colours, so both pictures must share one palette. Nothing is
// clipped: both rectangles have to lie inside their pictures.
void copy_block(const Picture& from, int fx0, int fy0, int w, int h, Picture& to, int tx0,
                int ty0) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      to.pixels[static_cast<std::size_t>((ty0 + y) * to.w + tx0 + x)] =
          from.pixels[static_cast<std::size_t>((fy0 + y) * from.w + fx0 + x)];
}

// The three canvases, the marker's coverage and the one palette chosen for all of them.
struct Drawn {
  Canvas normal, pressed, thumb;
  Mask thumb_shape;
  std::array<std::uint8_t, 768> palette;
};

Drawn draw_all(const Fonts& f, const Words& w) {
  Mask shape;
  // thumb_canvas fills shape while this initialiser runs, which is why the mask and the palette
  // start empty and are set in the lines after it.
  Drawn d{interface_canvas(f, w, false), interface_canvas(f, w, true), thumb_canvas(shape), {}, {}};
  d.thumb_shape = shape;
  // The palette is built from all three canvases, also when the caller needs only one. Screen and
  // sheet get the same colours this way, so sprites can be drawn over the screen by index.
  d.palette = build_palette({&d.normal, &d.pressed, &d.thumb}, interface_rules());
  return d;
}

}  // namespace

Picture draw_interface(const Fonts& f, const Words& w) {
  const Drawn d = draw_all(f, w);
  return map_to_palette(d.normal, d.palette, interface_rules(), 0.0);
}

Picture draw_sprite_sheet(const Fonts& f, const Words& w) {
  const Drawn d = draw_all(f, w);
  const PaletteRules rules = interface_rules();
  // The whole pressed screen is mapped first and the sprites are cut from it by the same
  // coordinates they have on screen.
  const Picture pressed = map_to_palette(d.pressed, d.palette, rules, 0.0);
  const Picture thumb = map_to_palette(d.thumb, d.palette, rules, 0.0);
  Picture sheet;
  sheet.w = 128;
  sheet.h = 104;
  sheet.palette = d.palette;
  // Starts out fully transparent; whatever is not copied below stays 0.
  sheet.pixels.assign(static_cast<std::size_t>(sheet.w * sheet.h), 0);

  // Scroll marker at (5,5)-(28,15), transparent outside its rounded shape.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 24; ++x)
      if (d.thumb_shape.at(x, y) >= 0.4)
        sheet.pixels[static_cast<std::size_t>((5 + y) * sheet.w + 5 + x)] =
            thumb.pixels[static_cast<std::size_t>(y * 24 + x)];
  // Pressed arrows: the up arrow's sprite goes to (0,469), the down arrow's to (580,469); the
  // columns outside the buttons stay transparent.
  copy_block(pressed, 0, bar_y0, up_x1 + 1, 11, sheet, 64, 48);
  // The sprite starts at screen column 580 but the button at 586, so the copy begins 6 columns in,
  // at 70, and sheet columns 64..69 remain transparent.
  copy_block(pressed, down_x0, bar_y0, down_x1 - down_x0 + 1, 11, sheet, 64 + (down_x0 - 580), 61);
  // Pressed music buttons, opaque: previous, next, volume.
  copy_block(pressed, 0, 101, 14, 21, sheet, 64, 25);
  copy_block(pressed, 14, 101, 14, 21, sheet, 78, 25);
  copy_block(pressed, 28, 101, 14, 21, sheet, 92, 25);
  put_pointer(sheet, 8, arrow_rows);
  put_pointer(sheet, 32, hand_rows);
  return sheet;
}

// The fixed faces are set here too: they share the interface's paper colour.
Picture draw_font_face(const Fonts& f, int face) {
  // Start of this face's ramp, the same 16 or 32 as in interface_rules.
  const int first = face == 0 ? 16 : 32;
  const Rgb ink = face == 0 ? ui::ink0() : ui::ink1();
  Picture p;
  // Room for 96 cells in rows of 29: the last column ends at 317 and the fourth row at 67.
  p.w = 324;
  p.h = 72;
  p.pixels.assign(static_cast<std::size_t>(p.w * p.h), ui::paper_index);
  // With no canvases to draw colours from, the palette comes from the rules alone; the face's own
  // ramp is then written over it with dac_exact.
  const std::array<std::uint8_t, 768> base = build_palette({}, interface_rules());
  p.palette = base;
  for (int k = 0; k < 16; ++k) {
    const Rgb c = mix(ink, ui::paper(), k / 15.0);
    const auto at = static_cast<std::size_t>(3 * (first + k));
    p.palette[at] = dac_exact(c.r), p.palette[at + 1] = dac_exact(c.g),
    p.palette[at + 2] = dac_exact(c.b);
  }
  const Font& font = face == 0 ? *f.mono : *f.mono_bold;
  for (int i = 0; i < 96; ++i) {
    // Cells are 8 x 15 on a grid of 11 x 17 with a margin of 2. 'A' is code 65, so i = 33: column
    // 4 of the second row, left 46 and top 19.
    const int left = 11 * (i % 29) + 2, top = 17 * (i / 29) + 2;
    std::vector<std::uint8_t> cell =
        font.glyph_cell(13.0, static_cast<char32_t>(32 + i), 8, 15, 0, 11);
    if (face == 1)  // the link face is underlined along the cell's bottom row
      for (int x = 0; x < 8; ++x) cell[static_cast<std::size_t>(14 * 8 + x)] = 255;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 8; ++x) {
        const int cover = cell[static_cast<std::size_t>(y * 8 + x)];
        // Very faint pixels keep the paper index set at the start.
        if (cover < 12) continue;
        // More coverage means a level nearer the ink: 255 gives 0, 128 gives 7, and 12, the lowest
        // to get here, gives 14. Level 15 would be the paper colour, and the clamp keeps it out
        // even if the threshold is lowered.
        const long level = std::clamp(std::lround((255 - cover) / 255.0 * 15.0), 0L, 14L);
        p.pixels[static_cast<std::size_t>((top + y) * p.w + left + x)] =
            static_cast<std::uint8_t>(first + level);
      }
  }
  return p;
}

}  // namespace pictures
