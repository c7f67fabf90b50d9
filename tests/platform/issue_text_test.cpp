// The issue's articles as the web page's text: every article of the table of contents, read from
// an archive made here, its lines as Unicode cell for cell, its faces and its link words with
// where they lead, and what is wrong with an archive that lacks an article.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "archive.h"
#include "platform/hosts/observers/issue_text.h"

namespace {

using archive_tools::Bytes;
using archive_tools::Entry;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The entries of the table of contents the program carries, in its order.
std::vector<std::string> table_entries() {
  std::vector<std::string> problems;
  std::vector<std::string> names;
  for (const machine::IssueArticle& a : machine::read_issue_articles({}, problems))
    names.push_back(a.entry);
  return names;
}

// An archive of every article of the table, each "Article S/A", the first one given.
Bytes archive_with_first(const std::string& first, bool leave_out_first = false) {
  std::vector<Entry> entries;
  std::vector<std::string> problems;
  bool is_first = true;
  for (const machine::IssueArticle& a : machine::read_issue_articles({}, problems)) {
    if (is_first && leave_out_first) {
      is_first = false;
      continue;
    }
    std::string stored = a.entry;  // the archive stores names in upper case
    for (char& c : stored) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    entries.push_back({stored, bytes_of(is_first ? first
                                                 : "Article " + std::to_string(a.section) + "/" +
                                                       std::to_string(a.article) + "\r\n")});
    is_first = false;
  }
  Bytes archive;
  std::string error;
  EXPECT_TRUE(archive_tools::build_archive(entries, archive, error)) << error;
  return archive;
}

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

TEST(IssueText, HoldsEveryArticleOfTheTableInOrder) {
  const std::vector<std::string> names = table_entries();
  ASSERT_FALSE(names.empty());
  std::vector<std::string> problems;
  const std::vector<machine::IssueArticle> articles =
      machine::read_issue_articles(archive_with_first("First\r\n"), problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(articles.size(), names.size());
  EXPECT_EQ(articles.back().text.lines,
            std::vector<std::string>{padded("Article " + std::to_string(articles.back().section) +
                                            "/" + std::to_string(articles.back().article))});
  const std::string json = machine::issue_text_json(archive_with_first("First\r\n"));
  EXPECT_EQ(json.rfind("{\"articles\":[{\"section\":1,\"article\":1,\"entry\":\"" + names[0] +
                           "\",\"lines\":[\"" + padded("First") +
                           "\"],\"faces\":[\"\"],\"links\":[]}",
                       0),
            0u)
      << json.substr(0, 200);
  EXPECT_NE(json.find("],\"problems\":[]}"), std::string::npos);
}

TEST(IssueText, LinesAreUnicodeCellForCellWithTheirFacesAndLinks) {
  // A box-drawing line and an accent (code page 437), a quote and a backslash (JSON's to
  // escape), link words to an article, to one the table lacks, and to a picture.
  const std::string article =
      "\xC4\xC4 caf\x82 \"q\" \\\r\n"
      "See ^Coding^ or ^nowhere^.\r\n"
      "A ^picture^\r\n"
      "**LINK\r\n2, 2, 1, \r\n"
      "**LINK\r\n2, 9, 1, \r\n"
      "**LINK\r\n3, 0, 0, \"PIC.PCX\"\r\n";
  const std::string json = machine::issue_text_json(archive_with_first(article));
  // 13 cells, each '"' and '\\' escaped.
  const std::string first_line = "\u2500\u2500 caf\u00E9 \\\"q\\\" \\\\" + std::string(67, ' ');
  EXPECT_NE(json.find("\"lines\":[\"" + first_line + "\","), std::string::npos)
      << json.substr(0, 600);
  const std::string faces = std::string(5, '0') + std::string(6, '1') + std::string(6, '0') +
                            std::string(7, '1') + std::string(56, '0');
  EXPECT_NE(json.find("\"faces\":[\"\",\"" + faces + "\","), std::string::npos)
      << json.substr(0, 600);
  // Two runs, two records: each run leads to the record of its rank; the article the table
  // lacks is left out.
  EXPECT_NE(
      json.find(
          "\"links\":[{\"line\":2,\"first\":5,\"length\":6,\"to\":[{\"section\":2,\"article\":1}]},"
          "{\"line\":2,\"first\":17,\"length\":7,\"to\":[]},"
          "{\"line\":3,\"first\":3,\"length\":7,\"to\":[{\"picture\":\"PIC.PCX\"}]}]"),
      std::string::npos)
      << json.substr(0, 900);
}

TEST(IssueText, AnArticleMissingFromTheArchiveIsAProblemAndHasNoLines) {
  const std::string json = machine::issue_text_json(archive_with_first("", true));
  EXPECT_NE(json.find("\"lines\":[],\"faces\":[],\"links\":[]}"), std::string::npos)
      << json.substr(0, 300);
  EXPECT_NE(
      json.find("\"problems\":[\"\\\"" + table_entries()[0] + "\\\" is not in the archive\"]"),
      std::string::npos)
      << json.substr(json.size() - 200);
  // An archive that is not one: every article a problem, none a crash.
  std::vector<std::string> problems;
  machine::read_issue_articles(bytes_of("QN"), problems);
  EXPECT_EQ(problems.size(), table_entries().size() + 1);
}

}  // namespace
