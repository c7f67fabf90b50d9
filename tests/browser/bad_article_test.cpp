// Articles are outside input. Damaged and oversized ones are read into the bounded tables as
// the viewer says it bounds them, and then scrolled, jumped and clicked over everywhere: the
// sanitizer build (with the standard library's bounds checks) sees every read and write.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser/screen_layout.h"
#include "browser/scrolling.h"
#include "viewer_fixture.h"

namespace {

using viewer_fixture::coded_line;
using viewer_fixture::ViewerTest;

struct Link {
  int line, section, article;
  std::string picture;
  bool operator==(const Link&) const = default;
};

void PrintTo(const Link& l, std::ostream* out) {
  *out << "{" << l.line << "," << l.section << "," << l.article << ",\"" << l.picture << "\"}";
}

using Article = std::pair<int, int>;

struct BadArticle {
  const char* name;
  std::vector<std::string> lines;  // each ended by CR LF
  std::string tail;                // after them, without a line end
  int lines_stored;
  std::string last_stored;  // line lines_stored of the store, before padding
  std::vector<Link> links;
  std::set<Article> opened;  // what clicks anywhere on the article open
};

void PrintTo(const BadArticle& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> coded(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(coded_line(n));
  return lines;
}

std::vector<std::string> with_records(std::vector<std::string> lines,
                                      const std::vector<std::string>& records) {
  for (const std::string& record : records) {
    lines.push_back("**LINK");
    lines.push_back(record);
  }
  return lines;
}

BadArticle over_540_lines() {
  auto lines = with_records(coded(600), {"600,2,1,", "540,2,2,"});
  lines.push_back("**LINK");  // the last line, its record missing
  return {"over_540_lines", lines, "", 540, coded_line(540), {{600, 2, 1, ""}, {540, 2, 2, ""}},
          {{2, 2}}};
}

BadArticle over_10_records() {
  std::vector<std::string> records(9, "2,9,1,");  // a section the issue lacks: the search goes on
  records.push_back("2,2,3,");
  records.push_back("1,2,1,");  // the 11th and 12th are left out
  records.push_back("1,2,2,");
  std::vector<Link> links(9, Link{2, 9, 1, ""});
  links.push_back({2, 2, 3, ""});
  return {"over_10_records", with_records(coded(3), records), "", 3, coded_line(3), links,
          {{2, 3}}};
}

BadArticle broken_records() {
  // Fewer than three commas is no link; so is the empty record of a "**LINK" at the end.
  return {"broken_records", with_records(coded(2), {"1,2,1", "1,2", "", "12", "2,2,2,"}),
          "**LINK",         2,
          coded_line(2),    {{2, 2, 2, ""}},
          {{2, 2}}};
}

// Numbers: blanks, a sign, digits up to the first other character, 0 without digits, beyond
// 16 bits the nearest bound. A value wrapped to 16 bits would open articles here (65538 is line
// 2, 65537 section 1). Picture links lie on lines no click reaches: they are another test's.
BadArticle odd_numbers() {
  return {"odd_numbers",
          with_records(coded(6), {" 2 , +2 ,  1 ,  pic.pcx  ", "3abc,2x,3y,", "1 2,2,2,", "x,2,z,",
                                  "32767,0,0,\"open", "65538,1,2,", "4,65537,1,", "5,1,65539,",
                                  "99999999999999999999,2,1,", "-32768,-99999,1,\"a b.pcx\" tail"}),
          "",
          6,
          coded_line(6),
          {{2, 2, 1, "pic.pcx"},
           {3, 2, 3, ""},
           {1, 2, 2, ""},
           {0, 2, 0, ""},
           {32767, 0, 0, "open"},
           {32767, 1, 2, ""},
           {4, 32767, 1, ""},
           {5, 1, 32767, ""},
           {32767, 2, 1, ""},
           {-32768, -32768, 1, "a b.pcx"}},
          {{2, 1}, {2, 3}, {2, 2}}};
}

// Kept as read; a click on them does nothing. Line 0 and the line after the last are places
// that a click can map to.
BadArticle outside_the_issue() {
  return {"outside_the_issue",
          with_records(coded(7), {"1,8,1,", "2,2,4,", "3,2,0,", "4,7,2,", "5,32767,32767,",
                                  "6,2,-1,", "0,2,1,", "8,2,2,"}),
          "",
          7,
          coded_line(7),
          {{1, 8, 1, ""},
           {2, 2, 4, ""},
           {3, 2, 0, ""},
           {4, 7, 2, ""},
           {5, 32767, 32767, ""},
           {6, 2, -1, ""},
           {0, 2, 1, ""},
           {8, 2, 2, ""}},
          {}};
}

BadArticle empty_article() { return {"empty_article", {}, "", 1, "", {}, {}}; }

BadArticle odd_bytes() {
  std::string bytes = "AAB";
  for (int c = 1; c < 256; ++c)
    if (c != '\n') bytes += static_cast<char>(c);
  return {"odd_bytes", {bytes, std::string(3, '\0') + "AAC"}, "AAD\r", 3, "AAD\r", {}, {}};
}

class BadArticles : public ViewerTest, public ::testing::WithParamInterface<BadArticle> {
 protected:
  void open_case() {
    const BadArticle& c = GetParam();
    auto text = article_bytes(c.lines);
    text.insert(text.end(), c.tail.begin(), c.tail.end());
    open(text);
  }

  void expect_view_in_bounds() {
    ASSERT_GE(view_offset, 0);
    ASSERT_LE(view_offset, std::max<int>(scroll_range, 0) + 5);
  }

  void press(const std::string& key) {
    last_key = key;
    viewer_key();
    expect_view_in_bounds();
  }

  // Presses the key until the view stops moving.
  void hold(const std::string& key) {
    for (int i = 0; i < 2000; ++i) {
      const std::int16_t before = view_offset;
      press(key);
      if (view_offset == before) return;
    }
    FAIL() << "the view kept moving";
  }

  // A link click on every row of the area at the present view; an opened article is noted and
  // the damaged one opened again at the same view.
  void click_every_row() {
    const std::int16_t v = view_offset;
    for (int y = article_area_top; y < article_area_bottom; ++y) {
      mouse_y = static_cast<std::int16_t>(y);
      if (!link_click()) continue;
      ASSERT_GE(current_section, 1);
      ASSERT_LE(current_section, 7);
      ASSERT_GE(current_article, 1);
      ASSERT_LE(current_article, section_counts[static_cast<std::size_t>(current_section)]);
      opened.insert({current_section, current_article});
      reopen();
      view_offset = v;
    }
  }

  std::set<Article> opened;
};

TEST_P(BadArticles, AreBoundedToTheTablesAndScrollClickAndJumpSafely) {
  const BadArticle& c = GetParam();
  open_case();
  ASSERT_EQ(line_count, c.lines_stored);
  std::string last = c.last_stored.substr(0, 80);
  last.resize(80, ' ');
  EXPECT_EQ(article_lines[static_cast<std::size_t>(line_count)], last);
  EXPECT_EQ(scroll_range, (c.lines_stored - page_lines) * line_pitch);
  std::vector<Link> links;
  for (std::size_t i = 1; i <= static_cast<std::size_t>(link_count); ++i)
    links.push_back({link_line[i], link_section[i], link_article[i], link_picture[i]});
  EXPECT_EQ(links, c.links);
  EXPECT_TRUE(working_files().empty());

  click_every_row();
  hold(key_page_down);
  hold(key_down);
  EXPECT_GT(view_offset, scroll_range) << "Down goes on while v <= scroll_range";
  click_every_row();
  hold(key_page_up);
  hold(key_up);
  EXPECT_LT(view_offset, step_pixels);
  for (const int x : {0, 1, 25, 49, 50, 68, 69, 319, 569, 570, 590, 591, 615, 639}) {
    mouse_x = static_cast<std::int16_t>(x);
    mouse_y = bar_click_top + 4;
    bar_click();
    expect_view_in_bounds();
    const int marker = scroll_marker_x();
    EXPECT_GE(marker, scroll_marker_first_x) << x;
    if (view_offset <= std::max<int>(scroll_range, 0)) {
      EXPECT_LE(marker, scroll_marker_last_x) << x;
    }
  }
  click_every_row();
  EXPECT_EQ(opened, c.opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadArticles,
                         ::testing::Values(over_540_lines(), over_10_records(), broken_records(),
                                           odd_numbers(), outside_the_issue(), empty_article(),
                                           odd_bytes()),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
