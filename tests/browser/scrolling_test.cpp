// Moving the open article: the moves' kit calls and the lines they draw, the keys' conditions,
// the bottom bar's arrows and track, the marker and the link click.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/scrolling.h"
#include "viewer_fixture.h"

namespace {

using viewer_fixture::blank_row;
using viewer_fixture::line_row;
using viewer_fixture::Shown;
using viewer_fixture::TraceCall;
using viewer_fixture::ViewerTest;

const std::string scroll_up = "svga_scroll_up";
const std::string scroll_down = "svga_scroll_down";

// A line drawn with its top at y.
struct Draw {
  int line;
  int y;
};

// One kit scroll of the area and the lines drawn after it.
struct Step {
  std::string scroll;
  int by;
  std::vector<Draw> draws;
};

// The calls of a line drawn at y: 80 opaque glyph blocks from x = 4 on.
std::vector<std::string> line_calls(int y) {
  std::vector<std::string> calls;
  for (int c = 0; c < 80; ++c)
    calls.push_back("svga_block_put 1 " + std::to_string(4 + 8 * c) + " " + std::to_string(y));
  return calls;
}

std::vector<std::string> texts(const std::vector<TraceCall>& calls) {
  std::vector<std::string> out;
  for (const TraceCall& c : calls) out.push_back(c.text);
  return out;
}

class Scrolling : public ViewerTest {
 protected:
  // The key's move: exactly the steps' scrolls and lines, the view at v afterwards, and the
  // lines of the last step on the screen where the calls put them.
  void expect_move(const std::string& key, const std::vector<Step>& steps, int v) {
    last_key = key;
    const auto calls = traced(viewer_key);
    std::vector<std::string> expected;
    for (const Step& s : steps) {
      expected.push_back(s.scroll + " 0 131 639 460 " + std::to_string(s.by) + " 255");
      for (const Draw& d : s.draws) {
        const auto line = line_calls(d.y);
        expected.insert(expected.end(), line.begin(), line.end());
      }
    }
    EXPECT_EQ(texts(calls), expected);
    EXPECT_EQ(view_offset, v);
    if (steps.empty()) return;
    for (const Draw& d : steps.back().draws)
      for (int y = std::max(d.y, 131); y <= std::min(d.y + 14, 460); ++y)
        EXPECT_EQ(shown(y),
                  d.line >= 1 && d.line <= line_count ? line_row(d.line, y - d.y) : blank_row())
            << "row " << y;
  }
};

// A move up draws the line below the top one and the top line, v\15 + 1 at 146 - v mod 15 and
// v\15 at 131 - v mod 15; a page down's step the last whole line and the one under it,
// v\15 + 21 at 445 - v mod 15 and v\15 + 22 at 460 - v mod 15 (v after the step).
Step up_step(int by, int v) {
  return {scroll_down, by, {{v / 15 + 1, 146 - v % 15}, {v / 15, 131 - v % 15}}};
}

// Twenty steps of a page; step i views v0 + 15 i (down) or v0 - 15 i (up).
std::vector<Step> page(int v0, bool down) {
  std::vector<Step> steps;
  for (int i = 1; i <= 20; ++i) {
    const int v = down ? v0 + 15 * i : v0 - 15 * i;
    if (down)
      steps.push_back({scroll_up, 15, {{v / 15 + 21, 445 - v % 15}, {v / 15 + 22, 460 - v % 15}}});
    else steps.push_back(up_step(15, v));
  }
  return steps;
}

TEST_F(Scrolling, EachMoveShiftsTheAreaOnceAStepAndDrawsTheLinesThatComeIntoView) {
  open(coded_article(100));
  // Down draws line v\15 + 22 at 455 - v mod 15 before v grows (and from v mod 15 = 10 the
  // line under it, whose top row is the area's last); the others draw after it changes.
  expect_move(key_down, {{scroll_up, 5, {{22, 455}}}}, 5);
  expect_move(key_down, {{scroll_up, 5, {{22, 450}}}}, 10);
  expect_move(key_down, {{scroll_up, 5, {{22, 445}, {23, 460}}}}, 15);
  expect_move(key_down, {{scroll_up, 5, {{23, 455}}}}, 20);
  expect_move(key_page_down, page(20, true), 320);
  expect_move(key_up, {up_step(5, 315)}, 315);
  expect_move(key_page_up, page(315, false), 15);
  expect_move(key_up, {up_step(5, 10)}, 10);
  expect_move(key_up, {up_step(5, 5)}, 5);
  expect_move(key_up, {up_step(5, 0)}, 0);
  expect_move(key_up, {}, 0);
}

// Whatever the moves, every row of the area shows its line by one of the two placement rules:
// no line that a move brought into view is left out.
TEST_F(Scrolling, MovesUpAndDownLeaveNoLineOfTheViewUndrawn) {
  open(coded_article(100));
  const std::vector<std::vector<std::string>> sequences{
      {key_down, key_down, key_down, key_down, key_up},
      {key_page_down, key_page_down, key_page_up},
      {key_down, key_page_down, key_page_down, key_page_up, key_up, key_up},
      {key_down, key_down, key_page_down, key_down, key_page_down, key_up, key_page_up},
  };
  for (const auto& keys : sequences) {
    open(coded_article(100));
    std::string done;
    for (const std::string& key : keys) {
      last_key = key;
      viewer_key();
      done += key == key_up        ? "Up "
              : key == key_down    ? "Down "
              : key == key_page_up ? "PgUp "
                                   : "PgDn ";
      for (int y = 131; y <= 460; ++y) {
        const Shown row = shown(y);
        EXPECT_TRUE(row == placed(y, 130, view_offset) || row == placed(y, 131, view_offset))
            << "after " << done << "(v " << view_offset << ") row " << y;
      }
    }
  }
}

TEST_F(Scrolling, DownMovesFromTheFirstPageShowTheArticleByTheFirstRule) {
  open(coded_article(60));
  for (const std::string& key : {key_down, key_down, key_down, key_page_down, key_down}) {
    last_key = key;
    viewer_key();
  }
  ASSERT_EQ(view_offset, 320);
  for (int y = 131; y <= 460; ++y) EXPECT_EQ(shown(y), placed(y, 130, view_offset)) << y;
}

struct KeyCase {
  int lines;  // scroll_range = (lines - 21) * 15
  int v;
  const char* key;
  int v_after;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.lines << " lines, v " << c.v << ", " << c.key;
}

class ScrollKeys : public Scrolling, public ::testing::WithParamInterface<KeyCase> {};

const std::string& key_named(const std::string& name) {
  if (name == "Up") return key_up;
  if (name == "Down") return key_down;
  if (name == "PgUp") return key_page_up;
  return key_page_down;
}

TEST_P(ScrollKeys, ActOnlyWithinTheirConditions) {
  const KeyCase& c = GetParam();
  open(coded_article(c.lines));
  view_offset = static_cast<std::int16_t>(c.v);
  last_key = key_named(c.key);
  viewer_key();
  EXPECT_EQ(view_offset, c.v_after);
}

// Up from v >= 5, Down up to v = scroll_range, PgUp from 300, PgDn up to scroll_range - 299.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollKeys,
    ::testing::Values(
        // Shorter than a page: nothing moves.
        KeyCase{20, 0, "Down", 0}, KeyCase{20, 0, "PgDn", 0},
        // One page exactly: one step down, and Up comes back.
        KeyCase{21, 0, "Down", 5}, KeyCase{21, 5, "Down", 5}, KeyCase{21, 5, "Up", 0},
        KeyCase{21, 0, "PgDn", 0},
        // 22 lines: Down acts at 0, 5, 10, 15 and stops at 20; the page keys never act.
        KeyCase{22, 15, "Down", 20}, KeyCase{22, 20, "Down", 20}, KeyCase{22, 0, "PgDn", 0},
        KeyCase{22, 20, "PgUp", 20},
        // The bounds on a longer article (scroll_range 435).
        KeyCase{50, 4, "Up", 4}, KeyCase{50, 5, "Up", 0}, KeyCase{50, 435, "Down", 440},
        KeyCase{50, 436, "Down", 436}, KeyCase{50, 136, "PgDn", 436}, KeyCase{50, 137, "PgDn", 137},
        KeyCase{50, 300, "PgUp", 0}, KeyCase{50, 299, "PgUp", 299}),
    [](const auto& tested) {
      const KeyCase& c = tested.param;
      return std::to_string(c.lines) + "_lines_v" + std::to_string(c.v) + "_" + c.key;
    });

