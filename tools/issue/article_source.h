// An article's source and the archive entry made of it.
//
// The source is text as editors write it (source_text.h), printable ASCII only, one line of the
// source for each line the reader shows. '^' switches the article font between its faces, so
// words between two '^' show in the link face; a link is written right after its words, naming
// its target in braces:
//
//   Read ^the interview^{vortexor} first, then look at ^the picture^{party.png}.
//
// The target is an article's entry name as toc.txt writes it, or a picture's file in pictures/
// (or its entry name, party.pcx, which is also how a drawn picture is named). The entry has the
// source's lines without the targets, with CR LF line ends (the reader's), and after each line
// the link records of its links, in their order on the line ("**LINK" and then
// "line,section,article,picture"), so that the reader's link table names the line that holds
// the words.
//
// The errors, each at its line and column: highlighted words without a link (every highlighted
// word is a link on the reader's screen: its pointer turns into the link pointer over them), a
// link without highlighted words, words that run to the end of the line (a link's words cannot
// wrap), a target that names nothing, an article link and a picture link on one line or two
// article links on one line (one click follows a line's links in order, and the first article
// link leaves the article), more than 10 links, a line over 80 characters or a line "**LINK",
// more than 540 lines, an empty article, a character that is not printable ASCII.
#pragma once

#include <string>
#include <vector>

#include "issue_folder.h"
#include "source_text.h"

namespace issue {

struct CompiledArticle {
  std::string entry;                  // the archive entry's bytes
  std::vector<std::string> pictures;  // the entries of the pictures it links to
  int links = 0;
};

// The entry of the article from its source; every problem is a finding, and the entry is made
// as far as it can be all the same.
CompiledArticle compile_article(const Issue& issue, const SourceFile& source, Findings& findings);

// The article's source file in the folder: its entry name in lower case, under articles/.
std::string article_source_name(const TocArticle& article);

// The article's source as compile_article takes it (its tabs kept until its targets are out).
SourceFile read_article_source(const Issue& issue, const TocArticle& article, Findings& findings);

}  // namespace issue
