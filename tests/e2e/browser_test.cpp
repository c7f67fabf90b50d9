// The magazine browser as a reader meets it: the real program in the headless host, the intro
// cut short, keys and clicks from a script, checked through the platform calls it makes (its
// trace), the pictures it shows and the line it ends with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/golden.h"
#include "support/reader_run.h"

namespace {

using testing_support::article_text;
using testing_support::browser_ready_ms;
using testing_support::quit_from_first_page;
using testing_support::read_png;
using testing_support::ReaderRun;
using testing_support::ReaderSetup;
using testing_support::ReadPng;
using testing_support::run_reader;
using Call = testing_support::TraceCall;
using Strings = std::vector<std::string>;

// --- The trace as passes of the loop -----------------------------------------------------------

// redraw_frame begins with the whole screen as clip window and puts the bottom bar back.
bool is_redraw(const std::vector<Call>& calls, std::size_t i) {
  return calls[i].text == "svga_set_clip 0 0 639 479" && i + 1 < calls.size() &&
         calls[i + 1].name == "svga_block_put_xms" && calls[i + 1].args.at(1) == "0" &&
         calls[i + 1].args.at(2) == "469";
}

std::string unquoted(const std::string& word) {
  return word.size() >= 2 && word.front() == '"' ? word.substr(1, word.size() - 2) : word;
}

// What a call does that the tests look at, in a few words; empty for the rest.
//   open NAME        an article's working file opened for reading
//   line Y           a line of the article drawn at y (80 glyph blocks from x = 4)
//   list             the article area cleared for the list's titles
//   mark Y, unmark Y a list row whose top is at y marked or unmarked
//   scroll_up N, scroll_down N, press X (a bar arrow's pressed look)
//   quit, back       the quit dialog drawn, its backdrop put back
//   volume V..       snd_music_volume, consecutive calls together
//   song NAME        a song switch (its fade and load folded in)
//   end S            the program ends with status S
std::string note(const std::vector<Call>& calls, std::size_t i) {
  const Call& c = calls[i];
  const Strings& a = c.args;
  // The working files read: an article as text lines (mode 0), a song as bytes (mode 1).
  if (c.name == "dos_open" && a.at(2) == "0") return "open " + unquoted(a.at(1));
  if (c.name == "dos_open" && a.at(2) == "1" && unquoted(a.at(1)).ends_with(".gdm"))
    return "song " + unquoted(a.at(1));
  if (c.name == "svga_block_put" && a.at(1) == "4") return "line " + a.at(2);
  if (c.name == "svga_fill_box" && c.text.ends_with(" 0 131 639 460") && a.at(0) == "1" &&
      i + 1 < calls.size() && calls[i + 1].name == "svga_sprite_put")
    return "list";
  if (c.name == "svga_fill_box" && a.at(0) == "4" && a.at(1) == "254") return "mark " + a.at(3);
  if (c.name == "svga_fill_box" && a.at(1) == "255" && a.at(2) == "10" && a.at(4) == "560")
    return "unmark " + a.at(3);
  if (c.name == "svga_scroll_up" || c.name == "svga_scroll_down")
    return c.name.substr(5) + " " + a.at(4);
  // A pressed arrow is the one sprite put right after the clip window takes in the bar.
  if (c.name == "svga_sprite_put" && a.at(3) == "469" && i > 0 &&
      calls[i - 1].text == "svga_set_clip 0 131 639 479")
    return "press " + a.at(2);
  if (c.text == "svga_draw_box 1 0 224 174 416 291") return "quit";
  if (c.name == "svga_block_put_xms" && a.at(1) == "224" && a.at(2) == "174") return "back";
  if (c.name == "snd_music_volume") return "volume " + a.at(0);
  if (c.name == "snd_stop_music") return "stop";
  if (c.name == "dos_end_program") return "end " + a.at(0);
  return {};
}

struct Pass {
  double ms = 0;  // when its redraw came (or the run ended)
  Strings notes;
  std::string text() const {
    std::string out;
    for (const std::string& n : notes) out += (out.empty() ? "" : ", ") + n;
    return out;
  }
};

// The passes of the loop that end at or after the browser's first page is up: the calls from one
// redraw to the next, the last one to the end of the run. Notes are kept when their first word
// is one of kinds.
std::vector<Pass> passes(const ReaderRun& run, const Strings& kinds) {
  std::vector<Pass> out(1);
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    if (is_redraw(run.calls, i)) {
      out.back().ms = run.calls[i].ms;
      out.emplace_back();
      continue;
    }
    const std::string n = note(run.calls, i);
    if (n.empty()) continue;
    const std::string kind = n.substr(0, n.find(' '));
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
    Strings& notes = out.back().notes;
    if (kind == "volume" && !notes.empty() && notes.back().starts_with("volume "))
      notes.back() += n.substr(6);
    else notes.push_back(n);
  }
  out.back().ms = run.calls.empty() ? 0 : run.calls.back().ms;
  // A song switch fades the music out first: the pass shows it as the switch alone.
  for (Pass& p : out) {
    if (std::none_of(p.notes.begin(), p.notes.end(),
                     [](const std::string& n) { return n.starts_with("song "); }))
      continue;
    std::erase_if(p.notes,
                  [](const std::string& n) { return n.starts_with("volume ") || n == "stop"; });
  }
  std::erase_if(out, [](const Pass& p) { return p.ms < browser_ready_ms; });
  return out;
}

