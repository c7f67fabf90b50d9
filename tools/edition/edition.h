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
//                         once through with a short fade as it goes round, in Ogg Vorbis,
//                         tagged (title, musician, the issue, its place, the date, whence), each
//                         a block of the index with an <audio> element and a link naming it
//   title.png, icon.png, style.css (for the screen and for print: dark text on white, every
//                         line of 80 columns whole on A4 and Letter, the links' targets listed)
//   reader-link.js        with a reader page: says, on a page opened from a file, that the live
//                         reader needs a web server (the pages need no script otherwise)
//   sitemap.xml           with the edition's address: every page
// Every line of an article's text has the id L1, L2, ... (the line numbers of the reader's
// addresses #S/A/L); a picture's page leads back to the line of its first link. Each article's
// page is described (for search engines) by its first words; the index ends with a colophon:
// what made it, when, from which archive (its SHA-256).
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
  // When not empty: the address the edition is published at, ending in '/' (for its sitemap
  // and each page's canonical link).
  std::string site_url;
  // For the colophon: what made the edition ("quintral-dat 0.1.0") and when (YYYY-MM-DD; also
  // the music's DATE).
  std::string made_by;
  std::string date;
  // When not empty: a folder where the rendered music is kept between builds (edition_media.h's
  // render_music_kept), so that an edition made again renders only a module that changed.
  std::string music_cache;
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
