// The issue's articles as the web page's text: every article of the table of contents the
// program carries, read from the issue archive's bytes by the article format (the viewer's own
// rules, formats/article_format.h) and the archive format, and written as one JSON document for
// the page's side panel, its table of contents and its search. Platform-internal; plain C++, so
// that it is tested natively.
//
// The document: {"articles": [ARTICLE...], "problems": [TEXT...]}, the articles in table order.
// An article: {"section": S, "article": A, "entry": NAME, "lines": [LINE...], "faces": [FACES...],
// "links": [LINK...]}. A line is the text form of a stored line, 80 characters cell for cell
// (code page 437 as Unicode, the '^' that ends a marked run a blank); its faces are "" when the
// whole line is in the normal face, otherwise one digit a character, 0 normal and 1 the link
// face. A link is a run of link words: {"line": N (1-based), "first": column (0-based), "length":
// L, "to": [{"section": S, "article": A} or {"picture": NAME}...]}; an article the table of
// contents lacks is left out of "to", as the viewer's click leads nowhere with it. An entry that
// is missing or cut short is a problem and an article without lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/article_format.h"

namespace machine {

struct IssueArticle {
  int section = 0;  // 1-based, as the table of contents counts
  int article = 0;
  std::string entry;
  article_format::Article text;
};

// The articles of the table of contents from the archive's bytes; a problem for each that
// cannot be read (its article then has no lines).
std::vector<IssueArticle> read_issue_articles(std::span<const std::uint8_t> archive,
                                              std::vector<std::string>& problems);

// The document above.
std::string issue_text_json(std::span<const std::uint8_t> archive);

}  // namespace machine