// The passes that did something of those kinds, as text.
Strings events(const ReaderRun& run, const Strings& kinds) {
  Strings out;
  for (const Pass& p : passes(run, kinds))
    if (!p.notes.empty()) out.push_back(p.text());
  return out;
}

const Strings navigation{"open", "list", "mark", "unmark", "quit", "back", "end"};

// x of the scroll marker at each redraw once the first page is up.
std::vector<long> markers(const ReaderRun& run) {
  std::vector<long> out;
  for (std::size_t i = 0; i + 3 < run.calls.size(); ++i)
    if (is_redraw(run.calls, i) && run.calls[i].ms >= browser_ready_ms)
      out.push_back(run.calls[i + 3].number(2));
  return out;
}

std::size_t count_named(const ReaderRun& run, const std::string& text, double from_ms = 0) {
  return static_cast<std::size_t>(
      std::count_if(run.calls.begin(), run.calls.end(),
                    [&](const Call& c) { return c.ms >= from_ms && c.text == text; }));
}

// The time of the first call of that text at or after from_ms; -1 when there is none.
double time_of(const ReaderRun& run, const std::string& text, double from_ms = 0) {
  for (const Call& c : run.calls)
    if (c.ms >= from_ms && c.text == text) return c.ms;
  return -1;
}

// --- Articles and scripts ------------------------------------------------------------------------

// The shipped issue with the first article (section 1, article 1, the first page) replaced.
ReaderSetup first_article(const Strings& lines, const std::string& script) {
  ReaderSetup setup;
  setup.script = script;
  const archive_tools::Bytes text = article_text(lines);
  setup.change = [text](const std::string& name, archive_tools::Bytes& data) {
    if (name == "INTRO.TXT") data = text;
  };
  return setup;
}

Strings numbered_lines(int count) {
  Strings lines;
  for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n));
  return lines;
}

// Each key pressed, then 200 ms for the loop to answer.
std::string keys(const Strings& names) {
  std::string script;
  for (const std::string& k : names) script += "key " + k + "\nwait 200\n";
  return script;
}

std::string click(const std::string& button, int x, int y) {
  return "click " + button + " " + std::to_string(x) + " " + std::to_string(y) + "\nwait 200\n";
}

// The top of list row k of n rows.
int row_top(int k, int n) { return 30 * k + 270 - 15 * n; }
std::string mark(int k, int n) { return "mark " + std::to_string(row_top(k, n)); }
std::string unmark(int k, int n) { return "unmark " + std::to_string(row_top(k, n)); }

int pixel(const ReadPng& png, int x, int y) {
  return png.pixels.at(static_cast<std::size_t>(y * png.width + x));
}

// The first pixel in the rectangle whose colour passes the test, row by row.
std::optional<std::pair<int, int>> find_pixel(const ReadPng& png, int x1, int y1, int x2, int y2,
                                              const std::function<bool(int)>& wanted) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (wanted(pixel(png, x, y))) return std::pair{x, y};
  return std::nullopt;
}

