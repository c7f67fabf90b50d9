// The clip window, the put modes and the drawing operations: points, boxes, ellipses, the kit's
// text font and scrolling.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

// Draws on a 640x480 screen and judges the calls by the pixel array. Each test makes a
// MachineFixture and calls enter_640, which also resets the clip window; text further needs
// install_kit_font. Results are checked pixel by pixel or through changed_places, which compares
// the screen with a copy taken before drawing. It sees only pixels whose value changed, so tests
// that count places use colours that differ from what was there.
void enter_640() {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::reset_clip_window();
}

// The row length comes from the display, and the reference lets tests set pixels as well. Nothing
// checks the range, so the place must be on the screen.
std::uint8_t& pixel(int x, int y) {
  machine::Display& d = machine::display();
  return d.pixels[static_cast<std::size_t>(y * d.width + x)];
}

// Every pixel a function of its place, so that a misplaced or moved byte shows.
void fill_pattern() {
  // A shift by one column changes a value by 7 and by one row by 13, modulo 251: (3, 131) holds
  // 1724 % 251 = 218 and (3, 136) holds 32.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixel(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13) % 251);
}

// The places whose pixel differs between two screens.
std::vector<std::pair<int, int>> changed_places(const std::vector<std::uint8_t>& before) {
  std::vector<std::pair<int, int>> places;
  // The snapshot must come from the same 640x480 screen, since it is indexed with that fixed row
  // length.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (pixel(x, y) != before[static_cast<std::size_t>(y * 640 + x)]) places.emplace_back(x, y);
  return places;
}

TEST(SvgaDraw, SetClipAcceptsOnlyWindowsOnTheScreenAndCutsTheBottom) {
  struct Case {
    int x1, y1, x2, y2;
    std::int16_t result;
    int stored_y2;
  };
  // The edges are not treated alike: y2 = 700 is cut to 479, while x2 = 640 is refused. The window
  // 500..600 is accepted although the cut leaves its bottom, 479, above its top, which makes it
  // empty.
  const Case cases[] = {
      {0, 0, 639, 479, 1, 479},   {10, 20, 10, 20, 1, 20}, {5, 5, 100, 700, 1, 479},
      {5, 500, 100, 600, 1, 479}, {-1, 0, 10, 10, 0, 0},   {0, -1, 10, 10, 0, 0},
      {11, 0, 10, 10, 0, 0},      {0, 11, 10, 10, 0, 0},   {0, 0, 640, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    testing_support::MachineFixture fixture;
    enter_640();
    // Set directly to values no case asks for, so that a refused call can be seen to have left
    // them.
    machine::clip_window() = {1, 2, 3, 4};
    EXPECT_EQ(svga_set_clip(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                            static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2)),
              c.result);
    const machine::ClipWindow w = machine::clip_window();
    if (c.result == 1) {
      EXPECT_EQ(w.x1, c.x1);
      EXPECT_EQ(w.y1, c.y1);
      EXPECT_EQ(w.x2, c.x2);
      EXPECT_EQ(w.y2, c.stored_y2);
    } else {
      EXPECT_EQ(w.x1, 1);
      EXPECT_EQ(w.y1, 2);
      EXPECT_EQ(w.x2, 3);
      EXPECT_EQ(w.y2, 4) << "a refused window leaves the old one";
    }
  }
}

TEST(SvgaDraw, WindowBelowTheScreenDrawsAndReadsNothing) {
  testing_support::MachineFixture fixture;
  enter_640();
  // The bottom is cut to 479, so the window is the single row 479 and the full-screen box below
  // may colour only that row.
  ASSERT_EQ(svga_set_clip(0, 479, 639, 1000), 1);
  svga_fill_box(1, 9, 0, 0, 639, 479);
  EXPECT_EQ(pixel(5, 479), 9);
  EXPECT_EQ(pixel(5, 478), 0);
  // Accepted, but empty after the cut. Row 479 now holds 9 and the rest 0, so a stray pixel in
  // colour 7 would show.
  ASSERT_EQ(svga_set_clip(0, 600, 639, 1000), 1);
  const std::vector<std::uint8_t> before = machine::display().pixels;
  svga_fill_box(1, 7, 0, 0, 639, 1000);
  // Reaches from row 429 to 529, so much of it would be on the screen if the window did not hold
  // it back.
  svga_fill_ellipse(1, 7, 320, 479, 50, 50);
  svga_draw_point(1, 7, 10, 479);
  std::vector<std::int16_t> block(8, 0);
  // Lies inside the window as it was asked for, but below its stored bottom, so the get is
  // refused.
  EXPECT_EQ(svga_block_get(0, 600, 1, 601, block.data()), 0);
  EXPECT_EQ(machine::display().pixels, before);
}

