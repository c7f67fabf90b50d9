// Opening an article: the line store, the link table and the first page, on small issues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_fixture.h"

namespace {

using viewer_fixture::blank_row;
using viewer_fixture::coded_line;
using viewer_fixture::line_row;
using viewer_fixture::ViewerTest;

// Pads to the 80 characters a stored line has. The text must be no longer than that: the
// subtraction is unsigned, so 81 characters would ask for an enormous string and throw.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
const std::string blank_line(80, ' ');

TEST_F(ViewerTest, FirstPageShowsLinesOneToTwentyOneFromRow145) {
  open(coded_article(30));
  EXPECT_EQ(line_count, 30);
  EXPECT_EQ(view_offset, 0);
  // 30 lines less the 21 of a page, at 15 pixels each: 9 * 15 = 135.
  EXPECT_EQ(scroll_range, 135);
  EXPECT_TRUE(working_files().empty()) << "the working file is deleted";
  for (int y = 131; y <= 144; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, y), 255) << x << "," << y;
  for (int y = 145; y <= 459; ++y)
    EXPECT_EQ(shown(y), line_row((y - 130) / 15, (y - 130) % 15)) << y;
  EXPECT_EQ(shown(460), blank_row()) << "line 22 is not drawn";
  EXPECT_EQ(pixel(4, 470), 0) << "nothing below the article area";
}

TEST_F(ViewerTest, StoresTextLinesAndRecordsAsTheyStand) {
  std::string long_line;
  for (int i = 0; i < 100; ++i) long_line += static_cast<char>('0' + i % 10);
  long_line[79] = 'B';  // the 80th character, of which the area shows the left half
  long_line[80] = 'C';
  const std::vector<std::string> lines{
      "**LINK",
      "3,2,1,",  // before the line it names
      "first line",
      "**LINK ",  // with a blank after it: a text line
      "^link^ on line three",
      "**LINK",
      "3,2,2,",
      long_line,
      "**link",
      "",
  };
  auto text = article_bytes(lines);
  for (char c : std::string("no line end")) text.push_back(static_cast<std::uint8_t>(c));
  open(text);

  // Ten lines less two pairs of marker and record leave six; the unended tail is the seventh.
  ASSERT_EQ(line_count, 7);
  EXPECT_EQ(article_lines[1], padded("first line"));
  EXPECT_EQ(article_lines[2], padded("**LINK "));
  EXPECT_EQ(article_lines[3], padded("^link^ on line three"));
  // Cut at 80 characters, so the 'C' at index 80 is dropped.
  EXPECT_EQ(article_lines[4], long_line.substr(0, 80));
  EXPECT_EQ(article_lines[5], padded("**link"));
  EXPECT_EQ(article_lines[6], blank_line);
  EXPECT_EQ(article_lines[7], padded("no line end"));
  EXPECT_EQ(article_lines[8], blank_line);
  // Lines count from 1. Slot 0 has to stay blank because moves up near the top draw line v / 15,
  // which is 0 there.
  EXPECT_EQ(article_lines[0], blank_line);

  ASSERT_EQ(link_count, 2);
  // The number counts stored lines, not lines of the file, so 3 is the "^link^" line.
  EXPECT_EQ(link_line[1], 3);
  EXPECT_EQ(link_section[1], 2);
  EXPECT_EQ(link_article[1], 1);
  EXPECT_EQ(link_picture[1], "");
  EXPECT_EQ(link_line[2], 3);
  EXPECT_EQ(link_article[2], 2);

  // Line 4 lies in rows 190..204: its 80th character shows its left four columns, x 636..639.
  for (int x = 636; x <= 639; ++x) EXPECT_EQ(pixel(x, 195), 16 * 1 + 5) << x;
}

TEST_F(ViewerTest, OpeningBlanksLinesUpTo500AndEmptiesTheLinkTable) {
  std::vector<std::string> long_article;
  for (int n = 1; n <= 540; ++n) long_article.push_back(coded_line(n));
  for (int i = 1; i <= 10; ++i) {
    long_article.push_back("**LINK");
    // i % 3 + 1 runs 2, 3, 1, so no number is 0 and a field left uncleared shows up below.
    long_article.push_back(std::to_string(i) + ",2," + std::to_string(i % 3 + 1) + ",pic" +
                           std::to_string(i) + ".pcx");
  }
  // Fills both tables to their limits, so that the short article opened next has old contents in
  // every slot to replace.
  open(article_bytes(long_article));
  ASSERT_EQ(line_count, 540);
  ASSERT_EQ(link_count, 10);
  EXPECT_EQ(link_picture[10], "pic10.pcx");

  open(article_bytes({"short", "**LINK", "1,3,2,"}));
  EXPECT_EQ(line_count, 1);
  EXPECT_EQ(link_count, 1);
  EXPECT_EQ(link_line[1], 1);
  EXPECT_EQ(link_section[1], 3);
  EXPECT_EQ(link_article[1], 2);
  // Slot 1 holds the new link; the rest must be cleared.
  for (std::size_t i = 2; i <= 10; ++i) {
    EXPECT_EQ(link_line[i], 0) << i;
    EXPECT_EQ(link_section[i], 0) << i;
    EXPECT_EQ(link_article[i], 0) << i;
    EXPECT_EQ(link_picture[i], "") << i;
  }
  for (std::size_t n = 2; n <= 500; ++n) ASSERT_EQ(article_lines[n], blank_line) << n;
  // Lines 501..540 are written only by an article that long; they keep what they held.
  for (int n = 501; n <= 540; ++n)
    EXPECT_EQ(article_lines[static_cast<std::size_t>(n)], padded(coded_line(n))) << n;
}

}  // namespace
