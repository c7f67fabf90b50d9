// --open S/A[/L]: the reader started at a place of the issue shows what a reader who typed their
// way there sees; a place the issue lacks is said in one line and the reader starts as usual; a
// malformed place is a bad host option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/screen_layout.h"
#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/reader_run.h"

namespace {

using testing_support::article_text;
using testing_support::read_png;
using testing_support::ReaderRun;
using testing_support::ReaderSetup;
using testing_support::run_reader;

// Long enough for the typed keys to bring the reader there from its start, intro and all, and for
// the article to settle; then the picture, the pointer moved out of the article area.
constexpr const char* settle_and_shoot = "wait 12000\nmove 320 40\nwait 100\nshot place.png\n";

// A name for a scratch folder: the place with '-' for '/'.
std::string run_name(const std::string& prefix, std::string place) {
  std::replace(place.begin(), place.end(), '/', '-');
  return prefix + "-" + place;
}

// Each key typed, then 300 ms for the reader to answer.
std::string keys_typed(const std::vector<std::string>& keys) {
  std::string script;
  for (const std::string& key : keys) script += "key " + key + "\nwait 300\n";
  return script;
}

// The reader started at the place, its picture once the place is up.
ReaderRun opened(const std::string& name, const std::string& place, const ReaderSetup& base = {}) {
  ReaderSetup setup = base;
  setup.skip = false;
  setup.options = {"--open", place};
  setup.script = settle_and_shoot;
  return run_reader(name, setup);
}

// A reader who cuts the intro short and types the keys, its picture after them.
ReaderRun typed(const std::string& name, const std::vector<std::string>& keys) {
  ReaderSetup setup;
  setup.script = keys_typed(keys) + settle_and_shoot;
  return run_reader(name, setup);
}

bool same_picture(const ReaderRun& a, const ReaderRun& b) {
  const auto one = read_png(a.shot("place.png")), other = read_png(b.shot("place.png"));
  return one.ok && other.ok && one.pixels == other.pixels && one.palette == other.palette;
}

TEST(Open, APlaceShowsWhatAReaderWhoTypedTheWayThereSees) {
  struct Case {
    const char* place;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"3/2", {"3", "Down", "Enter"}},  // an article of a section of several
      {"3", {"3"}},                     // a section's list
      {"7/1", {"7"}},                   // the one article of its section
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    const std::string name = run_name("place", c.place);
    const ReaderRun open = opened(name, c.place);
    EXPECT_EQ(open.result.status, 0);
    EXPECT_EQ(open.result.err, "");
    EXPECT_TRUE(same_picture(open, typed(name + "-typed", c.keys)));
  }
}

// The line named by S/A/L is at the top of the article area: the area shows exactly what it shows
// of an article opened at its start whose first line that is (the other lines are blank, so that
// nothing else is in view).
TEST(Open, ALineOfTheArticleIsAtTheTopOfTheArea) {
  constexpr int line = 123;  // pages and steps both: 122 lines are 6 pages and 6 steps down
  auto article_with_text_on = [](int text_line) {
    std::vector<std::string> lines(300);
    lines[static_cast<std::size_t>(text_line - 1)] = "  The line that was asked for.";
    const archive_tools::Bytes text = article_text(lines);
    ReaderSetup setup;
    setup.change = [text](const std::string& name, archive_tools::Bytes& data) {
      if (name == "VACATION.TXT") data = text;  // section 3, article 2
    };
    return setup;
  };
  const ReaderRun at_line =
      opened("line", "3/2/" + std::to_string(line), article_with_text_on(line));
  const ReaderRun at_start = opened("line-start", "3/2", article_with_text_on(1));
  EXPECT_EQ(at_line.result.err, "");
  const auto shown = read_png(at_line.shot("place.png")),
             wanted = read_png(at_start.shot("place.png"));
  ASSERT_TRUE(shown.ok && wanted.ok);
  // The article area, rows 131..460.
  const auto area = [](const testing_support::ReadPng& png) {
    return std::vector<std::uint8_t>(png.pixels.begin() + article_area_top * png.width,
                                     png.pixels.begin() + (article_area_bottom + 1) * png.width);
  };
  const std::vector<std::uint8_t> wanted_area = area(wanted);
  ASSERT_NE(std::adjacent_find(wanted_area.begin(), wanted_area.end(), std::not_equal_to<>()),
            wanted_area.end())
      << "the text is in view at the start";
  EXPECT_TRUE(area(shown) == wanted_area);
}

TEST(Open, APlaceTheIssueLacksIsSaidAndTheReaderStartsAsUsual) {
  ReaderSetup plain;
  plain.script = "move 320 40\nwait 100\nshot place.png\n";
  const ReaderRun usual = run_reader("usual", plain);
  for (const char* place : {"8", "3/7", "7/2", "7/2/10", "9999999/1", "3/12345678901234567890"}) {
    SCOPED_TRACE(place);
    ReaderSetup setup = plain;
    setup.options = {"--open", place};
    const ReaderRun run = run_reader(run_name("lacking", place), setup);
    EXPECT_EQ(run.result.err, std::string("quintral: the issue has no place ") + place +
                                  "; the reader starts at its beginning\n");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.last_line(), issue_caption);
    EXPECT_TRUE(same_picture(run, usual));
  }
}

TEST(Open, AMalformedPlaceIsABadOption) {
  const std::string here = testing_support::make_scratch_directory("open-malformed");
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const std::string needs = "option '--open' needs a place S, S/A or S/A/L, not ";
  const Case cases[] = {
      {{"--open", "3/"}, needs + "'3/'"},
      {{"--open", "0"}, needs + "'0'"},
      {{"--open", "1/2/3/4"}, needs + "'1/2/3/4'"},
      {{"--open=x/1"}, needs + "'x/1'"},
      {{"--open"}, "option '--open' needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> arguments{"--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = testing_support::run_program(arguments, here);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "quintral: " + c.line + "\nTry 'quintral --help'.\n");
  }
}

}  // namespace
