// The text and the screen come from one reading: the article the tools, the edition and the
// web page read from a file's bytes (the article format's read_article) is the one the viewer
// reads through the DOS services' line input into its line store and link table, for files of
// every awkward shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/article_format.h"
#include "viewer_fixture.h"

namespace {

using viewer_fixture::ViewerTest;

struct File {
  const char* what;
  std::string bytes;
};

void PrintTo(const File& f, std::ostream* out) { *out << f.what; }

std::string lines(int count, const std::string& text, const std::string& end) {
  std::string out;
  for (int n = 0; n < count; ++n) out += text + std::to_string(n + 1) + end;
  return out;
}

class ArticleTextTest : public ViewerTest, public testing::WithParamInterface<File> {};

TEST_P(ArticleTextTest, ViewerStoresWhatTheFormatReads) {
  const std::string& bytes = GetParam().bytes;
  open(archive_tools::Bytes(bytes.begin(), bytes.end()));
  const article_format::Article article = article_format::read_article(bytes);

  ASSERT_EQ(line_count, static_cast<int>(article.lines.size()));
  for (std::size_t n = 1; n <= article.lines.size(); ++n)
    EXPECT_EQ(article_lines[n], article.lines[n - 1]) << "line " << n;
  ASSERT_EQ(link_count, static_cast<int>(article.links.size()));
  for (std::size_t slot = 1; slot <= article.links.size(); ++slot) {
    const article_format::LinkRecord& r = article.links[slot - 1];
    EXPECT_EQ(link_line[slot], r.line) << "slot " << slot;
    EXPECT_EQ(link_section[slot], r.section) << "slot " << slot;
    EXPECT_EQ(link_article[slot], r.article) << "slot " << slot;
    EXPECT_EQ(link_picture[slot], r.picture) << "slot " << slot;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ArticleTextTest,
    testing::Values(File{"empty", ""}, File{"lf_ends", "one\ntwo\n\nfour\n"},
                    File{"crlf_and_lone_cr", "one\r\ntw\ro\r\n\r\nlast\r"},
                    File{"no_last_end", "one\r\n**LINK\r\n1, 2 ,1,\"pic.pcx\r\nlast"},
                    File{"link_last", "one\r\n**LINK"},
                    File{"link_then_link", "**LINK\r\n**LINK\r\n**LINK\r\n1,0,0,a.pcx\r\n"},
                    File{"bytes_of_every_kind",
                         std::string("\x01\x7F\x82\xC4\xFF\t^x^\0z\r\n", 13)},
                    File{"long_and_many", lines(560, std::string(90, 'x'), "\r\n") +
                                              lines(12, "**LINK\r\n3,0,0,p", ".pcx\r\n")}),
    [](const testing::TestParamInfo<File>& file) { return std::string(file.param.what); });

}  // namespace