struct BarCase {
  int x;
  int v;
  std::vector<std::string> calls;  // before the step's own
  int v_after;
  bool goes_on;  // bar_click's answer: the pass continues at the redraw point
};

void PrintTo(const BarCase& c, std::ostream* out) { *out << "x " << c.x << ", v " << c.v; }

class BarArrows : public Scrolling, public ::testing::WithParamInterface<BarCase> {};

const std::vector<std::string> pressed_up{"svga_mouse_hide", "svga_set_clip 0 131 639 479",
                                          "svga_sprite_put 1 0 0 469",
                                          "svga_set_clip 0 131 639 460"};
const std::vector<std::string> pressed_down{"svga_mouse_hide", "svga_set_clip 0 131 639 479",
                                            "svga_sprite_put 1 0 580 469",
                                            "svga_set_clip 0 131 639 460"};

TEST_P(BarArrows, StepWithTheirPressedLook) {
  const BarCase& c = GetParam();
  open(coded_article(50));
  view_offset = static_cast<std::int16_t>(c.v);
  mouse_x = static_cast<std::int16_t>(c.x);
  mouse_y = 475;
  bool goes_on = false;
  auto calls = texts(traced([&] { goes_on = bar_click(); }));
  EXPECT_EQ(goes_on, c.goes_on);
  EXPECT_EQ(view_offset, c.v_after);
  const std::size_t own = std::min(calls.size(), c.calls.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(own)),
            c.calls);
  if (c.v_after == c.v) {
    EXPECT_EQ(calls.size(), c.calls.size()) << "nothing else";
  } else {
    EXPECT_EQ(calls.at(own), c.v_after > c.v ? "svga_scroll_up 0 131 639 460 5 255"
                                             : "svga_scroll_down 0 131 639 460 5 255");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarArrows,
    ::testing::Values(BarCase{1, 100, pressed_up, 95, true}, BarCase{49, 5, pressed_up, 0, true},
                      BarCase{25, 4, {}, 4, false}, BarCase{0, 100, {}, 100, false},
                      BarCase{50, 100, {}, 100, false}, BarCase{591, 435, pressed_down, 440, true},
                      BarCase{639, 0, pressed_down, 5, true}, BarCase{615, 436, {}, 436, false},
                      BarCase{590, 100, {}, 100, false}, BarCase{570, 100, {}, 100, false}),
    [](const auto& tested) {
      return "x" + std::to_string(tested.param.x) + "_v" + std::to_string(tested.param.v);
    });