TEST(SvgaDraw, PutModesCombineWithTheScreen) {
  struct Case {
    int mode;
    std::uint8_t expected;  // screen 0b1100 with colour 0b1010
  };
  // Mode 0 keeps the screen, 1 copies the colour, 2 is XOR and 3 is OR. The other values tried,
  // -1, 4 and 5, all act as AND: 1100 & 1010 = 1000.
  const Case cases[] = {{0, 0b1100}, {1, 0b1010}, {2, 0b0110}, {3, 0b1110},
                        {4, 0b1000}, {5, 0b1000}, {-1, 0b1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    testing_support::MachineFixture fixture;
    enter_640();
    pixel(30, 40) = 0b1100;
    svga_draw_point(static_cast<std::int16_t>(c.mode), 0b1010, 30, 40);
    EXPECT_EQ(pixel(30, 40), c.expected);
  }
}

TEST(SvgaDraw, PointsAreClippedAndReadEverywhereOnTheScreen) {
  testing_support::MachineFixture fixture;
  enter_640();
  ASSERT_EQ(svga_set_clip(10, 10, 20, 20), 1);
  // The first two points lie one pixel outside the left and right edges. The last, (10, 20), is a
  // corner of the window, which still belongs to it.
  svga_draw_point(1, 5, 9, 15);
  svga_draw_point(1, 5, 21, 15);
  svga_draw_point(1, 5, -1, -1);
  svga_draw_point(1, 5, 10, 20);
  EXPECT_EQ(pixel(9, 15), 0);
  EXPECT_EQ(pixel(21, 15), 0);
  EXPECT_EQ(pixel(10, 20), 5);
  pixel(639, 479) = 33;
  EXPECT_EQ(svga_get_point(639, 479), 33) << "no clip check on reads";
  // Off the screen a read gives 0, also at the ends of the 16-bit range.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {-32768, 32767}})
    EXPECT_EQ(svga_get_point(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)), 0);
}

