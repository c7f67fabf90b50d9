/*
 * Compiles an article's marked-up source into the text entry the reader loads, with a record after
 * a line for each of its links. Every source line goes through parse_line, which takes the link
 * targets out of the text, then resolve, which looks them up in the issue, and then
 * compile_article checks the line against the reader's limits and appends it. Mistakes go to
 * findings and the work carries on, so one run can report several. The entry is built even then,
 * so having one does not mean the source was free of errors.
 */
#include "article_source.h"

#include <algorithm>

#include "formats/article_format.h"
#include "formats/ascii_case.h"

namespace issue {
namespace {

namespace format = article_format;

// Filled in two steps: parse_line sets the target, the words and the column, resolve the rest.
// Only a resolved link gets a record; section above 0 marks an article link, 0 a picture link.
struct Link {
  std::u32string target;
  std::size_t words_first = 0, words_end = 0;  // the run's characters in the output line
  int column = 0;                              // of its '{' in the source
  int section = 0, article = 0;                // an article link
  std::string picture;                         // a picture link: its entry, lower case
  bool resolved = false;
};

std::string quote_text(const std::u32string& text) { return "\"" + to_utf8(text) + "\""; }

// The output characters of one source line, with the source index of each, and its links.
struct Parsed {
  std::u32string text;
  std::vector<std::size_t> from;  // source index of each character of text
  std::vector<Link> links;
};

// Splits a line into shown text and links. The '^' marks stay in the text, only the braces and
// target go: "See ^News^{x} now" becomes "See ^News^ now" with target "x", words 5 up to but not
// including 9, and from jumping from 9 to 13 over the target.
Parsed parse_line(const Issue& issue, const SourceLine& line, const std::string& file,
                  Findings& findings) {
  Parsed out;
  const std::u32string& t = line.text;
  bool in_run = false;
  std::size_t run_source = 0, run_out = 0;
  auto put = [&](char32_t c, std::size_t i) {
    out.text.push_back(c);
    out.from.push_back(i);
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char32_t c = t[i];
    if (c == U'^') {
      put(c, i);
      if (!in_run) {
        in_run = true;
        run_source = i;
        run_out = out.text.size();
        continue;
      }
      in_run = false;
      if (i + 1 < t.size() && t[i + 1] == U'{') {
        // The first '}' ends the target, so braces do not nest. "{}" gives an empty target, which
        // resolve reports.
        const std::size_t close = t.find(U'}', i + 2);
        if (close == std::u32string::npos) {
          findings.error(file, line.number, line.column(i + 1),
                         "the link's target has no closing '}'");
          continue;
        }
        Link link;
        link.target = t.substr(i + 2, close - i - 2);
        link.words_first = run_out;
        link.words_end = out.text.size() - 1;
        link.column = line.column(i + 1);
        out.links.push_back(std::move(link));
        i = close;
      } else {
        findings.error(
            file, line.number, line.column(run_source),
            "highlighted words without a link: every highlighted word is a link on the reader's "
            "screen; name the target after them, ^words^{target}");
      }
      continue;
    }
    // Within a run a brace is plain text and is not looked up.
    if (c == U'{' && !in_run) {
      // Braces are text, unless they hold what a link would name.
      const std::size_t close = t.find(U'}', i + 1);
      if (close != std::u32string::npos) {
        const std::string name = to_utf8(t.substr(i + 1, close - i - 1));
        if (!name.empty() &&
            (issue.find_article(name) != nullptr || issue.find_picture(name) != nullptr))
          findings.error(file, line.number, line.column(i),
                         "a link without highlighted words: mark the words that lead to \"" + name +
                             "\" with '^' right before the target, ^words^{" + name + "}");
      }
    }
    put(c, i);
  }
  if (in_run)
    findings.error(file, line.number, line.column(run_source),
                   "the highlighted words run to the end of the line: close them with '^' on this "
                   "line (a link's "
                   "words cannot wrap onto the next)");
  return out;
}

// Works in two passes: the first looks up each target by itself, the second checks which resolved
// links may share the line.
void resolve(const Issue& issue, const SourceLine& line, const std::string& file, Parsed& parsed,
             Findings& findings) {
  for (Link& link : parsed.links) {
    const std::string name = to_utf8(link.target);
    // Also true for no words at all, as in "^^{x}", where words_first and words_end are both 1.
    const bool blank =
        std::all_of(parsed.text.begin() + static_cast<std::ptrdiff_t>(link.words_first),
                    parsed.text.begin() + static_cast<std::ptrdiff_t>(link.words_end),
                    [](char32_t c) { return c == U' '; });
    if (blank) {
      findings.error(file, line.number, link.column,
                     "the link's words are blank: there is nothing to click");
      continue;
    }
    // Both lookups are made before choosing, so that a name held by an article and a picture is
    // refused instead of one silently winning.
    const TocArticle* article = issue.find_article(name);
    const PictureFile* picture = issue.find_picture(name);
    if (name.empty()) {
      findings.error(file, line.number, link.column,
                     "an empty target: name an article or a picture in the braces");
    } else if (article != nullptr && picture != nullptr) {
      findings.error(file, line.number, link.column,
                     quote_text(link.target) +
                         " names both an article and a picture: rename one of them");
    } else if (article != nullptr) {
      link.section = article->section;
      link.article = article->number;
      link.resolved = true;
    } else if (picture != nullptr) {
      // Tests the entry found, not the name as typed; the later branch tests the typed name when
      // the issue has no such picture.
      if (const ReaderPicture* own = reader_picture(picture->entry)) {
        findings.error(file, line.number, link.column,
                       quote_text(link.target) + " is " + own->what +
                           ", which the reader shows itself, not a picture to link");
        continue;
      }
      link.picture = ascii::to_lower(picture->entry);
      link.resolved = true;
    } else if (const ReaderPicture* own = reader_picture(name)) {
      findings.error(file, line.number, link.column,
                     quote_text(link.target) + " is " + own->what +
                         ", which the reader shows itself, not a picture to link");
    } else {
      findings.error(
          file, line.number, link.column,
          "no article or picture is named " + quote_text(link.target) +
              ": an article is named by its entry in toc.txt, a picture by its file in pictures/");
    }
  }
  // One click on a line follows all its links in their order, and an article link leaves the
  // article: a line holds one article link, or picture links only.
  const Link* first_article = nullptr;
  // The first of each kind is enough to judge the links after it. Picture, article, picture gives
  // one finding, at the article; article, picture, picture gives one, at the first picture.
  const Link* first_picture = nullptr;
  for (const Link& link : parsed.links) {
    if (!link.resolved) continue;
    if (link.section > 0) {
      if (first_article != nullptr)
        findings.error(file, line.number, link.column,
                       "a second article link on this line: one click anywhere on a line opens its "
                       "first article "
                       "link, so this one is never followed; put it on a line of its own");
      else if (first_picture != nullptr)
        findings.error(file, line.number, link.column,
                       "an article link and a picture link on one line: one click follows every "
                       "link of its line "
                       "in turn, so a click on either would show the picture and open the article; "
                       "put them on "
                       "lines of their own");
      if (first_article == nullptr) first_article = &link;
    } else {
      if (first_article != nullptr && first_picture == nullptr)
        findings.error(file, line.number, link.column,
                       "a picture link after an article link on one line: one click opens the "
                       "article and never "
                       "shows the picture; put them on lines of their own");
      if (first_picture == nullptr) first_picture = &link;
    }
  }
}

}  // namespace

// The file name is lower case however the entry is written, which matters on a file system that
// tells case apart.
std::string article_source_name(const TocArticle& article) {
  return "articles/" + ascii::to_lower(article.entry);
}

SourceFile read_article_source(const Issue& issue, const TocArticle& article, Findings& findings) {
  const std::string relative = article_source_name(article);
  return read_source(issue.path(relative), issue.shown(relative), findings, true);
}

CompiledArticle compile_article(const Issue& issue, const SourceFile& source, Findings& findings) {
  CompiledArticle compiled;
  const std::string& file = source.shown;
  if (source.lines.empty()) {
    findings.error(file, 1, 0, "the article is empty; it needs at least one line");
    return compiled;
  }
  std::vector<std::string> lines;  // the entry's lines, records included
  for (const SourceLine& line : source.lines) {
    Parsed parsed = parse_line(issue, line, file, findings);
    resolve(issue, line, file, parsed, findings);
    // The line as ASCII, each character at the column it came from.
    SourceLine without_targets;
    // Keeps a source column for each remaining character, so that a finding after a removed target
    // still points at the right place in the source.
    without_targets.number = line.number;
    without_targets.text = parsed.text;
    for (const std::size_t i : parsed.from) without_targets.columns.push_back(line.column(i));
    const SourceLine shown = widen_tabs(without_targets);
    const std::string text =
        ascii_text(shown, 0, shown.text.size(), file,
                   "an article holds (the article font draws no other)", findings);
    // The '^' marks count towards the width, since they are still in the text.
    if (shown.text.size() > format::line_width)
      findings.error(file, line.number, shown.column(format::line_width),
                     "the line is " + std::to_string(shown.text.size()) +
                         " characters without its links' targets; the reader shows 80");
    if (text == format::link_marker)
      findings.error(file, line.number, 1,
                     "a line \"**LINK\": the reader takes the line after it for a link record "
                     "(links are written "
                     "^words^{target})");
    // Compares the source line number, not the size of lines, which also counts records; testing
    // for equality reports the excess once, at its first line.
    if (line.number == static_cast<int>(format::max_text_lines) + 1)
      findings.error(file, line.number, 0,
                     "the article has " + std::to_string(source.lines.size()) +
                         " lines; the reader holds 540");
    lines.push_back(text);
    for (const Link& link : parsed.links) {
      if (!link.resolved) continue;
      ++compiled.links;
      if (compiled.links == static_cast<int>(format::max_link_records) + 1)
        findings.error(file, line.number, link.column,
                       "an 11th link: the reader holds 10 links an article");
      lines.push_back(std::string(format::link_marker));
      lines.push_back(std::to_string(line.number) + "," + std::to_string(link.section) + "," +
                      std::to_string(link.article) + "," + link.picture);
      // A picture linked twice is listed twice.
      if (!link.picture.empty()) compiled.pictures.push_back(ascii::to_upper(link.picture));
    }
  }
  // The last line gets its line end only if the source had one; when that line has links, it is
  // the final record that goes without.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    compiled.entry += lines[i];
    if (i + 1 < lines.size() || source.ends_with_newline) compiled.entry += "\r\n";
  }
  return compiled;
}

}  // namespace issue