struct JumpCase {
  int lines;
  int x;
  int v;
  int marker;
};

void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.lines << " lines, x " << c.x; }

class TrackJump : public Scrolling, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(TrackJump, ShowsItsShareOfTheRangeByTheSecondRule) {
  const JumpCase& c = GetParam();
  open(coded_article(c.lines));
  mouse_x = static_cast<std::int16_t>(c.x);
  mouse_y = 471;
  bool goes_on = true;
  const auto calls = texts(traced([&] { goes_on = bar_click(); }));
  EXPECT_FALSE(goes_on) << "the key tests follow a jump";
  ASSERT_EQ(view_offset, c.v);
  // 24 lines over the old page, then the bar and the marker; the pointer stays shown.
  std::vector<std::string> expected;
  for (int i = 0; i < 24; ++i) {
    const auto line = line_calls(131 - c.v % 15 + 15 * i);
    expected.insert(expected.end(), line.begin(), line.end());
  }
  expected.push_back("svga_set_clip 0 131 639 479");
  expected.push_back("svga_sprite_put 1 0 " + std::to_string(c.marker) + " 469");
  expected.push_back("svga_set_clip 0 131 639 460");
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(scroll_marker_x(), c.marker);
  for (int y = 131; y <= 460; ++y) EXPECT_EQ(shown(y), placed(y, 131, c.v)) << y;
}