void expect_ended_with_the_caption(const ReaderRun& run) {
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.last_line(), issue_caption);
  EXPECT_TRUE(run.files_left().empty());
}

// --- The first page ------------------------------------------------------------------------------

class BrowserFirstPage : public ::testing::TestWithParam<bool> {};

TEST_P(BrowserFirstPage, ShowsLineOneAtRow145AfterItsFileIsGoneAndFadesInOnce) {
  const bool sound = GetParam();
  ReaderSetup setup =
      first_article(numbered_lines(30), "shot first.png\n" + keys({"F1", "Esc", "y"}));
  setup.sound = sound;
  const ReaderRun run =
      run_reader(std::string("first-page-") + (sound ? "sound" : "nosound"), setup);
  expect_ended_with_the_caption(run);

  // The first opening: the working file read and deleted, the area cleared, lines 1..21 at
  // y = 145, 160, ..., 445, then the fade from white.
  const auto& calls = run.calls;
  std::size_t i = 0;
  while (i < calls.size() && calls[i].text != "dos_delete \"intro.txt\"") ++i;
  ASSERT_LT(i, calls.size());
  const std::size_t deleted = i;
  while (i < calls.size() && calls[i].text != "svga_fill_box 1 255 0 131 639 460") ++i;
  ASSERT_LT(i, calls.size());
  std::vector<long> ys;
  for (++i; i < calls.size() && calls[i].name == "svga_block_put"; ++i)
    if (calls[i].number(1) == 4) ys.push_back(calls[i].number(2));
  std::vector<long> expected;
  for (int k = 1; k <= 21; ++k) expected.push_back(130 + 15 * k);
  EXPECT_EQ(ys, expected);
  EXPECT_EQ(calls.at(i).text, "svga_palette_morph 0 255 16");
  EXPECT_EQ(count_named(run, "svga_palette_morph 0 255 16", calls[i].ms + 1), 0u)
      << "F1's opening fades nothing";

  // With sound, the first song's title goes into the now-playing box through the whole screen
  // as clip window; later openings write it through the article area's.
  std::vector<std::string> clips;
  std::string clip = "svga_set_clip 0 0 639 479";  // as the mode switch leaves it
  for (std::size_t j = 0; j < calls.size(); ++j) {
    if (calls[j].name == "svga_set_clip") clip = calls[j].text;
    if (j > deleted && calls[j].text == std::string("svga_draw_text 4 130 255 \"") +
                                            issue_song_title_1 + "\" 215 104")
      clips.push_back(clip);
  }
  if (sound) {
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], "svga_set_clip 0 0 639 479");
    EXPECT_EQ(clips[1], "svga_set_clip 0 131 639 460");
  } else {
    EXPECT_TRUE(clips.empty());
  }

  // On the screen: rows 131..144 background, line 1's words from row 145 on.
  const ReadPng shot = read_png(run.shot("first.png"));
  ASSERT_TRUE(shot.ok);
  EXPECT_FALSE(find_pixel(shot, 0, 131, 639, 144, [](int c) { return c != 255; }));
  EXPECT_TRUE(find_pixel(shot, 4, 145, 100, 159, [](int c) { return c != 255; }));
}

INSTANTIATE_TEST_SUITE_P(BothWays, BrowserFirstPage, ::testing::Values(false, true),
                         [](const auto& tested) {
                           return std::string(tested.param ? "Sound" : "NoSound");
                         });

// --- Scrolling by keys and by the bar ----------------------------------------------------------

