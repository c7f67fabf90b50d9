// The article format's rules that the viewer's own tests do not reach: the lines of a file as
// the tools split them, the role of every line, the faces and the text form of a line, and the
// link words with the records they lead to. (The bounds are the viewer's tests': they read
// through the same reader.)
#include "formats/article_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace article_format;

TEST(ArticleFormat, FilesSplitIntoLinesAsTheLineInputReadsThem) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {""}},                          // an empty file is one empty line
      {"\n", {""}},         {"a", {"a"}},  // the last line needs no end
      {"a\n", {"a"}},                      // nor opens one
      {"a\r\n", {"a"}},     {"a\r\nb", {"a", "b"}},
      {"a\n\n", {"a", ""}}, {"a\rb\r\n", {"a\rb"}},  // a CR elsewhere is part of the line
      {"a\r", {"a\r"}},                              // also at the end of a last line without LF
      {"a\r\r\n", {"a\r"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split_lines(c.file), c.lines) << testing::PrintToString(c.file);
}

TEST(ArticleFormat, EveryLineHasItsRole) {
  ArticleReader reader;
  const std::vector<std::pair<std::string, LineRole>> file = {
      {"**LINK", LineRole::marker},
      {"1,2,3,pic.pcx", LineRole::record},
      {"text", LineRole::text},
      {"**LINK ", LineRole::text},  // not exactly the marker
      {"**LINK", LineRole::marker},
      {"**LINK", LineRole::record_left_out},  // the record line,
                                              // whatever it holds
      {"**LINK", LineRole::marker},
      {"1,2", LineRole::record_left_out},  // fewer than three commas
      {" **LINK", LineRole::text},
  };
  for (const auto& [line, role] : file) EXPECT_EQ(reader.take_line(line), role) << line;
  EXPECT_EQ(reader.article().lines.size(), 3u);
  EXPECT_EQ(reader.article().links, (std::vector<LinkRecord>{{1, 2, 3, "pic.pcx"}}));

  for (std::size_t n = reader.article().lines.size(); n < max_text_lines; ++n)
    ASSERT_EQ(reader.take_line("more"), LineRole::text);
  EXPECT_EQ(reader.take_line("more"), LineRole::text_left_out);
  for (std::size_t n = reader.article().links.size(); n < max_link_records; ++n) {
    ASSERT_EQ(reader.take_line("**LINK"), LineRole::marker);
    ASSERT_EQ(reader.take_line("1,0,0,pic.pcx"), LineRole::record);
  }
  EXPECT_EQ(reader.take_line("**LINK"), LineRole::marker);
  EXPECT_EQ(reader.take_line("1,0,0,pic.pcx"), LineRole::record_left_out);
}

TEST(ArticleFormat, FacesAndTextFormFollowTheTwoFaceWriter) {
  struct Case {
    std::string line;
    std::string faces;  // 0 normal, 1 link, a character each
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a^bc^d", "001100", "a^bc d"},  // the opening '^' as itself, the closing one blank
      {"^x", "01", "^x"},              // an unpaired '^' runs to the end of the line
      {"^^", "00", "^ "},
      {"^^^y", "0001", "^ ^y"},
      {"^a^^b^", "010010", "^a ^b "},
      {"x\x82^\xC4\xCD^", "000110", "x\u00E9^\u2500\u2550 "},  // bytes the faces draw blank
      {"\x01\x7F\xFF", "000", "\u263A\u2302\u00A0"},
  };
  for (const Case& c : cases) {
    std::string faces;
    for (const Face f : line_faces(c.line)) faces += f == Face::link ? '1' : '0';
    EXPECT_EQ(faces, c.faces) << c.line;
    EXPECT_EQ(line_text(c.line), c.text) << c.line;
  }
}

TEST(ArticleFormat, LinkWordsLeadToTheRecordsOfTheirLine) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<LinkRecord> links;
    std::vector<LinkedRun> runs;
  };
  const LinkRecord to_article{1, 2, 3, ""}, picture_1{1, 0, 0, "a.pcx"},
      picture_2{1, 0, 0, "b.pcx"};
  const LinkRecord elsewhere{2, 4, 1, ""};
  const std::vector<Case> cases = {
      {"one run, one record", "See ^here^.", {elsewhere, to_article}, {{5, 4, {1}}}},
      {"runs by rank",
       "^one^, ^two^",
       {picture_1, elsewhere, picture_2},
       {{1, 3, {0}}, {8, 3, {2}}}},
      {"fewer records: all of them", "^a^ ^b^", {picture_1}, {{1, 1, {0}}, {5, 1, {0}}}},
      {"more records: all of them", "^a^", {picture_1, picture_2}, {{1, 1, {0, 1}}}},
      {"no record: only highlighted", "^a^", {elsewhere}, {{1, 1, {}}}},
      {"blanks are no words", "a ^  ^ b", {to_article}, {}},
      {"a run to the end of the line", "x ^y", {to_article}, {{3, 77, {0}}}},
  };
  for (const Case& c : cases) {
    Article article;
    article.lines = {stored_line(c.line), stored_line("second")};
    article.links = c.links;
    const std::vector<LinkedRun> runs = linked_runs(article, 1);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].first, c.runs[i].first) << c.what;
      EXPECT_EQ(runs[i].length, c.runs[i].length) << c.what;
      EXPECT_EQ(runs[i].slots, c.runs[i].slots) << c.what;
    }
  }
  EXPECT_TRUE(linked_runs(Article{}, 1).empty());
}

}  // namespace
