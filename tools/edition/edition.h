// The static edition of an issue (quintral-dat edition): the issue as plain web pages that need
// no script, for readers without one, for screen readers and for search engines.
//
// From any issue archive the reader reads, with the table of contents the reader carries:
//   index.html            the title picture, the sections with their articles, the music, the
//                         linked pictures
//   article-S-A.html      one page per article: its title, its text line for line in a
//                         fixed-width block with the two faces, its link words as links to
//                         the other articles' pages and to the pictures' pages
//   picture-NAME.html     one page per linked picture, its PNG (picture-NAME.png) with the
//                         link's words as its text alternative
//   music-NAME.ogg        every music module the reader plays (the intro's and the two songs),
//                         once through, in Ogg Vorbis, played by <audio> elements on the index
//   title.png, style.css
// NAME is the entry's name in lower case. Articles are read by the article format, the text in
// its text form (formats/article_format.h), so the pages hold what the reader shows.
//
// What the archive lacks or holds damaged (an article, a linked picture, the title picture, a
// module) is reported, one note each, and left out where it would have been; an article's page
// says that its text is missing.
#pragma once

#include <string>
#include <vector>

namespace edition {

struct Options {
  // When not empty: the address of the live reader's page, relative to the edition's folder
  // ("../quintral.html" when the edition is published beside it); every page then links to
  // the reader at the same place (#S/A for an article).
  std::string reader_page;
};

struct Report {
  std::vector<std::string> notes;  // what the archive lacks or holds damaged
  int articles = 0;                // pages whose article was read
  int pictures = 0;
  int music = 0;
};

// Writes the edition of the archive into the folder, made when missing; files of the same
// names are replaced as every output is (platform/os/output_file.h), never the archive itself,
// and others are left alone. The archive is read as quintral-dat reads one: a regular file only,
// entries where they lie, refused when its count, directory or entries are damaged beyond reading.
// False with the reason in error when the archive cannot be read or a file cannot be written.
bool write_edition(const std::string& archive_path, const std::string& folder,
                   const Options& options, Report& report, std::string& error);

}  // namespace edition
