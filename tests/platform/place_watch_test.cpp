// Where the reader is, as the web host sees it: the view by the screen's mode and the browser
// screen's fixed pixels (the pointer hiding part of them), and the place reached by the working
// files made, the lists shown and the input that chose their section.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "browser/screen_layout.h"
#include "platform/hosts/observers/place_watch.h"
#include "platform/png_read.h"

namespace {

using machine::Display;
using machine::GivenInput;
using machine::PlaceWatch;
using machine::ReaderView;

// Baseline that the cases draw over: every pixel is colour 7 except the article area, which gets
// article_background. Left as it is, with mouse handling off, it must be seen as graphics.
Display browser_screen() {
  Display d;
  d.mode = machine::VideoMode::vga640x480;
  d.width = 640;
  d.height = 480;
  d.pixels.assign(640 * 480, 7);
  for (int y = article_area_top; y <= article_area_bottom; ++y)
    for (int x = article_area_left; x <= article_area_right; ++x)
      d.pixels[static_cast<std::size_t>(y * 640 + x)] = article_background;
  return d;
}

// Both corners are included, so (10, 300) to (200, 325) paints 191 by 26 pixels. The row stride is
// fixed at 640 and nothing is clipped, so the rectangle must lie inside a 640x480 display.
void fill(Display& d, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) d.pixels[static_cast<std::size_t>(y * 640 + x)] = colour;
}

// The quit dialog as it draws itself: its frame, then its panel.
void draw_question(Display& d) {
  // The whole rectangle goes down in the frame colour first; the panel, inset by one pixel on each
  // side, then leaves a one-pixel border. In the other order the frame would cover the panel.
  fill(d, quit_dialog_left, quit_dialog_top, quit_dialog_right, quit_dialog_bottom,
       quit_frame_colour);
  fill(d, quit_dialog_left + 1, quit_dialog_top + 1, quit_dialog_right - 1, quit_dialog_bottom - 1,
       quit_panel_colour);
}

// The pointer's 16x24 pixels (colours 0, 14 and 15) with its top-left corner at (x, y).
void draw_pointer(Display& d, int x, int y) {
  // All 384 pixels are overwritten, so nothing beneath shows through. Row 0 begins 0, 15, 14, 0:
  // every third pixel is 0, the rest are 14 in even columns and 15 in odd ones.
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 16; ++col)
      d.pixels[static_cast<std::size_t>((y + row) * 640 + x + col)] =
          static_cast<std::uint8_t>((row + col) % 3 == 0 ? 0 : 14 + col % 2);
}

TEST(ReaderView, IsTheModeAndTheBrowserScreensFixedPixels) {
  struct Case {
    const char* what;
    std::function<void(Display&)> draw;
    bool mouse_handling;
    ReaderView view;
  };
  const Case cases[] = {
      {"the text screen", [](Display& d) { d = Display{}; }, false, ReaderView::text_screen},
      {"the intro", [](Display&) {}, false, ReaderView::graphics},
      {"a picture",
       [](Display& d) {
         // Only the mode and size change; the pixels still hold the article screen, so the mode
         // has to decide the view here.
         d.mode = machine::VideoMode::vga320x200;
         d.width = 320;
         d.height = 200;
       },
       true, ReaderView::picture},
      {"an article", [](Display& d) { fill(d, 5, 145, 300, 159, 20); }, true, ReaderView::article},
      {"an article with the pointer on the frame's corner",
       [](Display& d) { draw_pointer(d, quit_dialog_left, quit_dialog_top); }, true,
       ReaderView::article},
      {"a list: the marked row", [](Display& d) { fill(d, 10, 300, 200, 325, list_mark_colour); },
       true, ReaderView::list},
      {"a list, the pointer over most of its mark",
       [](Display& d) {
         fill(d, 10, 300, 200, 325, list_mark_colour);
         // The pointer covers columns 15 to 30 and rows 301 to 324, so the mark still shows in
         // columns 10 to 14, from column 31 on, and in rows 300 and 325.
         draw_pointer(d, 15, 301);
       },
       true, ReaderView::list},
      {"the quit question", [](Display& d) { draw_question(d); }, true, ReaderView::question},
      {"the quit question over a list",
       [](Display& d) {
         fill(d, 10, 300, 200, 325, list_mark_colour);
         // Drawn after the mark, as the question must win over a list that is also on the screen.
         draw_question(d);
       },
       true, ReaderView::question},
      {"the quit question, the pointer on a corner",
       [](Display& d) {
         draw_question(d);
         draw_pointer(d, 410, 285);
       },
       true, ReaderView::question},
      {"the shutdown: the question left on the screen", [](Display& d) { draw_question(d); }, false,
       ReaderView::graphics},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display d = browser_screen();
    c.draw(d);
    EXPECT_EQ(machine::reader_view(d, c.mouse_handling), c.view);
  }
}

