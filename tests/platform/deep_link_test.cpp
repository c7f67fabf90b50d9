// Places of the issue named from outside (the page's address, --open) and the keys a reader
// types to reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/screen_layout.h"
#include "platform/hosts/observers/deep_link.h"

namespace {

using Names = std::vector<std::string>;

Names repeated(const char* name, int count) { return Names(static_cast<std::size_t>(count), name); }

Names joined(std::initializer_list<Names> parts) {
  Names all;
  for (const Names& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(DeepLink, PlacesAreReadAsSectionArticleAndLine) {
  struct Case {
    const char* text;
    bool valid;
    machine::Place place;
  };
  const Case cases[] = {
      {"#3/2", true, {3, 2, 0}},
      {"1/1", true, {1, 1, 0}},
      {"#3", true, {3, 0, 0}},
      {"2/1/40", true, {2, 1, 40}},
      {"#7/1/999", true, {7, 1, 999}},
      {"", false, {}},
      {"#", false, {}},
      {"#3/", false, {}},
      {"#/2", false, {}},
      {"#3/0", false, {}},
      {"#0/1", false, {}},
      {"#x/1", false, {}},
      {"#-1/2", false, {}},
      {"#3/ 2", false, {}},
      {"#3/2/1/1", false, {}},
      {"#1000/1", true, {1000, 1, 0}},
      {"3//2", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto place = machine::parse_place(c.text);
    ASSERT_EQ(place.has_value(), c.valid);
    if (!place) continue;
    EXPECT_EQ(place->section, c.place.section);
    EXPECT_EQ(place->article, c.place.article);
    EXPECT_EQ(place->line, c.place.line);
    EXPECT_EQ("#" + machine::place_text(*place), std::string(c.text[0] == '#' ? "" : "#") + c.text);
  }
}

TEST(DeepLink, ANumberTooLargeForAnyIssueIsAPlaceNoIssueHas) {
  // However many digits: a place, which the keys then find missing (not a malformed text).
  for (const char* text : {"9999999/1", "1/99999999999999999999", "2/1/123456789012"}) {
    SCOPED_TRACE(text);
    const auto place = machine::parse_place(text);
    ASSERT_TRUE(place.has_value());
    EXPECT_LT(machine::place_key_names(*place, {11, 3, 6, 2, 3, 5, 1}).size(), 100u);
  }
  EXPECT_EQ(machine::parse_place("9999999/1")->section, 1000000);
  EXPECT_TRUE(
      machine::place_key_names(*machine::parse_place("9999999/1"), {11, 3, 6, 2, 3, 5, 1}).empty());
  // A line past what any article holds: the keys to its last line, as many as for line 540.
  EXPECT_EQ(machine::place_key_names({2, 1, 123456}, {11, 3, 6, 2, 3, 5, 1}),
            machine::place_key_names({2, 1, 540}, {11, 3, 6, 2, 3, 5, 1}));
}

TEST(DeepLink, TheKeysAReaderTypesToReachAPlace) {
  const std::vector<int> counts{11, 3, 6, 2, 3, 5, 1};
  struct Case {
    machine::Place place;
    Names keys;
  };
  const Case cases[] = {
      {{3, 2, 0}, {"3", "Down", "Enter"}},
      {{1, 1, 0}, {"1", "Enter"}},
      {{1, 11, 0}, joined({{"1"}, repeated("Down", 10), {"Enter"}})},
      {{7, 1, 0}, {"7"}},  // a section of one article opens it when chosen
      {{3, 0, 0}, {"3"}},  // a section's list
      {{8, 1, 0}, {}},
      {{3, 7, 0}, {}},
      {{0, 1, 0}, {}},
      // A line: at the top of the area, by pages and then steps of 5 pixels (3 to a line).
      {{3, 2, 1}, {"3", "Down", "Enter"}},
      {{3, 2, 2}, {"3", "Down", "Enter", "Down", "Down", "Down"}},
      {{7, 1, 21}, joined({{"7", "PgDn"}})},
      {{7, 1, 30}, joined({{"7", "PgDn"}, repeated("Down", 27)})},
      {{2, 1, 300}, joined({{"2", "Enter"}, repeated("PgDn", 14), repeated("Down", 57)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(machine::place_text(c.place));
    EXPECT_EQ(machine::place_key_names(c.place, counts), c.keys);
  }
}

// Whatever the article's length, the keys bring the line into view: the scroll keys' own
// conditions (Down while v <= range, PgDn while v <= range - 299) stop them at its end.
TEST(DeepLink, TheKeysOfALineBringItIntoViewInArticlesOfEveryLength) {
  for (int lines = 1; lines <= 540; ++lines) {
    const int range = (lines - page_lines) * line_pitch;
    for (int line = 1; line <= lines; ++line) {
      int v = 0;
      for (const std::string& key : machine::place_key_names({7, 1, line}, {1, 1, 1, 1, 1, 1, 1})) {
        if (key == "PgDn" && v <= range - page_pixels + 1) v += page_pixels;
        if (key == "Down" && v <= range) v += step_pixels;
      }
      const int top =
          first_line_top + line_pitch * (line - 1) - v;  // the line's top row on the screen
      ASSERT_TRUE(top >= article_area_top && top + line_pitch - 1 <= article_area_bottom)
          << "line " << line << " of " << lines << " at v " << v;
    }
  }
}

// From wherever the view stands, a line of the text clicked: the fewest keys that show it whole,
// none when it is, and the scroll keys' own conditions stop them at the article's ends. The
// line's top after a move down is 130 + 15 L - v, after a move up 131 + 15 L - v.
TEST(DeepLink, TheKeysFromTheViewShowTheLineWithTheFewestMoves) {
  const struct {
    int v, line;
    Names keys;
  } cases[] = {
      {0, 1, {}},
      {0, 21, {}},
      {0, 22, {"Down", "Down", "Down"}},
      {0, 42, {"PgDn", "Down", "Down", "Down"}},
      {314, 21, {}},
      {315, 21, {"Up", "Up", "Up"}},
      {620, 1, {"PgUp", "PgUp", "Up", "Up", "Up", "Up"}},
      {16, 2, {}},
      {16, 1, {"Up", "Up", "Up", "Up"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(machine::line_key_names(c.v, c.line), c.keys) << "v " << c.v << ", line " << c.line;

  for (const int lines : {5, 21, 60, 540}) {
    const int range = (lines - page_lines) * line_pitch;
    for (int from = 0; from <= std::max(range + step_pixels, 0); from += 7) {
      for (int line = 1; line <= lines; ++line) {
        int v = from;
        bool up = false;
        const Names keys = machine::line_key_names(from, line);
        for (const std::string& key : keys) {
          if (key == "PgDn" && v <= range - page_pixels + 1) v += page_pixels;
          if (key == "Down" && v <= range) v += step_pixels;
          if (key == "PgUp" && v >= page_pixels) v -= page_pixels, up = true;
          if (key == "Up" && v >= step_pixels) v -= step_pixels, up = true;
        }
        const int top = first_line_top + up + line_pitch * (line - 1) - v;
        ASSERT_TRUE(top >= article_area_top && top + line_pitch - 1 <= article_area_bottom)
            << "line " << line << " of " << lines << " from " << from << ": at " << v;
      }
    }
  }
}

}  // namespace
