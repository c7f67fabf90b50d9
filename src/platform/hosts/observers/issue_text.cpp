/*
 * Reads the articles that the program's table of contents names out of an issue archive and writes
 * them, with their faces and links, as one JSON string. The reading walks the table and not the
 * archive, so the result follows the table's order and an entry that fails still takes its place,
 * with a message in the problem list. The writing appends to a single output string, where each
 * helper adds one complete value or member and its caller sets the commas between them.
 */
#include "platform/hosts/observers/issue_text.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "formats/archive_format.h"
#include "formats/cp437.h"
#include "issue_texts.inc"

namespace machine {
namespace {

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // Where plain char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
    // for control characters below; as an unsigned byte it is 195 and is copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

bool in_table_of_contents(int section, int article) {
  // The section is checked before it indexes the counts, so the numbers of a link record may be
  // out of range.
  constexpr int sections = static_cast<int>(std::size(issue_article_counts));
  return section >= 1 && section <= sections && article >= 1 &&
         article <= issue_article_counts[section - 1];
}

void append_link_targets(std::string& out, const article_format::Article& article,
                         const article_format::LinkedRun& run) {
  out += "\"to\":[";
  bool first = true;
  for (const std::size_t slot : run.slots) {
    const article_format::LinkRecord& record = article.links[slot];
    // A skipped target writes nothing, which is why the comma hangs on the flag and not on the
    // position in slots. When every target is skipped the link still appears, with an empty "to".
    if (record.opens_article() && !in_table_of_contents(record.section, record.article)) continue;
    if (!first) out += ',';
    first = false;
    if (record.opens_article()) {
      out += "{\"section\":" + std::to_string(record.section) +
             ",\"article\":" + std::to_string(record.article) + '}';
    } else {
      out += "{\"picture\":";
      append_json_string(out, cp437::to_utf8(record.picture));
      out += '}';
    }
  }
  out += ']';
}

void append_article(std::string& out, const IssueArticle& a) {
  out += "{\"section\":" + std::to_string(a.section) + ",\"article\":" + std::to_string(a.article) +
         ",\"entry\":";
  append_json_string(out, a.entry);
  const std::vector<std::string>& lines = a.text.lines;
  out += ",\"lines\":[";
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) out += ',';
    append_json_string(out, article_format::line_text(lines[n]));
  }
  out += "],\"faces\":[";
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) out += ',';
    std::string digits;
    bool marked = false;
    // The digits are collected for the whole line before it is known whether they are needed: one
    // link face anywhere keeps them all, as in "0011100".
    for (const article_format::Face face : article_format::line_faces(lines[n])) {
      marked = marked || face == article_format::Face::link;
      digits += face == article_format::Face::link ? '1' : '0';
    }
    out += marked ? '"' + digits + '"' : std::string("\"\"");
  }
  out += "],\"links\":[";
  bool first = true;
  // linked_runs takes the line number from 1, unlike the index into lines above, and the same
  // number goes out as "line".
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    for (const article_format::LinkedRun& run : article_format::linked_runs(a.text, n)) {
      if (!first) out += ',';
      first = false;
      out += "{\"line\":" + std::to_string(n) + ",\"first\":" + std::to_string(run.first) +
             ",\"length\":" + std::to_string(run.length) + ',';
      append_link_targets(out, a.text, run);
      out += '}';
    }
  }
  out += "]}";
}

}  // namespace

std::vector<IssueArticle> read_issue_articles(std::span<const std::uint8_t> archive,
                                              std::vector<std::string>& problems) {
  std::vector<IssueArticle> articles;
  archive_format::Directory directory;
  std::string error;
  // A directory that cannot be read does not end the work: the lookups below still run on what
  // directory then holds, so the result keeps one article for each row of the table.
  if (!archive_format::read_directory(archive, directory, error))
    problems.push_back("the archive: " + error);
  // Runs on across the sections, since the entry names form one flat list: with counts of 3 and 2,
  // the second section's first article has index 3.
  int index = 0;
  for (int s = 0; s < static_cast<int>(std::size(issue_article_counts)); ++s) {
    for (int a = 0; a < issue_article_counts[s]; ++a, ++index) {
      IssueArticle article;
      article.section = s + 1;
      article.article = a + 1;
      article.entry = issue_article_entries[index];
      const archive_format::Record* record = archive_format::find_entry(directory, article.entry);
      archive_format::Bytes data;
      if (record == nullptr) {
        problems.push_back(archive_format::shown_name(article.entry) + " is not in the archive");
      } else if (!archive_format::entry_data(archive, *record, data, error)) {
        problems.push_back(archive_format::shown_name(article.entry) + ": " + error);
      } else {
        article.text = article_format::read_article(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      }
      // Added whether or not its data could be read; after a failure text is still as constructed.
      articles.push_back(std::move(article));
    }
  }
  return articles;
}

std::string issue_text_json(std::span<const std::uint8_t> archive) {
  std::vector<std::string> problems;
  const std::vector<IssueArticle> articles = read_issue_articles(archive, problems);
  std::string out = "{\"articles\":[";
  for (std::size_t i = 0; i < articles.size(); ++i) {
    if (i > 0) out += ',';
    append_article(out, articles[i]);
  }
  out += "],\"problems\":[";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(out, problems[i]);
  }
  out += "]}";
  return out;
}

}  // namespace machine