struct KeysCase {
  const char* name;
  int lines;
  Strings keys;
  Strings moves;  // the pass of each key: its scroll and the line it drew
  std::vector<long> markers;
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class BrowserScrollKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(BrowserScrollKeys, MoveAsFarAsTheArticleAllows) {
  const KeysCase& c = GetParam();
  const ReaderRun run =
      run_reader(std::string("keys-") + c.name,
                 first_article(numbered_lines(c.lines), keys(c.keys) + quit_from_first_page));
  expect_ended_with_the_caption(run);
  const std::vector<Pass> all = passes(run, {"scroll_up", "scroll_down", "line"});
  ASSERT_GE(all.size(), c.keys.size());
  Strings moves;
  for (std::size_t k = 0; k < c.keys.size(); ++k) moves.push_back(all[k].text());
  EXPECT_EQ(moves, c.moves);
  std::vector<long> shown = markers(run);
  shown.resize(std::min(shown.size(), c.keys.size()));
  EXPECT_EQ(shown, c.markers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserScrollKeys,
    ::testing::Values(
        // scroll_range 15: Down acts at v = 0, 5, 10, 15 and stops at 20; the pages never act.
        // The marker at v / 15 * 508 + 51 leaves the bar past v = 15.
        KeysCase{"lines22",
                 22,
                 {"Down", "Down", "Down", "Down", "Down", "Down", "PgDn", "PgUp"},
                 {"scroll_up 5, line 455", "scroll_up 5, line 450",
                  "scroll_up 5, line 445, line 460", "scroll_up 5, line 455", "", "", "", ""},
                 {220, 390, 559, 728, 728, 728, 728, 728}},
        // scroll_range 0: one step down and back; the marker at the end, then the start.
        KeysCase{"lines21",
                 21,
                 {"Down", "Down", "Up", "Up", "PgDn"},
                 {"scroll_up 5, line 455", "", "scroll_down 5, line 146, line 131", "", ""},
                 {559, 559, 51, 51, 51}},
        KeysCase{
            "lines20", 20, {"Down", "Up", "PgDn", "PgUp"}, {"", "", "", ""}, {51, 51, 51, 51}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(BrowserBar, ArrowsStepTheTrackJumpsAndAHeldArrowKeepsStepping) {
  // 24 lines: scroll_range 45.
  const std::string script = click("left", 25, 475)     // up arrow at v = 0: nothing
                             + click("left", 69, 475)   // the track's left end: v = 1
                             + keys({"Up"})             // v < 5: nothing
                             + click("left", 615, 475)  // down arrow: v = 6
                             + "press left\nwait 400\nrelease left\nwait 200\n"
                             // Held on the header, outside every place: from 4400 ms to 4700 ms.
                             + "move 300 50\npress left\nwait 300\nrelease left\nwait 200\n" +
                             quit_from_first_page;
  const ReaderRun run = run_reader("bar", first_article(numbered_lines(24), script));
  expect_ended_with_the_caption(run);
  const Strings kinds{"scroll_up", "scroll_down", "line", "press"};
  const std::vector<Pass> all = passes(run, kinds);
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0].text(), "");
  std::string jump;
  for (int i = 0; i < 24; ++i) jump += (i ? ", line " : "line ") + std::to_string(130 + 15 * i);
  EXPECT_EQ(all[1].text(), jump);
  EXPECT_EQ(all[2].text(), "");
  EXPECT_EQ(all[3].text(), "press 580, scroll_up 5, line 454");
  const std::vector<long> m = markers(run);
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(std::vector<long>(m.begin(), m.begin() + 4), (std::vector<long>{51, 62, 62, 119}));

  // Held on the down arrow from 3800 ms to 4200 ms: a step a pass from v = 6 up to v = 46,
  // past scroll_range, then the passes go on without a step until the release.
  std::size_t steps = 0, idle_after = 0;
  for (const Pass& p : all) {
    if (p.ms < 3700 || p.ms > 4300) continue;
    if (p.notes.empty()) {
      if (steps > 0) ++idle_after;
      continue;
    }
    ++steps;
    EXPECT_EQ(p.notes.front(), "press 580");
  }
  EXPECT_EQ(steps, 8u);
  EXPECT_GT(idle_after, 0u) << "the loop passes while the button is held";
  EXPECT_EQ(m.back(), 570) << "46 / 45 of the track";

  // Outside every place the held button makes the loop pass again and again, each pass
  // redrawing the frame and doing nothing else.
  std::size_t held = 0;
  for (const Pass& p : passes(run, navigation)) {
    if (p.ms <= 4400 || p.ms >= 4700) continue;
    ++held;
    EXPECT_EQ(p.text(), "");
  }
  // The headless host lets a retrace pass at each read that finds nothing new: about one pass
  // every two retraces.
  EXPECT_GE(held, 5u);
}

// --- The list, the viewer and the quit dialog ----------------------------------------------------

TEST(BrowserModes, EscAndTheRightButtonShowTheListInTheViewerAndAskToQuitInTheList) {
  const std::string script = keys({"Esc", "Down", "Down", "Enter"}) + click("right", 300, 300) +
                             keys({"Esc", "n"}) + click("right", 300, 300) +
                             keys({"n", "7", "Esc", "n"}) + click("right", 300, 300) + keys({"n"}) +
                             click("left", 560, 110) + keys({"Esc", "y"});
  ReaderSetup setup;
  setup.script = script;
  const ReaderRun run = run_reader("modes", setup);
  expect_ended_with_the_caption(run);
  EXPECT_EQ(events(run, navigation),
            (Strings{"list, " + mark(1, 11), unmark(1, 11) + ", " + mark(2, 11),
                     unmark(2, 11) + ", " + mark(3, 11), "open scenenew", "list, " + mark(3, 11),
                     "quit, back", "quit, back",
                     // Section 7 holds one article: it opens at once, and Esc and the right
                     // button ask to quit straight away.
                     "open help.txt", "quit, back", "quit, back", "open help.txt", "quit, end 0"}));
}

TEST(BrowserModes, TheSectionMenuChoosesByBandAndRow119ChoosesNothing) {
  for (const bool sound : {false, true}) {
    SCOPED_TRACE(sound ? "with sound" : "without sound");
    ReaderSetup setup;
    setup.sound = sound;
    setup.script = click("left", 560, 119) + click("left", 481, 17) + click("left", 639, 0) +
                   click("left", 480, 50) + click("left", 500, 118) + keys({"3", "Esc", "y"});
    const ReaderRun run = run_reader(std::string("menu-") + (sound ? "sound" : "nosound"), setup);
    expect_ended_with_the_caption(run);
    EXPECT_EQ(events(run, navigation),
              (Strings{"list, " + mark(1, 3), "list, " + mark(1, 11), "open help.txt",
                       "list, " + mark(1, 6), "quit, end 0"}));
  }
}

TEST(BrowserModes, WithoutAMouseTheKeyboardAloneDrivesIt) {
  ReaderSetup setup;
  setup.machine = "mouse=0";
  setup.script = keys({"2", "Down", "Enter", "Down", "Esc", "Esc", "n", "F1", "Esc", "y"});
  const ReaderRun run = run_reader("no-mouse", setup);
  expect_ended_with_the_caption(run);
  Strings kinds = navigation;
  kinds.push_back("scroll_up");
  EXPECT_EQ(events(run, kinds), (Strings{"list, " + mark(1, 3), unmark(1, 3) + ", " + mark(2, 3),
                                         "open shadows.txt", "scroll_up 5", "list, " + mark(2, 3),
                                         "quit, back", "open help.txt", "quit, end 0"}));
}

// The section 1 list, its first row marked: the picture the list tests find their places in.
const ReadPng& list_picture() {
  static const ReadPng picture = [] {
    ReaderSetup setup;
    setup.script = keys({"Esc"}) + "shot list.png\n" + keys({"Esc", "y"});
    const ReaderRun run = run_reader("list-picture", setup);
    return read_png(run.shot("list.png"));
  }();
  return picture;
}

TEST(BrowserList, RowsMoveTheMarkWithoutWrappingAndAClickOpensOnlyOnATitleOrTheMark) {
  const ReadPng& list = list_picture();
  ASSERT_TRUE(list.ok);
  // A pixel of row 5's title and one of the background between rows 1 and 2.
  const int top5 = row_top(5, 11);
  // (The pointer stands at x 319..334, rows 237..260.)
  const auto title = find_pixel(list, 30, top5, 300, top5 + 25, [](int c) { return c != 255; });
  ASSERT_TRUE(title);
  const int gap = row_top(1, 11) + 28;
  ASSERT_EQ(pixel(list, 100, gap), 255);
  ASSERT_EQ(pixel(list, 600, row_top(3, 11) + 12), 255);

  Strings downs(10, "Down");
  const std::string script = keys({"Esc", "Up"}) + keys(downs) + keys({"Down"}) +
                             click("left", 100, gap) + click("left", 600, row_top(3, 11) + 12) +
                             click("left", title->first, title->second) + keys({"Esc"}) +
                             click("left", 15, top5 + 12) + keys({"Esc", "Esc", "y"});
  ReaderSetup setup;
  setup.script = script;
  const ReaderRun run = run_reader("list", setup);
  expect_ended_with_the_caption(run);
  Strings expected{"list, " + mark(1, 11)};
  for (int k = 1; k <= 10; ++k) expected.push_back(unmark(k, 11) + ", " + mark(k + 1, 11));
  for (const std::string& e : Strings{"open ru-scene.txt", "list, " + mark(5, 11),
                                      "open ru-scene.txt", "list, " + mark(5, 11), "quit, end 0"})
    expected.push_back(e);
  EXPECT_EQ(events(run, navigation), expected);
}

// The first article with a link on line 1 to section 2, article 2, and its first page.
const Strings link_article{"See the ^linked article^ now.", "**LINK", "1,2,2,", "Line 2", "Line 3"};

std::pair<int, int> link_place() {
  static const std::pair<int, int> place = [] {
    const ReaderRun run = run_reader(
        "link-picture", first_article(link_article, "shot page.png\n" + quit_from_first_page));
    const ReadPng page = read_png(run.shot("page.png"));
    // Rows 145..154 belong to line 1 and map to it; the link face's colours are 32..47.
    const auto at = find_pixel(page, 4, 145, 639, 154, [](int c) { return c >= 32 && c <= 48; });
    return at ? *at : std::pair{-1, -1};
  }();
  return place;
}

TEST(BrowserLinks, ALinkOpensItsArticleInTheViewerAndInTheListAndChangesThePointer) {
  const auto [x, y] = link_place();
  ASSERT_GE(x, 0) << "no link colour on line 1";
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  // Over the link, a click opens section 2, article 2. Back in the first article the pointer
  // has not moved; Esc shows the list, whose first row lies under the pointer, and the click
  // there still follows the link of the article last read.
  const std::string script =
      "move " + at + "\nwait 200\nclick left\nwait 200\n" + keys({"1", "Enter", "Esc"}) +
      "click left\nwait 200\nmove 300 300\nwait 200\n" + keys({"Esc", "Esc", "y"});
  const ReaderRun run = run_reader("links", first_article(link_article, script));
  expect_ended_with_the_caption(run);
  EXPECT_EQ(
      events(run, navigation),
      (Strings{"open shadows.txt", "list, " + mark(1, 11), "open intro.txt", "list, " + mark(1, 11),
               "open shadows.txt", "list, " + mark(2, 3), "quit, end 0"}));
  // The link pointer (hot spot 3, 1) when the pointer came over the link, the arrow when it
  // left, and no change in between.
  Strings shapes;
  for (const Call& c : run.calls)
    if (c.ms >= browser_ready_ms && c.name == "svga_mouse_set_cursor") shapes.push_back(c.text);
  EXPECT_EQ(shapes, (Strings{"svga_mouse_set_cursor 3 1", "svga_mouse_set_cursor 1 3"}));
}

// --- The quit dialog ---------------------------------------------------------------------------

constexpr int panel_colour = 117;

TEST(BrowserQuit, NoPutsTheBrowserBackAsItWasAndOtherAnswersAreIgnored) {
  // The list with its third row marked; the dialog over it; what the dialog ignores; "N".
  // Then in section 7's viewer: Esc asks at once, "n" answers. Then "y".
  const std::string script = keys({"Esc", "Down", "Down"}) + "shot list.png\n" + keys({"Esc"}) +
                             "shot dialog.png\n" + keys({"Esc", "Enter", "q"}) +
                             "click right\nwait 200\nclick left\nwait 200\nshot ignored.png\n" +
                             keys({"N"}) + "shot list-after.png\n" + keys({"7"}) +
                             "shot help.png\n" + keys({"Esc", "n"}) + "shot help-after.png\n" +
                             keys({"Esc", "y"});
  ReaderSetup setup;
  setup.script = script;
  const ReaderRun run = run_reader("quit-dialog", setup);
  expect_ended_with_the_caption(run);
  EXPECT_EQ(events(run, navigation),
            (Strings{"list, " + mark(1, 11), unmark(1, 11) + ", " + mark(2, 11),
                     unmark(2, 11) + ", " + mark(3, 11), "quit, back", "open help.txt",
                     "quit, back", "quit, end 0"}));

  const ReadPng list = read_png(run.shot("list.png")), dialog = read_png(run.shot("dialog.png"));
  const ReadPng ignored = read_png(run.shot("ignored.png")),
                after = read_png(run.shot("list-after.png"));
  ASSERT_TRUE(list.ok && dialog.ok && ignored.ok && after.ok);
  EXPECT_TRUE(list.pixels == after.pixels) << "the list and its mark as they were";
  EXPECT_TRUE(dialog.pixels == ignored.pixels && dialog.palette == ignored.palette);
  EXPECT_EQ(pixel(dialog, 230, 280), panel_colour);
  // Colour 117 is the dialog's from then on: red 63, green 30, blue 26.
  const std::array<std::uint8_t, 3> red{255, 121, 105};
  EXPECT_TRUE(std::equal(red.begin(), red.end(), dialog.palette.begin() + 3 * panel_colour));
  auto palette_but_117 = [](const ReadPng& p) {
    auto palette = p.palette;
    std::fill_n(palette.begin() + 3 * panel_colour, 3, 0);
    return palette;
  };
  EXPECT_FALSE(std::equal(red.begin(), red.end(), list.palette.begin() + 3 * panel_colour));
  EXPECT_EQ(palette_but_117(list), palette_but_117(after));
  EXPECT_TRUE(std::equal(red.begin(), red.end(), after.palette.begin() + 3 * panel_colour));

  const ReadPng help = read_png(run.shot("help.png")),
                help_after = read_png(run.shot("help-after.png"));
  ASSERT_TRUE(help.ok && help_after.ok);
  EXPECT_TRUE(help.pixels == help_after.pixels && help.palette == help_after.palette);

  testing_support::expect_golden(run.shot("list.png"), "browser-list");
  testing_support::expect_golden(run.shot("dialog.png"), "browser-quit");
}

TEST(BrowserQuit, HeldOnNoItAnswersAtTheReleaseAndOnYesAtThePress) {
  // From 3000 ms: Esc (list), a click on the list's background leaves a release counted, Esc
  // (dialog) at 3400; No pressed at 3600 and let go at 4600; the dialog again at 4800 and Yes
  // pressed at 5000, never let go.
  const std::string script =
      keys({"Esc"}) + click("left", 600, 300) + keys({"Esc"}) +
      "move 365 250\npress left\nwait 1000\nshot held.png\nrelease left\nwait 200\n" +
      keys({"Esc"}) + "move 275 250\npress left\nwait 1000\n";
  ReaderSetup setup;
  setup.script = script;
  const ReaderRun run = run_reader("quit-held", setup);
  expect_ended_with_the_caption(run);
  EXPECT_EQ(events(run, navigation),
            (Strings{"list, " + mark(1, 11), "quit, back", "quit, end 0"}));
  const double back = time_of(run, "svga_block_put_xms 1 224 174 3");
  EXPECT_GE(back, 4600);
  EXPECT_LT(back, 4650);
  const ReadPng held = read_png(run.shot("held.png"));
  ASSERT_TRUE(held.ok);
  EXPECT_EQ(pixel(held, 230, 280), panel_colour) << "the dialog stays while No is held";
  const double end = time_of(run, "dos_end_program 0");
  EXPECT_GE(end, 5000);
  EXPECT_LT(end, 5050);
}

TEST(BrowserQuit, OpenedAndCancelledOftenItHoldsOneBackdropAtATime) {
  // Three handles: the bar, the now-playing box and one backdrop. A backdrop kept after No
  // would leave the next dialog without one, and its drawing on the screen.
  constexpr int cycles = 30;
  std::string script = keys({"Esc", "Esc", "n"}) + "shot first.png\n";
  for (int i = 0; i < cycles; ++i) script += keys({"Esc", "n"});
  script += "shot last.png\n" + keys({"Esc", "y"});
  ReaderSetup setup;
  setup.machine = "xms-handles=3";
  setup.script = script;
  const ReaderRun run = run_reader("quit-often", setup);
  expect_ended_with_the_caption(run);
  int held = 0, most = 0, saved = 0;
  for (const Call& c : run.calls) {
    if (c.text == "svga_block_get_xms 224 174 416 291") ++saved, most = std::max(most, ++held);
    if (c.name == "svga_xms_free" && c.args.at(0) == "3") --held;
  }
  EXPECT_EQ(saved, cycles + 2);
  EXPECT_EQ(most, 1);
  EXPECT_EQ(count_named(run, "svga_block_put_xms 1 224 174 3"),
            static_cast<std::size_t>(cycles + 1));
  const ReadPng first = read_png(run.shot("first.png")), last = read_png(run.shot("last.png"));
  ASSERT_TRUE(first.ok && last.ok);
  EXPECT_TRUE(first.pixels == last.pixels);
}

// --- The music ---------------------------------------------------------------------------------

struct MusicCase {
  bool sound;
  Strings events;
};

void PrintTo(const MusicCase& c, std::ostream* out) {
  *out << (c.sound ? "with sound" : "without sound");
}

class BrowserMusic : public ::testing::TestWithParam<MusicCase> {};

TEST_P(BrowserMusic, ButtonsAndKeysSwitchSongsAndTurnTheVolume) {
  const MusicCase& c = GetParam();
  // A song switch fades the music out for about a second first.
  auto song_key = [](const std::string& k) { return "key " + k + "\nwait 1500\n"; };
  auto song_click = [](int x) { return "click left " + std::to_string(x) + " 105\nwait 1500\n"; };
  const int prev = 7, next = 20, volume = 35;
  const std::string script =
      song_click(prev) + song_key("F2") + song_key("F3") + song_click(prev) + keys({"F10"}) +
      song_click(prev) + song_click(next) + keys({"F10"}) + song_key("F2") + keys({"F10"}) +
      song_key("F3") + song_click(next) + keys({"+", "-", "+"}) + click("left", volume, 105) +
      click("left", volume, 115) + keys({"F10", "-", "+"}) + keys({"Esc", "Esc", "y"});
  ReaderSetup setup;
  setup.sound = c.sound;
  setup.script = script;
  const ReaderRun run = run_reader(std::string("music-") + (c.sound ? "sound" : "nosound"), setup);
  expect_ended_with_the_caption(run);
  EXPECT_EQ(events(run, {"song", "volume", "stop", "list", "open"}), c.events);
  if (!c.sound) {
    for (const Call& call : run.calls) EXPECT_FALSE(call.name.starts_with("snd_")) << call.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserMusic,
    ::testing::Values(
        // Previous does nothing on song 1 nor F2; F3 and previous switch; F10 silences without a
        // stop; after it previous does nothing, next and F2 choose song 1, F3 song 2; next does
        // nothing on song 2. The volume is asked (255) and then set, within 0..64. The
        // shutdown fades the music out.
        MusicCase{true,
                  {"song sbomb.gdm", "song 8bitftw.gdm", "volume 0", "song 8bitftw.gdm", "volume 0",
                   "song 8bitftw.gdm", "volume 0", "song sbomb.gdm", "volume 255", "volume 255 63",
                   "volume 255 64", "volume 255", "volume 255 63", "volume 0", "volume 255",
                   "volume 255 1", "list", "volume 255 1 0, stop"}},
        // Without sound the buttons and keys do nothing at all.
        MusicCase{false, {"list"}}),
    [](const auto& tested) { return std::string(tested.param.sound ? "Sound" : "NoSound"); });

// --- A scrolled page ---------------------------------------------------------------------------

TEST(BrowserPicture, AScrolledPageShowsBothFacesInPlace) {
  Strings lines;
  for (int n = 1; n <= 60; ++n)
    lines.push_back("Line " + std::to_string(n) +
                    (n % 4 == 0 ? ": a ^marked stretch^ in the second face" : ": plain text"));
  // PgDn and three steps: v = 315, the first rule's placement.
  const ReaderRun run =
      run_reader("scrolled", first_article(lines, keys({"PgDn", "Down", "Down", "Down"}) +
                                                      "shot page.png\n" + quit_from_first_page));
  expect_ended_with_the_caption(run);
  EXPECT_EQ(markers(run).at(3), 325) << "315 / 585 of the track";
  testing_support::expect_golden(run.shot("page.png"), "browser-scrolled");
}

}  // namespace
