/*
 * Turns the archive of an issue into a folder of static web pages: an index, a page for each
 * article of the table of contents, a page for each linked picture that could be decoded, and the
 * music as Ogg Vorbis files. write_edition() opens the archive, then drives an Edition in two
 * steps: read_issue() loads all content into members, and write() builds HTML from those members
 * and puts it on disk. Content that cannot be used becomes a note in the Report and the work goes
 * on, while a file that cannot be written ends it with an error.
 */
#include "edition.h"

#include <openssl/evp.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "archive.h"
#include "browser/table_of_contents.h"
#include "common/state.h"
#include "edition_media.h"
#include "formats/archive_format.h"
#include "formats/article_format.h"
#include "formats/ascii_case.h"
#include "formats/cp437.h"
#include "formats/printable.h"
#include "issue_texts.inc"
#include "logo_icon.h"
#include "platform/os/output_file.h"

namespace edition {
namespace {

namespace fs = std::filesystem;
namespace format = article_format;
using archive_tools::Directory;
using archive_tools::Record;

// The entries the reader itself asks for by these names: the intro's logo and music.
constexpr const char* title_picture_entry = "quintra2.pcx";
constexpr const char* intro_music_entry = "q2intro.gdm";
// A linked picture is shown in the 320x200 mode, whose pixels are 1.2 times as tall as wide;
// its page shows it at twice that size.
constexpr double picture_scale = 2.0;
constexpr double picture_pixel_aspect = 1.2;

// --- HTML -------------------------------------------------------------------------------------

std::string escaped(std::string_view text) { return safe_text::html(text); }

// Issue text (CP437 bytes) as HTML text.
std::string issue_text(std::string_view bytes) { return escaped(cp437::to_utf8(bytes)); }

// The issue's name and number, from its sources (issue.txt, UTF-8), as HTML text.
const std::string issue_name = escaped(issue_title);

// The name of section 1..7 as the menu's band shows it (content/sections.txt), as HTML.
std::string section_name(int section) {
  // Sections count from 1 and the array from 0. A section of 0 would turn into a huge index here,
  // so callers must keep to 1..7.
  return escaped(issue_section_names[static_cast<std::size_t>(section - 1)]);
}

// A file name of the edition made from an entry's name: lower case, and every byte that is not
// a letter, a digit, '.', '-' or '_' as %XX, so that the name is an address as it stands.
std::string file_part(std::string_view entry) {
  std::string out;
  for (char c : ascii::to_lower(entry)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_') {
      out += c;
    } else {
      // Room for the percent sign, two digits and the closing zero. The cast matters where char is
      // signed: a byte above 127 would otherwise widen to a negative int and print as eight
      // digits, cut off by the buffer.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

// Section 2, number 13 gives "article-2-13.html". The links between pages, the sitemap and write()
// all take the name from here, so a change of the pattern reaches them together.
std::string article_file(int section, int number) {
  return "article-" + std::to_string(section) + "-" + std::to_string(number) + ".html";
}

// What every page's head holds besides its title and description: the style sheet, the icon
// (when there is one), the address it is published at, the script of the reader's link.
struct Head {
  // Edition::head() sets this on the same condition under which write() puts icon.png, so that no
  // page links an icon that is not there.
  bool icon = false;
  // Plain text, unlike the other strings given to page(), which escapes it itself.
  std::string canonical;  // the page's own address, or empty
  // Set when the options name a reader page, which is also when write() puts reader-link.js.
  bool reader_script = false;
};

// A page: its title, a description for search engines, the navigation above it and its main
// content, all HTML.
std::string page(const Head& head, const std::string& title, const std::string& description,
                 const std::string& navigation, const std::string& main) {
  // Title, description, navigation and main go into the page as they stand, the description inside
  // a quoted attribute. Whoever calls this must have escaped any text in them already; escaping
  // again here would show the entities as text.
  std::string links = "<link rel=\"stylesheet\" href=\"style.css\">\n";
  if (head.icon) links += "<link rel=\"icon\" type=\"image/png\" href=\"icon.png\">\n";
  if (!head.canonical.empty())
    links += "<link rel=\"canonical\" href=\"" + escaped(head.canonical) + "\">\n";
  if (head.reader_script) links += "<script src=\"reader-link.js\" defer></script>\n";
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         title + "</title>\n<meta name=\"description\" content=\"" + description + "\">\n" + links +
         "</head>\n<body>\n"
         "<a class=\"skip\" href=\"#main\">Skip to the text</a>\n<header>\n" +
         navigation + "</header>\n<main id=\"main\">\n" + main + "</main>\n<footer>\n<p>" +
         issue_text(issue_caption) + "</p>\n</footer>\n</body>\n</html>\n";
}

// The words that describe an article: its text's first words, blanks run together, to about
// 150 characters, cut at a word; the title when it has none. Issue text (CP437) in, HTML out.
std::string first_words(const format::Article& article, const std::string& title) {
  // Collects UTF-8, each word followed by one blank. Lengths below are therefore counted in bytes,
  // and a character outside ASCII counts for more than one.
  std::string words;
  for (const std::string& stored : article.lines) {
    std::string line;
    for (const char32_t c : format::line_characters(stored)) cp437::append_utf8(line, c);
    // Its words, a rule of one sign ("-----") left out.
    std::size_t at = 0;
    // Splits the line at blanks. After the last word find() gives npos, the largest value there
    // is, which std::min turns into the end of the line, so the word is taken whole and the loop
    // ends.
    while (at < line.size()) {
      const std::size_t from = line.find_first_not_of(' ', at);
      if (from == std::string::npos) break;
      const std::size_t to = std::min(line.find(' ', from), line.size());
      const std::string word = line.substr(from, to - from);
      // Left out are words of at least three equal signs from the list: "---" goes, while "--",
      // "-=-" and "aaa" stay.
      const bool rule = word.size() >= 3 && word.find_first_not_of(word[0]) == std::string::npos &&
                        std::string("-=_*~#+.").find(word[0]) != std::string::npos;
      if (!rule) words += word + ' ';
      at = to;
    }
    // Looked at once per line, so the text may run well past 150 bytes here; the exact cut comes
    // after the loop.
    if (words.size() > 150) break;
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  // Reached by an article with no lines, with blank lines only, or with nothing but rules.
  if (words.empty()) return issue_text(title);
  if (words.size() > 150) {
    // Finds the last blank at or before byte 150. With one at 143, the first 143 bytes are kept
    // and the blank itself is dropped before the ellipsis.
    std::size_t cut = words.rfind(' ', 150);
    // When the nearest blank lies before byte 60, or there is none, a very long word would leave
    // too little text, so that word is cut at byte 150 instead.
    if (cut == std::string::npos || cut < 60) cut = 150;
    // Never inside a character of several bytes.
    while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80) --cut;
    words = words.substr(0, cut) + "\u2026";
  }
  // Escaped last, after the cut: done earlier, the cut could fall inside an entity such as &amp;
  // and the 150 bytes would count markup.
  return escaped(words);
}

// The SHA-256 of the archive's file, read a piece at a time, in lower-case hex; empty when it
// cannot be read.
std::string sha256_hex(const archive_tools::ArchiveFile& archive) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return {};
  // From here on the flag gathers the outcome of every step. Once it is false the loop stops and
  // the final step is skipped, but control still reaches the call that frees the context.
  bool read = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
  std::vector<unsigned char> piece(1 << 16);
  std::string error;
  // The position moves on by a whole piece even after a short last one, which ends the loop. A
  // file of 150000 bytes is read as 65536, 65536 and 18928; an empty file skips the loop and gets
  // the digest of no bytes.
  for (std::int64_t at = 0; read && at < archive.size();
       at += static_cast<std::int64_t>(piece.size())) {
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(archive.size() - at, static_cast<std::int64_t>(piece.size())));
    read = archive.read_at(at, piece.data(), count, error) &&
           EVP_DigestUpdate(context, piece.data(), count) == 1;
  }
  read = read && EVP_DigestFinal_ex(context, digest, &length) == 1;
  EVP_MD_CTX_free(context);
  if (!read) return {};
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Two digits and the closing zero; the digest's 32 bytes make 64 characters.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// A navigation bar of links, each given as its HTML.
std::string navigation(const std::vector<std::string>& links) {
  // The links are not escaped here, since they arrive as finished elements from link() or
  // reader_link().
  std::string out = "<nav aria-label=\"Issue\">\n<ul>\n";
  for (const std::string& link : links) out += "<li>" + link + "</li>\n";
  return out + "</ul>\n</nav>\n";
}

// The address is plain text and is escaped here; the text must be HTML already, and rel is taken
// as it stands. Passing an escaped address would escape it twice.
std::string link(const std::string& href, const std::string& text, const std::string& rel = "") {
  return "<a href=\"" + escaped(href) + "\"" + (rel.empty() ? "" : " rel=\"" + rel + "\"") + ">" +
         text + "</a>";
}

std::string minutes_and_seconds(double seconds) {
  // Rounded to whole seconds before the split, so 119.6 becomes 120 and then "2:00"; rounding the
  // seconds after the split could give "1:60".
  const long whole = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// Written as style.css, the name that page() links. Its selectors depend on names set further
// down: "marked" in line_html(), "wrap-lines", "wide-only", "narrow-only" and "print-only" in
// article_page(), "pixels" in index_page() and picture_page(). A rename has to be made in both
// places. In the font sizes, 80 columns of 0.6 em make 48 em, so the divisor of 48.5 leaves half
// an em to spare.
const char* const stylesheet =
    R"css(/* The static edition of the issue: plain pages, the article text as the reader's screen shows
   it, in its two faces. */
:root {
  color-scheme: dark;
  --paper: #10182c;
  --ink: #e4e0d0;
  --link-ink: #78d8ff;
  --page: #0a0c1e;
}
body {
  margin: 0 auto;
  max-width: 52rem;
  padding: 0 1rem;
  background: var(--page);
  color: var(--ink);
  font: 1rem/1.5 system-ui, sans-serif;
}
a { color: var(--link-ink); }
a:focus-visible { outline: 2px solid var(--link-ink); outline-offset: 2px; }
.skip { position: absolute; left: -100vw; }
.skip:focus { left: 1rem; top: 1rem; padding: 0.5rem; background: var(--page); }
nav ul { display: flex; flex-wrap: wrap; gap: 0.25rem 1.5rem; padding: 0; list-style: none; }
img { max-width: 100%; height: auto; }
img.pixels { image-rendering: pixelated; }
pre.article {
  max-width: 100%;
  width: max-content;
  box-sizing: border-box;
  padding: 1rem;
  overflow-x: auto;
  background: var(--paper);
  font: 1rem/1.25 "DejaVu Sans Mono", ui-monospace, monospace;
}
/* The link face: the reader draws it in its own ink, underlined. */
.marked { color: var(--link-ink); text-decoration: underline; }
figure { margin: 1rem 0; }
audio { display: block; width: 100%; max-width: 30rem; }
footer { margin: 2rem 0 1rem; font-style: italic; }
/* The type of the article's block is scaled so that its 80 columns fit the width (a character
   of the fixed width font is 0.6 em), or the lines wrapped by the switch above it. Where 80
   columns would need type too small to read (a phone's width), the lines wrap by default at a
   size that reads, and the switch fits them instead. */
pre.article { font-size: min(1rem, (100vw - 2.2rem) / 48.5); }
.wrap { display: inline-flex; align-items: center; gap: 0.5rem; min-height: 44px; }
.narrow-only { display: none; }
main:has(#wrap-lines:checked) pre.article { white-space: pre-wrap; font-size: 1rem; width: auto; }
@media (max-width: 40rem) {
  .narrow-only { display: inline; }
  .wide-only { display: none; }
  pre.article { white-space: pre-wrap; font-size: 0.875rem; width: auto; }
  main:has(#wrap-lines:checked) pre.article { white-space: pre; font-size: calc((100vw - 2.2rem) / 48.5); width: max-content; }
}
pre.article span:target { background: #2c3c64; outline: 1px solid var(--link-ink); }
.music { margin: 1.5rem 0; }
.music h3 { margin: 0 0 0.5rem; }
.print-only { display: none; }
.reader-needs { font-style: italic; }
.sha { overflow-wrap: anywhere; }
@media (pointer: coarse) {
  nav a, li > a, .music a, .skip { display: inline-block; min-height: 44px; line-height: 44px; }
}
/* Print: dark on white, the block whole on A4 and on Letter (80 columns of 10 points are 17 cm),
   each article on pages of its own, and the links' targets written out. */
@media print {
  @page { margin: 15mm; }
  :root { color-scheme: light; --paper: #fff; --ink: #000; --link-ink: #000; --page: #fff; }
  body { max-width: none; padding: 0; font-size: 11pt; }
  .skip, nav, .wrap, audio { display: none; }
  pre.article { width: auto; padding: 0; overflow: visible; font-size: 10pt; line-height: 1.2;
                white-space: pre; border: 0; break-before: avoid; }
  main:has(#wrap-lines:checked) pre.article { white-space: pre; font-size: 10pt; }
  .marked { text-decoration: underline; }
  main a[href]:not(.marked)::after { content: " (" attr(href) ")"; }
  .print-only { display: block; }
}
)css";

// The live reader's link needs the page served: opened from a file, a page says so.
const char* const reader_script =
    R"js(// The plain pages need no script: this one only says, on a page opened from a file, that the
// live reader needs the pages served by a web server (make serve, or any static server).
'use strict';
if (location.protocol === 'file:') {
  document.querySelectorAll('a.reader').forEach(function (a) {
    var note = document.createElement('span');
    note.className = 'reader-needs';
    note.textContent = ' (the live reader runs only from a web server: make serve, or any static web server)';
    a.after(note);
  });
}
)js";

// --- The issue as the edition sees it -------------------------------------------------------

struct ArticlePage {
  // Both count from 1. Together they name the page's file and, as "section/number", the place in
  // the live reader.
  int section = 0, number = 0;
  std::string title;  // as the table of contents holds it (CP437)
  std::string entry;
  // False when the entry could not be found or read; article then keeps its default value, and the
  // page says that the text is missing.
  bool present = false;
  format::Article article;
};

// One picture however many links name it. The pointers in from lead into Edition::articles_, so
// that vector must not grow or be reordered once the first picture is recorded. The list holds at
// least one article from the moment the picture is stored, and the pages rely on that when they
// take from.front().
struct PicturePage {
  std::string entry;  // the stored name
  std::string words;  // the words of the first link to it, UTF-8
  std::vector<const ArticlePage*> from;
  // Counts from 1, as the ids L1, L2 and so on of the article's page do, because the picture's
  // page links back to that line.
  std::size_t first_line = 0;  // the line of the first link, in from.front()
  pcx::Picture picture;
  std::string file_stem() const { return "picture-" + file_part(entry); }
};

// A song that was rendered; those that failed are noted and get no Music. file() serves both the
// index page's links and write(), so the two agree on the name.
struct Music {
  std::string entry, title;  // the stored name; the title as text (CP437)
  std::string musician;      // UTF-8, from the module; may be empty
  RenderedMusic rendered;
  std::string file() const { return "music-" + file_part(entry) + ".ogg"; }
};

// Used once: read_issue(), then write(). The archive, the options and the report are held by
// reference and must outlive the object, and directory_ refers to data that the archive owns. The
// building of pages is const and works on what read_issue() left in the members.
class Edition {
 public:
  Edition(const archive_tools::ArchiveFile& archive, const Options& options, Report& report,
          std::string archive_name)
      : archive_(archive),
        directory_(archive.directory()),
        options_(options),
        report_(report),
        archive_name_(std::move(archive_name)) {}

  // Returns nothing, because content that fails to load becomes a note. It appends to articles_
  // and music_, so a second call would list everything twice.
  void read_issue();
  bool write(const fs::path& folder, std::string& error);

 private:
  const Record* entry_record(const std::string& name, archive_tools::Bytes& data,
                             std::string& why) const;
  void note(const std::string& text) { report_.notes.push_back(text); }
  std::string where(const ArticlePage& a) const;
  const PicturePage* picture_for(const std::string& name, const std::string& words,
                                 const ArticlePage& from, std::size_t line);
  std::string run_target(const ArticlePage& a, const format::LinkedRun& run) const;
  std::string reader_link(const std::string& place) const;
  std::string line_html(const ArticlePage& a, std::size_t n) const;
  std::string index_page() const;
  std::string article_page(std::size_t i) const;
  std::string picture_page(const PicturePage& p) const;
  Head head(const std::string& file) const;
  std::string sitemap() const;

  const archive_tools::ArchiveFile& archive_;  // its entries are read where they lie
  const Directory& directory_;
  const Options& options_;
  Report& report_;
  std::string archive_name_;                     // the archive's file name, for the colophon
  std::vector<ArticlePage> articles_;            // in the table's order
  std::map<std::string, PicturePage> pictures_;  // by lookup key, those that can be shown
  std::set<std::string> refused_pictures_;       // by lookup key, those noted as not shown
  // Tells whether title_ holds a decoded picture; while it is false, the index page shows none and
  // write() puts no title.png.
  bool has_title_ = false;
  pcx::Picture title_;
  Bytes icon_;  // the pages' icon, from the title picture; empty when it cannot be cut
  std::vector<Music> music_;
};

// The record the reader would find for the name, and its bytes; null with the reason when the
// archive has none the reader could use.
const Record* Edition::entry_record(const std::string& name, archive_tools::Bytes& data,
                                    std::string& why) const {
  const Record* record = archive_tools::find_entry(directory_, name);
  // A record whose field has a problem gets the same words as a missing one, since the reader
  // could use neither. An entry that is found but cannot be read keeps the more exact reason from
  // read_entry().
  if (record == nullptr || !archive_tools::field_problem(record->field).empty()) {
    why = "the archive has no entry " + archive_tools::shown_name(name);
    return nullptr;
  }
  std::string error;
  if (!archive_.read_entry(*record, data, error)) {
    why = error;
    return nullptr;
  }
  // Callers take the stored name from the record, as it may be spelled differently from the name
  // they asked for.
  return record;
}

std::string Edition::where(const ArticlePage& a) const {
  // The opening of a note about an article, such as: article 2.3 "News", with the entry's name in
  // brackets after it. The title is turned from CP437 into UTF-8 for it.
  return "article " + std::to_string(a.section) + "." + std::to_string(a.number) + " \"" +
         cp437::to_utf8(a.title) + "\" (" + archive_tools::shown_name(a.entry) + ")";
}

void Edition::read_issue() {
  // These tables are state outside the class, indexed from 1 by section and by article.
  // run_target() still reads section_counts while write() builds the pages, so the tables must
  // stay unchanged until the edition is written.
  allocate_tables();
  read_table_of_contents();
  for (int s = 1; s <= 7; ++s)
    for (int n = 1; n <= section_counts[static_cast<std::size_t>(s)]; ++n) {
      ArticlePage a;
      a.section = s;
      a.number = n;
      a.title = article_titles[static_cast<std::size_t>(s)][static_cast<std::size_t>(n)];
      a.entry = article_entries[static_cast<std::size_t>(s)][static_cast<std::size_t>(n)];
      archive_tools::Bytes data;
      std::string why;
      if (entry_record(a.entry, data, why) != nullptr) {
        a.present = true;
        a.article = format::read_article(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      } else {
        // The article is kept even so: it still gets a page, its line in the contents, and its
        // place in the chain of previous and next links.
        note(where(a) + ": " + why);
      }
      articles_.push_back(std::move(a));
    }

  // The pictures that the articles' link words show, in reading order.
  for (const ArticlePage& a : articles_)
    for (std::size_t n = 1; n <= a.article.lines.size(); ++n) {
      // This pass waits until articles_ is complete, because picture_for() stores addresses of its
      // elements and a later push_back could move them. An article without text has no lines and
      // is passed over.
      const std::vector<format::LinkedRun> runs = format::linked_runs(a.article, n);
      const std::u32string characters = format::line_characters(a.article.lines[n - 1]);
      for (const format::LinkedRun& run : runs) {
        std::string words;
        for (std::size_t c = run.first; c < run.first + run.length; ++c)
          cp437::append_utf8(words, characters[c]);
        // On a run of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // the whole string is erased and the next line has nothing left to do. Otherwise " the map
        // " becomes "the map".
        words.erase(words.find_last_not_of(' ') + 1);
        words.erase(0, words.find_first_not_of(' '));
        // Each picture that the run names gets a page of its own, even though the run's link will
        // lead to just the first target that run_target() accepts.
        for (const std::size_t slot : run.slots)
          if (!a.article.links[slot].opens_article())
            picture_for(a.article.links[slot].picture, words, a, n);
      }
    }

  archive_tools::Bytes data;
  std::string why;
  // Either failure leaves has_title_ false. The icon is cut from the decoded picture, so without a
  // title picture there is no icon either.
  if (entry_record(title_picture_entry, data, why) == nullptr) {
    note("the title picture: " + why);
  } else if (!pcx::decode_pcx(data, title_, why)) {
    note("the title picture " + archive_tools::shown_name(title_picture_entry) + ": " + why);
  } else {
    has_title_ = true;
    icon_ = icon_png(title_);
  }

  // The order here sets the track numbers, the order of the notes and the order on the index page.
  const std::vector<std::pair<std::string, std::string>> modules = {
      {intro_music_entry, "The intro"},
      {song_files[1], song_titles[1]},
      {song_files[2], song_titles[2]}};
  // The modules are rendered side by side, each on a thread of its own; what is noted of them is
  // noted in their order afterwards.
  struct Rendering {
    bool found = false;
    std::string why;
    archive_tools::Bytes data;
    MusicTags tags;
    Music music;
    bool rendered = false;
  };
  // Sized once and not changed again: the threads hold references to its elements, which growth
  // would leave dangling.
  std::vector<Rendering> renderings(modules.size());
  int track = 0;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const auto& [name, title] = modules[i];
    Rendering& r = renderings[i];
    // Counted before the entry is looked up, so a missing module leaves a gap instead of shifting
    // the rest: without the intro, the two songs are still tracks 2 and 3.
    ++track;
    // Entries are read here, one after another, so that the threads need neither the archive nor
    // the report. A failure leaves found false and its reason in r.why.
    const Record* record = entry_record(name, r.data, r.why);
    if (record == nullptr) continue;
    r.found = true;
    r.music = Music{record->name, title, gdm_musician(r.data), {}};
    r.tags.title = cp437::to_utf8(title);
    r.tags.artist = r.music.musician;
    r.tags.album = issue_title;
    r.tags.track_number = track;
    r.tags.date = options_.date;
    r.tags.comment = record->name + " of " + archive_name_ +
                     ", rendered once through by libxmp as the reader plays it";
  }
  {
    // Each thread writes to its own Rendering alone, which is why no lock is needed here. All are
    // joined before the results are looked at; destroying a thread that was not joined would end
    // the program.
    std::vector<std::thread> renderers;
    for (Rendering& r : renderings)
      if (r.found)
        renderers.emplace_back([&r, this] {
          r.rendered =
              render_music_kept(r.data, r.tags, options_.music_cache, r.music.rendered, r.why);
        });
    for (std::thread& t : renderers) t.join();
  }
  for (std::size_t i = 0; i < modules.size(); ++i) {
    Rendering& r = renderings[i];
    // r.why comes from entry_record() when the module was not found and from the rendering when
    // that failed; one note serves both cases.
    if (!r.found || !r.rendered) {
      note("the music " + archive_tools::shown_name(modules[i].first) + ": " + r.why);
      continue;
    }
    // A song that was cut is still published; the note merely tells how long it was allowed to
    // play.
    if (r.music.rendered.cut_short)
      note("the music " + archive_tools::shown_name(modules[i].first) + ": still playing after " +
           minutes_and_seconds(longest_render_seconds) + ", cut there");
    music_.push_back(std::move(r.music));
  }
}

// The page of the picture a link names; null (noted once) when it cannot be shown.
const PicturePage* Edition::picture_for(const std::string& name, const std::string& words,
                                        const ArticlePage& from, std::size_t line) {
  // Links that spell the name differently but share a lookup key lead to one page.
  const std::string key = archive_format::lookup_key(name);
  if (const auto known = pictures_.find(key); known != pictures_.end()) {
    // The words and the line of the first link stay as they are; a later link just adds its
    // article, once per article however many links it has.
    PicturePage& p = known->second;
    if (std::find(p.from.begin(), p.from.end(), &from) == p.from.end()) p.from.push_back(&from);
    return &p;
  }
  // A picture that failed before is neither read nor noted again, so the note names the first link
  // to it.
  if (refused_pictures_.count(key) != 0) return nullptr;
  archive_tools::Bytes data;
  std::string why;
  PicturePage p;
  const Record* record = entry_record(name, data, why);
  if (record == nullptr || !pcx::decode_pcx(data, p.picture, why)) {
    note(where(from) + ", line " + std::to_string(line) + ": the picture " +
         archive_tools::shown_name(name) + ": " + why);
    refused_pictures_.insert(key);
    return nullptr;
  }
  p.entry = record->name;
  p.words = words;
  p.from.push_back(&from);
  // Belongs with from.front(), the article added just above; the picture's page joins the two into
  // its link back.
  p.first_line = line;
  // The address stays good while more pictures are added, because a std::map does not move its
  // elements.
  return &pictures_.emplace(key, std::move(p)).first->second;
}

// Where a run of link words leads: the first of its records that leads anywhere, as the page's
// address; empty when none does (the reader's click does nothing then, or fails).
std::string Edition::run_target(const ArticlePage& a, const format::LinkedRun& run) const {
  // Needs the finished pictures_ map and the contents tables, so it gives useful answers after
  // read_issue(), not during it.
  for (const std::size_t slot : run.slots) {
    const format::LinkRecord& r = a.article.links[slot];
    if (r.opens_article()) {
      // A record that names an article outside the table is passed over and the next one tried:
      // with five articles in section 3, a record for 3/6 leads nowhere. An article whose text is
      // missing still counts, since it has a page.
      if (r.section <= 7 && r.article >= 1 &&
          r.article <= section_counts[static_cast<std::size_t>(r.section)])
        return article_file(r.section, r.article);
      continue;
    }
    // Pictures that were refused are absent from the map, so no link leads to a page that was not
    // written.
    if (const auto p = pictures_.find(archive_format::lookup_key(r.picture)); p != pictures_.end())
      return p->second.file_stem() + ".html";
  }
  return {};
}

std::string Edition::reader_link(const std::string& place) const {
  // A place of "2/5" is added as "#2/5"; an empty one opens the reader page as it is. The class is
  // what the script of reader-link.js looks for.
  return "<a class=\"reader\" href=\"" +
         escaped(options_.reader_page + (place.empty() ? "" : "#" + place)) +
         "\">Read it in the live reader</a>";
}

Head Edition::head(const std::string& file) const {
  Head h;
  h.icon = !icon_.empty();
  // The file name is added directly to site_url, with no slash put between, so the address must
  // bring its own. The index is published at the bare address; sitemap() builds its addresses in
  // the same way, and the two must agree.
  if (!options_.site_url.empty())
    h.canonical = options_.site_url + (file == "index.html" ? "" : file);
  h.reader_script = !options_.reader_page.empty();
  return h;
}

// Every page of the edition, for search engines.
std::string Edition::sitemap() const {
  // Called when site_url is set, as the addresses are built on it. The index comes first, then the
  // articles in the order of the contents, then the pictures by lookup key.
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
  auto url = [&](const std::string& file) {
    out += "<url><loc>" + escaped(options_.site_url + (file == "index.html" ? "" : file)) +
           "</loc>" + (options_.date.empty() ? "" : "<lastmod>" + options_.date + "</lastmod>") +
           "</url>\n";
  };
  url("index.html");
  for (const ArticlePage& a : articles_) url(article_file(a.section, a.number));
  for (const auto& [name, p] : pictures_) url(p.file_stem() + ".html");
  return out + "</urlset>\n";
}

// Line n of the article as HTML: its characters in their faces, the link words as links, the
// blanks after the last character left out.
std::string Edition::line_html(const ArticlePage& a, std::size_t n) const {
  // The stored line, its characters and its faces are all indexed by the same position below, one
  // character and one face to a stored byte.
  const std::string& stored = a.article.lines[n - 1];
  const std::u32string characters = format::line_characters(stored);
  const std::vector<format::Face> faces = format::line_faces(stored);
  const std::vector<format::LinkedRun> runs = format::linked_runs(a.article, n);
  // Stops at a blank in the link face, because that one is underlined and can be seen.
  std::size_t end = characters.size();
  while (end > 0 && faces[end - 1] == format::Face::normal && characters[end - 1] == U' ') --end;
  auto text = [&](std::size_t from, std::size_t to) {
    std::string utf8;
    for (std::size_t c = from; c < to; ++c) cp437::append_utf8(utf8, characters[c]);
    return escaped(utf8);
  };
  std::string out;
  // Each turn takes the longest stretch of one face. The first comparison is of a character with
  // itself, so the position moves on by at least one and the loop ends.
  for (std::size_t at = 0; at < end;) {
    std::size_t to = at;
    while (to < end && faces[to] == faces[at]) ++to;
    if (faces[at] == format::Face::normal) {
      // The '^' that opens a run shows as on the screen; a screen reader need not read it.
      const bool opens_run = to < end && stored[to - 1] == format::face_switch;
      // In "see ^the map" the plain stretch is "see ^": "see " goes out as it is and the '^'
      // follows in a span of its own. When nothing in another face follows, the sign is left in
      // the text.
      out += text(at, opens_run ? to - 1 : to);
      if (opens_run) out += "<span aria-hidden=\"true\">" + text(to - 1, to) + "</span>";
    } else {
      // The stretch becomes a link when a run begins exactly at its first character and leads
      // somewhere. Otherwise it keeps the look of link words but cannot be followed.
      std::string target;
      for (const format::LinkedRun& run : runs)
        if (run.first == at) target = run_target(a, run);
      out += target.empty()
                 ? "<span class=\"marked\">" + text(at, to) + "</span>"
                 : "<a class=\"marked\" href=\"" + escaped(target) + "\">" + text(at, to) + "</a>";
    }
    at = to;
  }
  return out;
}

std::string Edition::index_page() const {
  std::string main = "<h1>" + std::string(issue_name) + "</h1>\n";
  if (has_title_)
    main += "<img class=\"pixels\" src=\"title.png\" width=\"" + std::to_string(title_.width) +
            "\" height=\"" + std::to_string(title_.height) + "\" alt=\"The title picture of " +
            issue_name + "\">\n";
  // Serves twice, as the first paragraph and as the page's description; the name in it is escaped
  // already.
  const std::string description = std::string("The articles, pictures and music of ") + issue_name +
                                  ", a disk magazine, as plain pages.";
  main += "<p>" + description + "</p>\n";
  main += "<nav aria-labelledby=\"contents\">\n<h2 id=\"contents\">Contents</h2>\n";
  // All seven headings appear, even for a section without articles, whose list is then empty.
  for (int s = 1; s <= 7; ++s) {
    main += "<h3 id=\"section-" + std::to_string(s) + "\">" + section_name(s) + "</h3>\n<ol>\n";
    for (const ArticlePage& a : articles_)
      if (a.section == s)
        main += "<li>" + link(article_file(a.section, a.number), issue_text(a.title)) + "</li>\n";
    main += "</ol>\n";
  }
  main += "</nav>\n";
  if (!music_.empty()) {
    // A block for each song: its name, who made it, the player, and a link that names it.
    main += "<section aria-labelledby=\"music\">\n<h2 id=\"music\">Music</h2>\n";
    for (const Music& m : music_) {
      const std::string length = minutes_and_seconds(m.rendered.seconds);
      char size[32];
      // Megabytes of a million bytes: a file of 3456789 bytes shows as "3.5 MB".
      std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(m.rendered.ogg.size()) / 1e6);
      main += "<div class=\"music\">\n<h3>" + issue_text(m.title) + "</h3>\n<p>" +
              (m.musician.empty() ? "" : "By " + escaped(m.musician) + ", ") + length +
              ".</p>\n<audio controls preload=\"none\" src=\"" + escaped(m.file()) +
              "\"></audio>\n<p>" + link(m.file(), issue_text(m.title) + " as an Ogg Vorbis file") +
              " (" + size + ")</p>\n</div>\n";
    }
    main += "</section>\n";
  }
  if (!pictures_.empty()) {
    main += "<section aria-labelledby=\"pictures\">\n<h2 id=\"pictures\">Pictures</h2>\n<ul>\n";
    // Lists the pictures in reading order, where the map alone would give the order of its keys.
    // Comparing the address of the first linking article makes each picture appear once, under
    // that article; pictures of one article follow in key order.
    for (const ArticlePage& a : articles_)
      for (const auto& [name, p] : pictures_)
        if (p.from.front() == &a)
          main += "<li>" + link(p.file_stem() + ".html", escaped(p.words)) + ", in " +
                  link(article_file(a.section, a.number), issue_text(a.title)) + "</li>\n";
    main += "</ul>\n</section>\n";
  }
  // The colophon: what made these pages, when, and from which archive.
  main += "<section aria-labelledby=\"colophon\">\n<h2 id=\"colophon\">Colophon</h2>\n<p>Made by " +
          escaped(options_.made_by.empty() ? "quintral-dat" : options_.made_by) +
          (options_.date.empty() ? "" : " on " + escaped(options_.date)) +
          " from the issue archive " + escaped(archive_name_) +
          ", whose SHA-256 is <code class=\"sha\">" + sha256_hex(archive_) +
          "</code>.</p>\n</section>\n";
  // Without a reader page there are no links, and an empty string is passed below so that no empty
  // navigation bar appears.
  std::vector<std::string> links;
  if (!options_.reader_page.empty()) links.push_back(reader_link(""));
  return page(head("index.html"), issue_name, description, links.empty() ? "" : navigation(links),
              main);
}

std::string Edition::article_page(std::size_t i) const {
  const ArticlePage& a = articles_[i];
  const std::string place = std::to_string(a.section) + "/" + std::to_string(a.number);
  std::vector<std::string> links{link("index.html", issue_name)};
  // Neighbours are taken from the whole list, so the links cross sections: before the first
  // article of section 3 comes the last one of the section before it that has any.
  if (i > 0) {
    const ArticlePage& p = articles_[i - 1];
    links.push_back(
        link(article_file(p.section, p.number), "Previous: " + issue_text(p.title), "prev"));
  }
  if (i + 1 < articles_.size()) {
    const ArticlePage& n = articles_[i + 1];
    links.push_back(
        link(article_file(n.section, n.number), "Next: " + issue_text(n.title), "next"));
  }
  if (!options_.reader_page.empty()) links.push_back(reader_link(place));

  std::string main = "<h1>" + issue_text(a.title) + "</h1>\n<p>" + section_name(a.section) +
                     " (section " + std::to_string(a.section) + "), article " +
                     std::to_string(a.number) + "</p>\n";
  if (!a.present) {
    main += "<p>The text of this article is missing: the issue archive has no entry " +
            escaped(archive_tools::shown_name(a.entry)) + " that the reader could read.</p>\n";
  } else {
    // The line break after <pre> is not part of its text, so a first blank line stays.
    // Each line is an element of its own, #L1 to #Ln, the lines of the reader's #S/A/L.
    main +=
        "<label class=\"wrap\"><input id=\"wrap-lines\" type=\"checkbox\"> <span "
        "class=\"wide-only\">Wrap lines</span>"
        "<span class=\"narrow-only\">Fit the 80 columns</span></label>\n";
    main += "<pre class=\"article\" tabindex=\"0\" aria-label=\"The text of the article\">\n";
    // Gathered alongside the lines and printed after the block, since the style sheet leaves link
    // words in the article without their address on paper.
    std::string targets;
    for (std::size_t n = 1; n <= a.article.lines.size(); ++n) {
      // The id must match the "#L" address that picture_page() builds from first_line; both count
      // from 1.
      main += "<span id=\"L" + std::to_string(n) + "\">" + line_html(a, n) + "</span>\n";
      const std::u32string characters = format::line_characters(a.article.lines[n - 1]);
      for (const format::LinkedRun& run : format::linked_runs(a.article, n)) {
        const std::string target = run_target(a, run);
        // Words that lead nowhere are left out, so an article without working links gets no list
        // at all.
        if (target.empty()) continue;
        std::string words;
        for (std::size_t c = run.first; c < run.first + run.length; ++c)
          cp437::append_utf8(words, characters[c]);
        targets += "<li>Line " + std::to_string(n) + ", " + escaped(words) + ": " +
                   escaped(target) + "</li>\n";
      }
    }
    main += "</pre>\n";
    // On paper the links' targets, line by line.
    if (!targets.empty())
      main += "<section class=\"print-only\">\n<h2>Links</h2>\n<ul>\n" + targets +
              "</ul>\n</section>\n";
  }
  // An article that is present but has no usable words is described by its title, through
  // first_words(); this second form is for one whose entry could not be read.
  const std::string description = a.present
                                      ? first_words(a.article, a.title)
                                      : issue_text(a.title) + ", an article of " + issue_name + ".";
  return page(head(article_file(a.section, a.number)),
              issue_text(a.title) + " \u2013 " + issue_name, description, navigation(links), main);
}

std::string Edition::picture_page(const PicturePage& p) const {
  // The first article that links the picture is where the page leads back to, in its navigation
  // and in the live reader; the caption names all of them.
  const ArticlePage& first = *p.from.front();
  std::vector<std::string> links{
      link("index.html", issue_name),
      link(article_file(first.section, first.number) + "#L" + std::to_string(p.first_line),
           "Back to: " + issue_text(first.title))};
  if (!options_.reader_page.empty())
    links.push_back(
        reader_link(std::to_string(first.section) + "/" + std::to_string(first.number)));
  // A picture of 320 by 200 is shown at 640 by 480: 320 * 2, and 200 * 2 * 1.2. The caption and
  // the description give the unscaled size.
  const long shown_width = std::lround(p.picture.width * picture_scale);
  const long shown_height = std::lround(p.picture.height * picture_scale * picture_pixel_aspect);
  std::string from;
  for (const ArticlePage* a : p.from)
    from += (from.empty() ? "" : ", ") +
            link(article_file(a->section, a->number), issue_text(a->title));
  const std::string main =
      "<h1>Picture: " + escaped(p.words) + "</h1>\n<figure>\n<img class=\"pixels\" src=\"" +
      escaped(p.file_stem() + ".png") + "\" width=\"" + std::to_string(shown_width) +
      "\" height=\"" + std::to_string(shown_height) + "\" alt=\"" + escaped(p.words) +
      "\">\n<figcaption>" + escaped(p.entry) + ", " + std::to_string(p.picture.width) + " by " +
      std::to_string(p.picture.height) + " pixels, linked from " + from +
      ".</figcaption>\n</figure>\n";
  const std::string description = "The picture that the words \u201c" + escaped(p.words) +
                                  "\u201d show in " + issue_text(first.title) + ", " + issue_name +
                                  ": " + escaped(p.entry) + ", " + std::to_string(p.picture.width) +
                                  " by " + std::to_string(p.picture.height) + " pixels.";
  return page(head(p.file_stem() + ".html"),
              "Picture: " + escaped(p.words) + " \u2013 " + issue_name, description,
              navigation(links), main);
}

// Creates the folder with its parents when needed. The first file that fails ends the work with
// its reason in error; files written before it stay, and the report's counts cover what was done
// up to then.
bool Edition::write(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = folder.string() + ": " + ec.message();
    return false;
  }
  auto put = [&](const std::string& name, const std::string& text) {
    return archive_tools::write_file_atomically(
        (folder / name).string(), archive_tools::Bytes(text.begin(), text.end()), error);
  };
  auto put_bytes = [&](const std::string& name, const archive_tools::Bytes& bytes) {
    return archive_tools::write_file_atomically((folder / name).string(), bytes, error);
  };
  if (!put("style.css", stylesheet) || !put("index.html", index_page())) return false;
  // The conditions here and in the next three lines repeat those under which the pages refer to
  // these files, in index_page() and head(). Changing one side alone would leave dead links or
  // files that nothing uses.
  if (has_title_ && !put_bytes("title.png", picture_png(title_))) return false;
  if (!icon_.empty() && !put_bytes("icon.png", icon_)) return false;
  if (!options_.reader_page.empty() && !put("reader-link.js", reader_script)) return false;
  if (!options_.site_url.empty() && !put("sitemap.xml", sitemap())) return false;
  for (std::size_t i = 0; i < articles_.size(); ++i) {
    if (!put(article_file(articles_[i].section, articles_[i].number), article_page(i)))
      return false;
    // Counts articles with text; the page of a missing one is written but not counted.
    if (articles_[i].present) ++report_.articles;
  }
  for (const auto& [name, p] : pictures_) {
    if (!put(p.file_stem() + ".html", picture_page(p)) ||
        !put_bytes(p.file_stem() + ".png", picture_png(p.picture)))
      return false;
    // Reached when both the page and its image are on disk, so a picture half written is not
    // counted.
    ++report_.pictures;
  }
  for (const Music& m : music_) {
    if (!put_bytes(m.file(), m.rendered.ogg)) return false;
    ++report_.music;
  }
  return true;
}

}  // namespace

bool write_edition(const std::string& archive_path, const std::string& folder,
                   const Options& options, Report& report, std::string& error) {
  // Declared before the guard and the edition, which both depend on it and are destroyed before
  // it. Damage is looked for before anything else, so a damaged archive ends the work before the
  // folder is created.
  archive_tools::ArchiveFile archive;
  if (!archive.open(archive_path, error)) return false;
  if (const std::string damage = archive.damage(); !damage.empty()) {
    error = archive_path + ": " + damage;
    return false;
  }
  // No page or picture is ever written over the archive, whatever it is named.
  const os::ReadOnlyInput archive_only_read(archive.fd(), "it is the archive being read");
  // The guard above has a name so that it lives until the function returns and covers all of
  // write(); a temporary would be gone before the first file is written.
  Edition edition(archive, options, report, fs::path(archive_path).filename().string());
  edition.read_issue();
  return edition.write(folder, error);
}

}  // namespace edition
