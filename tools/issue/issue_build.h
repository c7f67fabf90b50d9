// The issue build: a folder of sources (issue_folder.h) checked whole and made into the entries
// of its archive, and the texts the reader carries in itself for that issue.
//
// The check reads every source and reports every problem in one run, each with file:line[:column]:
// the issue's files, the table of contents (a missing article at the table's line), the titles
// (drawn in the title font, which the build renders with the titles' letters beyond ASCII), the
// articles and their links, the pictures, the music (a missing module at issue.txt's line, a
// song source's faults, what a tracker module's conversion cannot keep; each once for a file
// issue.txt names more than once, with the lines that name it). The build makes the
// entries only when the check finds no error: the check's own (the title font, the articles,
// the pictures from files, the modules), then the pictures the tools draw and the sound driver.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "issue_folder.h"
#include "source_text.h"

namespace issue {

// What the build takes from the machine: the faces of the drawn pictures and of the title font.
struct Tools {
  std::string dejavu_dir;  // the DejaVu faces (DejaVuSans.ttf ...)
  std::string title_font;  // the face head.fnt is rendered from
  int title_font_size = 20;
  // When not empty: the drawn pictures are kept here between builds (made again when the words
  // they show or the tool change), and what each drawing made, as the tests read it.
  std::string cache_dir;
  std::string raw_dir;
};

// The issue's words as its page, package, plain pages and pictures use them.
struct Words {
  std::string name, number, title, description, tagline;  // title: "Quintral issue 2"
  int articles = 0;
  std::string article_words;  // "thirty-one"
  std::string musicians;      // "Nibbly and Kessler"
  std::string summary;        // "reader of issue 2 of the Quintral disk magazine"
};

struct Checked {
  Issue issue;
  Words words;
  std::map<std::string, std::vector<std::uint8_t>> entries;  // by stored name
};

// Checks the issue in the folder (shown: how findings name it). Every finding goes to findings,
// sorted by file and place.
Checked check_issue(const std::filesystem::path& folder, const std::string& shown,
                    const Tools& tools, Findings& findings);

// The entries of a checked issue without errors, sorted by name: false with the reason when a
// drawing fails.
bool make_entries(Checked& checked, const Tools& tools,
                  std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
                  std::string& error);

// The issue's words from its sources: issue.txt, the table's count, the musicians of its three
// pieces of music (a song source's own, or the one issue.txt names after the file). Faults in
// the music are left to the check.
Words words_of(const Issue& issue);

// The texts the reader carries (the C++ of issue_texts.inc): the table of contents, the song
// titles and caption, the sections' names and the issue's words.
std::string reader_texts(const Issue& issue, const Words& words);

// The words as CMake (set(ISSUE_NAME "...") ...), for the package, the page and the desktop
// entry, each also as HTML text (ISSUE_NAME_HTML); ISSUE_FOLDER the folder, ISSUE_TOC and
// ISSUE_SECTIONS the two files below.
std::string words_cmake(const Issue& issue, const Words& words, const std::string& toc_path,
                        const std::string& sections_path);
// The table of contents and the sections' names as the page's scripts read them: the files'
// form, one data line after another, the titles as the reader shows them (code page 437 in
// UTF-8).
std::string page_toc(const Issue& issue);
std::string page_sections(const Issue& issue);

}  // namespace issue