// The README's pictures of the shipped issue, the headless reader's own shots, pointer and all.
TEST(ReaderView, KnowsTheShippedIssuesScreens) {
  struct Case {
    const char* shot;
    ReaderView view;
  };
  const Case cases[] = {
      {"first-page.png", ReaderView::article},     {"article-links.png", ReaderView::article},
      {"section-list.png", ReaderView::list},      {"quit-dialog.png", ReaderView::question},
      {"linked-picture.png", ReaderView::picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    const testing_support::ReadPng png =
        testing_support::read_png(std::string(QUINTRAL_SOURCE_DIR) + "/docs/screenshots/" + c.shot);
    ASSERT_TRUE(png.ok);
    // The pixels are copied below as one colour number per byte, which needs a depth of 8.
    ASSERT_EQ(png.bit_depth, 8);
    Display d;
    d.mode = png.width == 320 ? machine::VideoMode::vga320x200 : machine::VideoMode::vga640x480;
    d.width = png.width;
    d.height = png.height;
    // The picture's palette is not copied: the view is judged on colour numbers, not on the
    // colours they show.
    d.pixels = png.pixels;
    EXPECT_EQ(machine::reader_view(d, true), c.view);
  }
}

GivenInput key(const std::string& text) { return GivenInput{GivenInput::Kind::key, text}; }
GivenInput press(int button, int x, int y) {
  return GivenInput{GivenInput::Kind::press, {}, button, x, y};
}

// One watch runs through all the steps in order, so each expected place depends on what the
// earlier steps left behind. Moving or removing a step can change the results after it.
TEST(PlaceWatch, FollowsTheArticlesAndListsTheReaderReaches) {
  struct Step {
    const char* what;
    std::function<void(PlaceWatch&)> act;
    const char* reached;  // "S/A", "S", or nullptr for none
  };
  const std::string esc = "\x1b", enter = "\r";
  const Step steps[] = {
      {"the first article's working file", [](PlaceWatch& w) { w.file_made("INTRO.TXT"); }, "1/1"},
      {"it is shown", [](PlaceWatch& w) { w.screen_shown(ReaderView::article); }, nullptr},
      {"a picture's working file", [](PlaceWatch& w) { w.file_made("META1.PCX"); }, nullptr},
      {"Esc, then the list",
       [&](PlaceWatch& w) {
         // The key comes before the screen it leads to. Esc names no section, so the list that
         // follows belongs to the section of article 1/1.
         w.input_given(key(esc));
         w.screen_shown(ReaderView::list);
       },
       "1"},
      {"the list again, the pointer moved", [](PlaceWatch& w) { w.screen_shown(ReaderView::list); },
       nullptr},
      {"3 in the list: another list in the same place",
       [](PlaceWatch& w) {
         // The view is a list before and after, so only the key tells that the place has changed.
         w.input_given(key("3"));
         w.screen_shown(ReaderView::list);
       },
       "3"},
      {"Enter: its first article",
       [&](PlaceWatch& w) {
         w.input_given(key(enter));
         // The place is reached when the file is made, before any article screen is shown.
         w.file_made("sum.txt");
       },
       "3/1"},
      {"the right button: its list",
       [](PlaceWatch& w) {
         w.screen_shown(ReaderView::article);
         w.input_given(press(2, 300, 300));
         w.screen_shown(ReaderView::list);
       },
       "3"},
      {"the question: 5 there does nothing, n goes back to the list",
       [](PlaceWatch& w) {
         w.screen_shown(ReaderView::question);
         // Were this key taken as a choice of section, the list shown at the end would be reported
         // as "5". Section 3 is still the current place, so nothing new is reached.
         w.input_given(key("5"));
         w.screen_shown(ReaderView::question);
         w.input_given(key("n"));
         w.screen_shown(ReaderView::list);
       },
       nullptr},
      {"the band of section 5 pressed, outside its title's rows",
       [](PlaceWatch& w) {
         // Bands count from zero down the menu: three rows into band 4 is section 5.
         w.input_given(press(1, 500, menu_band_rows * 4 + 3));
         w.screen_shown(ReaderView::list);
       },
       "5"},
      {"the band row that belongs to no band",
       [](PlaceWatch& w) {
         // A press here chooses no section, so the list stays at 5 and is not reported again.
         w.input_given(press(1, 500, menu_bottom + 1));
         w.screen_shown(ReaderView::list);
       },
       nullptr},
      {"a link to an article", [](PlaceWatch& w) { w.file_made("metaball.txt"); }, "2/1"},
      {"the same article again", [](PlaceWatch& w) { w.file_made("METABALL.TXT"); }, nullptr},
      {"a picture left by the key 3, then the right button: the article's own list",
       [](PlaceWatch& w) {
         w.screen_shown(ReaderView::picture);
         // The key is given while a picture is shown, so it must not linger as a choice of
         // section: the later list is 2, from article 2/1, and not 3.
         w.input_given(key("3"));
         w.screen_shown(ReaderView::article);
         w.input_given(press(2, 300, 300));
         w.screen_shown(ReaderView::list);
       },
       "2"},
      {"keys typed for the reader, starting with the section's key",
       [](PlaceWatch& w) {
         w.section_typed(4);
         w.screen_shown(ReaderView::list);
       },
       "4"},
      {"F1: the help article", [](PlaceWatch& w) { w.file_made("help.txt"); }, "7/1"},
  };
  PlaceWatch watch;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(watch);
    // Taken once after the whole step, so a step with several calls is checked only by its final
    // outcome.
    const std::optional<machine::Place> reached = watch.take_reached();
    if (step.reached == nullptr) {
      // The message is evaluated only if the expectation fails, which is just when there is a
      // place to dereference.
      EXPECT_FALSE(reached) << machine::place_text(*reached);
    } else {
      ASSERT_TRUE(reached);
      EXPECT_EQ(machine::place_text(*reached), step.reached);
    }
    // Taking a place must also clear it, or the next step that expects none would see this one.
    EXPECT_FALSE(watch.take_reached()) << "a place is reached once";
  }
}

}  // namespace