TEST(SvgaDraw, BoxOutlineTouchesEveryPixelOnceInAnyCornerOrder) {
  struct Case {
    int x1, y1, x2, y2;
    std::size_t pixels;
  };
  // The box 10..14 by 10..13 is 5 x 4 pixels, so its outline has 2 * 5 + 2 * 2 = 14. Boxes one
  // pixel high or wide shrink to a line of 5 or 4, and equal corners to a point.
  const Case cases[] = {{10, 10, 14, 13, 14}, {14, 13, 10, 10, 14}, {10, 13, 14, 10, 14},
                        {10, 10, 14, 10, 5},  {10, 10, 10, 13, 4},  {10, 10, 10, 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    testing_support::MachineFixture fixture;
    enter_640();
    const std::vector<std::uint8_t> before = machine::display().pixels;
    // With XOR a pixel drawn twice returns to its old value and drops out of the changed places,
    // so the count also proves that corners are not drawn twice.
    svga_draw_box(2, 0xFF, static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                  static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
    const auto places = changed_places(before);
    EXPECT_EQ(places.size(), c.pixels);
    for (auto [x, y] : places) {
      EXPECT_EQ(pixel(x, y), 0xFF) << "XORed once at " << x << "," << y;
      EXPECT_TRUE(x == 10 || x == 14 || y == 10 || y == 13);
    }
  }
}

TEST(SvgaDraw, FillBoxIsClippedInAnyCornerOrder) {
  testing_support::MachineFixture fixture;
  enter_640();
  ASSERT_EQ(svga_set_clip(100, 100, 199, 149), 1);
  const std::vector<std::uint8_t> before = machine::display().pixels;
  svga_fill_box(1, 4, 250, 120, 150, 80);
  const auto places = changed_places(before);
  // Put in order, the box is 150..250 by 80..120. The window leaves 150..199 and 100..120, which
  // is 50 columns by 21 rows.
  EXPECT_EQ(places.size(), 50u * 21u);
  for (auto [x, y] : places) {
    EXPECT_TRUE(x >= 150 && x <= 199 && y >= 100 && y <= 120) << x << "," << y;
  }
}

TEST(SvgaDraw, EllipseRowsFollowTheRoundedHalfWidth) {
  struct Case {
    int rx, ry;
    std::vector<int> half_widths;  // rows cy - ry .. cy + ry
  };
  // rx = 3, ry = 2: round(3 * sqrt(0.75)) = round(2.598) = 3 at dy = +-1, 0 at dy = +-2.
  // rx = 4, ry = 4: round(4 * sqrt(1 - 9/16)) = round(2.646) = 3, round(4 * sqrt(0.75)) = 3,
  // round(4 * sqrt(15/16)) = round(3.873) = 4.
  const Case cases[] = {{3, 2, {0, 3, 3, 3, 0}},
                        {4, 4, {0, 3, 3, 4, 4, 4, 3, 3, 0}},
                        {-3, -2, {0, 3, 3, 3, 0}},
                        {0, 0, {0}},
                        {5, 0, {5}},
                        {0, 3, {0, 0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rx " << c.rx << " ry " << c.ry);
    testing_support::MachineFixture fixture;
    enter_640();
    const int cx = 100, cy = 50;
    svga_fill_ellipse(1, 6, cx, cy, static_cast<std::int16_t>(c.rx),
                      static_cast<std::int16_t>(c.ry));
    const int ry = std::abs(c.ry);
    // Goes one row past the top and bottom, so that an ellipse drawn too tall shows as well.
    for (int y = cy - ry - 1; y <= cy + ry + 1; ++y) {
      for (int x = cx - 10; x <= cx + 10; ++x) {
        const int row = y - (cy - ry);
        // The row test must come first: row runs from -1 to 2 * ry + 1, and && keeps the two outer
        // values from indexing half_widths.
        const bool inside = row >= 0 && row <= 2 * ry &&
                            std::abs(x - cx) <= c.half_widths[static_cast<std::size_t>(row)];
        EXPECT_EQ(pixel(x, y), inside ? 6 : 0) << x << "," << y;
      }
    }
  }
}

TEST(SvgaDraw, EllipseIsClippedToTheWindow) {
  testing_support::MachineFixture fixture;
  enter_640();
  ASSERT_EQ(svga_set_clip(0, 0, 639, 100), 1);
  // Cut on two sides: the ellipse spans columns -25..35 and rows 65..125, of which 0..35 and
  // 65..100 remain. With XOR on an empty screen, a pixel drawn twice would be back at 0.
  svga_fill_ellipse(2, 1, 5, 95, 30, 30);
  for (int x = 0; x <= 35; ++x) EXPECT_EQ(pixel(x, 95), 1) << x;
  EXPECT_EQ(pixel(36, 95), 0);
  EXPECT_EQ(pixel(5, 101), 0);
  EXPECT_EQ(pixel(5, 100), 1);
}

// The 8x14 cell of a character drawn with mode 1, foreground 1 and background 0 at (x, y).
std::vector<std::uint8_t> cell_at(int x, int y) {
  // Gives 14 * 8 = 112 values row by row. With the colours named above, each is 1 for ink and 0
  // for background, so cells can be compared and summed.
  std::vector<std::uint8_t> cell;
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 8; ++c) cell.push_back(pixel(x + c, y + r));
  return cell;
}

TEST(SvgaDraw, TextNeedsTheFontAndDrawsWholeCells) {
  testing_support::MachineFixture fixture;
  enter_640();
  fill_pattern();
  const std::vector<std::uint8_t> before = machine::display().pixels;
  // Without the font the call returns 0 and must not draw even the background.
  EXPECT_EQ(svga_draw_text(1, 15, 3, "Ab", 100, 200), 0);
  EXPECT_EQ(machine::display().pixels, before);

  machine::install_kit_font();
  EXPECT_EQ(svga_draw_text(1, 15, 3, "Ab", 100, 200), 1);
  // Two characters of 8 x 14 pixels cover 100..115 by 200..213; nothing outside may change.
  for (auto [x, y] : changed_places(before)) {
    EXPECT_TRUE(x >= 100 && x < 116 && y >= 200 && y < 214) << x << "," << y;
  }
  int ink = 0;
  for (int y = 200; y < 214; ++y)
    for (int x = 100; x < 116; ++x) {
      EXPECT_TRUE(pixel(x, y) == 15 || pixel(x, y) == 3);
      // The comparison counts as 1 or 0, so this adds up the ink pixels.
      ink += pixel(x, y) == 15;
    }
  EXPECT_GT(ink, 20);
  // An empty text is a success, not a failure.
  EXPECT_EQ(svga_draw_text(1, 15, 3, "", 100, 200), 1);
}

TEST(SvgaDraw, TextThroughAndWithBackground255KeepsTheScreenUnderClearBits) {
  testing_support::MachineFixture fixture;
  enter_640();
  machine::install_kit_font();
  // Drawn first as plain ink 1 on 0, so that the reference tells for each pixel of the nine
  // characters whether the font has a bit there.
  svga_draw_text(1, 1, 0, "Loading..", 0, 0);
  std::vector<std::uint8_t> reference;
  for (int i = 0; i < 9; ++i) {
    const auto cell = cell_at(8 * i, 0);
    reference.insert(reference.end(), cell.begin(), cell.end());
  }
  svga_fill_box(1, 0x5A, 0, 20, 639, 40);
  // Mode 4 is AND. Set bits give 0x5A & 130 = 2, while clear bits give 0x5A & 255 = 0x5A, so the
  // screen shows through around the letters.
  svga_draw_text(4, 130, 255, "Loading..", 0, 20);
  for (int i = 0; i < 9; ++i) {
    const auto cell = cell_at(8 * i, 20);
    // The reference holds 112 values per character one after another, so pixel 5 of character 2 is
    // at 2 * 112 + 5 = 229.
    for (std::size_t k = 0; k < cell.size(); ++k)
      EXPECT_EQ(cell[k], reference[14 * 8 * static_cast<std::size_t>(i) + k] ? (0x5A & 130) : 0x5A);
  }
}

TEST(SvgaDraw, FontGivesEveryPrintableCharacterItsOwnInkedGlyph) {
  testing_support::MachineFixture fixture;
  enter_640();
  machine::install_kit_font();
  std::set<std::vector<std::uint8_t>> glyphs;
  for (int code = 33; code <= 126; ++code) {
    SCOPED_TRACE(code);
    const std::string text(1, static_cast<char>(code));
    // Mode 1 writes the background too, so each character fully replaces the one before it and no
    // clearing is needed.
    svga_draw_text(1, 1, 0, text, 0, 0);
    const auto cell = cell_at(0, 0);
    int ink = 0;
    for (std::uint8_t v : cell) ink += v;
    EXPECT_GT(ink, 0);
    glyphs.insert(cell);
  }
  // Codes 33..126 are 94 characters, and a set keeps equal cells once, so two characters with the
  // same glyph would lower the count.
  EXPECT_EQ(glyphs.size(), 94u);
  svga_draw_text(1, 1, 0, " ", 0, 0);
  EXPECT_EQ(cell_at(0, 0), std::vector<std::uint8_t>(14 * 8, 0));
}

TEST(SvgaDraw, TextIsClippedAndALongTextEndsAtTheWindow) {
  testing_support::MachineFixture fixture;
  enter_640();
  machine::install_kit_font();
  ASSERT_EQ(svga_set_clip(20, 10, 59, 19), 1);
  const std::vector<std::uint8_t> before = machine::display().pixels;
  // The cells cover rows 8..21, which takes in the whole window height of 10..19. The text is
  // 800000 pixels wide, so the drawing position leaves the 16-bit range long before the text is
  // used up.
  EXPECT_EQ(svga_draw_text(1, 1, 2, std::string(100000, 'W'), -32000, 8), 1);
  const auto places = changed_places(before);
  // Ink 1 and background 2 both differ from the empty screen, so each covered pixel counts as
  // changed: 40 columns by 10 rows.
  EXPECT_EQ(places.size(), 40u * 10u) << "every pixel of the window is ink or background";
  for (auto [x, y] : places) EXPECT_TRUE(x >= 20 && x <= 59 && y >= 10 && y <= 19);
}

TEST(SvgaDraw, ScrollDoesNothingOutsideItsConditions) {
  struct Case {
    int x1, y1, x2, y2, rows;
  };
  // Refused are row counts of 0 or less, corners that are equal or reversed in either direction,
  // and rectangles that leave the screen. A rectangle one pixel wide or high is therefore refused
  // too.
  const Case cases[] = {{0, 131, 639, 460, 0}, {0, 131, 639, 460, -5}, {10, 131, 10, 460, 5},
                        {11, 131, 10, 460, 5}, {0, 131, 640, 460, 5},  {-1, 131, 639, 460, 5},
                        {0, 200, 639, 200, 5}, {0, 201, 639, 200, 5},  {0, -1, 639, 460, 5},
                        {0, 131, 639, 480, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " rows " << c.rows);
    testing_support::MachineFixture fixture;
    enter_640();
    fill_pattern();
    const std::vector<std::uint8_t> before = machine::display().pixels;
    const auto x1 = static_cast<std::int16_t>(c.x1), y1 = static_cast<std::int16_t>(c.y1);
    const auto x2 = static_cast<std::int16_t>(c.x2), y2 = static_cast<std::int16_t>(c.y2);
    const auto rows = static_cast<std::int16_t>(c.rows);
    // Both directions may share one screen, because neither may change anything.
    EXPECT_EQ(svga_scroll_up(x1, y1, x2, y2, rows, 9), 0);
    EXPECT_EQ(svga_scroll_down(x1, y1, x2, y2, rows, 9), 0);
    EXPECT_EQ(machine::display().pixels, before);
  }
}

TEST(SvgaDraw, ScrollMovesTheRectangleAndFillsTheRowsLeftFree) {
  struct Case {
    bool up;
    int rows;
  };
  // Of the 330 rows, a scroll by 329 keeps just one and a scroll by 330 keeps none. The larger
  // counts must also only fill: 460 + 32767 = 33227 no longer fits in 16 bits.
  const Case cases[] = {{true, 5},   {false, 5},   {true, 329},   {false, 329},
                        {true, 330}, {false, 330}, {true, 32767}, {false, 1000}};
  const int x1 = 3, y1 = 131, x2 = 636, y2 = 460;  // 330 rows high
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.up ? "up " : "down ") << c.rows);
    testing_support::MachineFixture fixture;
    enter_640();
    fill_pattern();
    // The scroll is not bound by the clip window.
    ASSERT_EQ(svga_set_clip(0, 0, 10, 10), 1);
    const std::vector<std::uint8_t> before = machine::display().pixels;
    auto old = [&](int x, int y) { return before[static_cast<std::size_t>(y * 640 + x)]; };
    const auto rows = static_cast<std::int16_t>(c.rows);
    EXPECT_EQ(c.up ? svga_scroll_up(x1, y1, x2, y2, rows, 250)
                   : svga_scroll_down(x1, y1, x2, y2, rows, 250),
              1);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        int expected = old(x, y);
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
          // The row the content comes from. Scrolling up by 5, row 131 takes row 136 and row 455
          // takes row 460; row 456 would need 461, outside the rectangle, so it gets the fill
          // colour 250.
          const int source = c.up ? y + c.rows : y - c.rows;
          expected = source >= y1 && source <= y2 ? old(x, source) : 250;
        }
        if (pixel(x, y) != expected) {
          // Stops at the first wrong pixel, since one mistake could otherwise report thousands.
          // The unary plus prints the byte as a number instead of a character.
          ADD_FAILURE() << "at " << x << "," << y << ": " << +pixel(x, y) << " not " << expected;
          return;
        }
      }
    }
  }
}

}  // namespace