// v = (x - 63) * scroll_range / 508 to the nearest, a half to the even one; the marker
// v / scroll_range * 508 + 51 the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackJump,
    ::testing::Values(
        // The track's left end: 6/508 of 45 is 0.53, so v = 1, which Up cannot undo.
        JumpCase{24, 69, 1, 62},
        // 254/508 of 45 is 22.5.
        JumpCase{24, 317, 22, 299}, JumpCase{100, 319, 597, 307}, JumpCase{100, 569, 1180, 557},
        // The longest article: the lines drawn end at 539.
        JumpCase{540, 569, 7754, 557},
        // A page or less: the view stays at the top, the marker at the start.
        JumpCase{21, 569, 0, 51}, JumpCase{10, 300, 0, 51}),
    [](const auto& tested) {
      return std::to_string(tested.param.lines) + "_lines_x" + std::to_string(tested.param.x);
    });

struct MarkerCase {
  int lines;
  int v;
  int x;
};

class Marker : public Scrolling, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(Marker, StandsAtTheViewsShareOfTheRange) {
  const MarkerCase& c = GetParam();
  open(coded_article(c.lines));
  view_offset = static_cast<std::int16_t>(c.v);
  EXPECT_EQ(scroll_marker_x(), c.x);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Marker,
    ::testing::Values(MarkerCase{22, 5, 220}, MarkerCase{22, 15, 559},
                      // One page: at the start, and at the end after its one step.
                      MarkerCase{21, 0, 51}, MarkerCase{21, 5, 559}, MarkerCase{540, 7785, 559}),
    [](const auto& tested) {
      return std::to_string(tested.param.lines) + "_lines_v" + std::to_string(tested.param.v);
    });

struct ClickCase {
  int v;
  int y;
  int section, article;  // 0, 0: nothing opens
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << "v " << c.v << ", y " << c.y; }

class LinkClicks : public Scrolling, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LinkClicks, FollowTheRecordsOfTheLineUnderThePointer) {
  const ClickCase& c = GetParam();
  // Line 1's record stands before it; line 3 has two article links, the first is followed;
  // line 5 first names an article the issue lacks, which leads nowhere; line 2 has none.
  std::vector<std::string> lines{"**LINK", "1,2,1,", "^AAB^", "AAC",
                                 "^AAD^",  "AAE",    "^AAF^", "AAG"};
  for (const char* record : {"3,2,2,", "3,2,3,", "5,2,9,", "5,3,1,"}) {
    lines.push_back("**LINK");
    lines.push_back(record);
  }
  for (int n = 7; n <= 40; ++n) lines.push_back(viewer_fixture::coded_line(n));
  open(article_bytes(lines));
  view_offset = static_cast<std::int16_t>(c.v);
  mouse_y = static_cast<std::int16_t>(c.y);
  browser_mode = 2;  // the click works from the list as well, on the article last opened
  bool opened = false;
  const auto calls = traced([&] { opened = link_click(); });
  EXPECT_EQ(opened, c.section != 0);
  int openings = 0;  // each opening deletes its working file
  for (const TraceCall& call : calls) openings += call.name == "dos_delete" ? 1 : 0;
  if (c.section == 0) {
    EXPECT_EQ(current_section, 1);
    EXPECT_EQ(current_article, 1);
    EXPECT_EQ(browser_mode, 2);
    EXPECT_EQ(openings, 0);
    return;
  }
  EXPECT_EQ(current_section, c.section);
  EXPECT_EQ(current_article, c.article);
  EXPECT_EQ(browser_mode, 1) << "the article is shown in the viewer";
  EXPECT_EQ(view_offset, 0) << "the linked article opens at its top";
  EXPECT_EQ(openings, 1) << "the search stops at the first article link";
  EXPECT_TRUE(working_files().empty());
}

// Target line v\15 + (y - 125)\15: at v = 0 rows 140..154 give line 1, which lies in 145..159.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkClicks,
    ::testing::Values(ClickCase{0, 140, 2, 1}, ClickCase{0, 154, 2, 1}, ClickCase{0, 139, 0, 0},
                      ClickCase{0, 155, 0, 0},
                      // v = 10: the top rows of line 1 (135..139) map to line 0.
                      ClickCase{10, 137, 0, 0}, ClickCase{10, 140, 2, 1}, ClickCase{0, 170, 2, 2},
                      ClickCase{0, 200, 3, 1}, ClickCase{15, 155, 2, 2}, ClickCase{0, 230, 0, 0}),
    [](const auto& tested) {
      return "v" + std::to_string(tested.param.v) + "_y" + std::to_string(tested.param.y);
    });

}  // namespace
