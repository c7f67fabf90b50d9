// An issue as a folder of sources, which the issue build turns into an archive and the reader's
// compiled-in texts. The layout (docs/authoring.md is the editor's guide to it):
//
//   issue.txt      the issue: its name, number, description and line about the magazine, and
//                  its three pieces of music (the intro's and the two songs of the player)
//   toc.txt        the table of contents: the seven counts, the seven title lines, the seven
//                  lines of entry names
//   texts.txt      the texts the reader carries: the two songs' titles and the caption
//   sections.txt   the seven sections' names
//   articles/      one source per entry of the table, named as the table names it (lower case)
//   pictures/      PNG or PCX files, each a picture of the archive named after the file, and
//                  NAME.draw for a picture drawn by the tools (tools/pictures)
//   music/         the song sources (.song) and tracker modules (.mod, .s3m, .xm)
//
// Every source is text as editors write it (source_text.h). Reading the folder reports every
// problem of these files; the articles, pictures and music are judged by their own readers.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "source_text.h"

namespace issue {

inline constexpr int section_count = 7;
inline constexpr int max_articles = 11;                           // rows of an article list
inline constexpr std::size_t song_title_widths[3] = {0, 23, 20};  // the now-playing box

// The pictures the reader asks for by name: the interface, its sprites, the two faces of the
// article font and the intro's logo. The tools draw each unless the folder brings its own.
struct ReaderPicture {
  const char* entry;
  const char* what;
  int width, height;  // the size the reader relies on: exactly, or at least (where it cuts parts)
  bool exact;
};
inline constexpr std::array<ReaderPicture, 5> reader_pictures = {{
    {"QUIN2-4.PCX", "the interface picture", 640, 480, true},
    {"QUIN2MS1.PCX", "the interface's sprite sheet", 120, 101, false},
    {"FONTN0.PCX", "the article font's normal face", 318, 68, false},
    {"FONTN1.PCX", "the article font's link face", 318, 68, false},
    {"QUINTRA2.PCX", "the logo", 640, 480, true},
}};
const ReaderPicture* reader_picture(std::string_view entry);

// The entries of the archive that are neither articles, pictures nor music.
inline constexpr const char* font_entry = "HEAD.FNT";
inline constexpr const char* sound_driver_entry = "SOUND.DRV";

struct TocArticle {
  int section = 0, number = 0;  // 1-based
  std::string title;            // code page 437, as the reader draws it
  std::string entry;            // as the table writes it
  int title_line = 0, title_column = 0;
  int entry_line = 0, entry_column = 0;
};

enum class PictureKind { png, pcx, drawn };

struct PictureFile {
  std::string file;   // its name in pictures/
  std::string entry;  // the archive entry it becomes: its name's stem in upper case, ".PCX"
  PictureKind kind = PictureKind::png;
};

// One of the issue's three pieces of music.
struct MusicChoice {
  const char* key;       // its statement in issue.txt
  const char* entry;     // the archive entry the reader asks for
  std::string file;      // its file in music/ ("" when not given)
  std::string musician;  // given after the file in issue.txt ("" when not)
  int line = 0, column = 0;
};

struct Issue {
  std::filesystem::path folder;
  std::string shown_folder;  // the folder as findings name it

  // issue.txt (UTF-8)
  std::string name, number, description, tagline;
  std::array<MusicChoice, 3> music{{{"intro", "Q2INTRO.GDM", {}, {}, 0, 0},
                                    {"song_1", "8BITFTW.GDM", {}, {}, 0, 0},
                                    {"song_2", "SBOMB.GDM", {}, {}, 0, 0}}};
  // toc.txt: counts of sections 1..7 (index 0 unused) and the articles in table order; the
  // table is usable only when toc_ok.
  bool toc_ok = false;
  std::array<int, section_count + 1> counts{};
  std::vector<TocArticle> articles;
  // texts.txt: the songs' titles (index 1 and 2, padded to their widths) and the caption, ASCII.
  std::array<std::string, 3> song_titles;
  std::string caption;
  // sections.txt (UTF-8)
  std::array<std::string, section_count> section_names;
  // pictures/
  std::vector<PictureFile> pictures;

  // The path of a file of the folder, as findings name it.
  std::string shown(const std::string& relative) const;
  std::filesystem::path path(const std::string& relative) const { return folder / relative; }
  // The article whose entry the name is (letter case aside), or null.
  const TocArticle* find_article(std::string_view entry) const;
  // The picture whose file or entry the name is (letter case aside), or null.
  const PictureFile* find_picture(std::string_view name) const;
  // The archive entries the issue makes, sorted.
  std::vector<std::string> entry_names() const;
};

// Reads issue.txt, toc.txt, texts.txt, sections.txt and the listing of pictures/, reporting
// every problem they hold. shown_folder is how findings name the folder.
Issue read_issue(const std::filesystem::path& folder, const std::string& shown_folder,
                 Findings& findings);

// Whether the name is a DOS file name: a plain name (archive_format::is_plain_name: letters,
// digits and !#$%&'()-@^_`{}~) of 1..8 characters, optionally a point and 1..3 more.
bool is_dos_name(std::string_view name);

// The issue's article count in English words ("thirty-one"), for counts up to 77.
std::string count_in_words(int count);

}  // namespace issue
