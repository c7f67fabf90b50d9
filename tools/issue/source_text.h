// The text of an issue's sources as editors write it: UTF-8 (a byte-order mark is skipped), lines
// ending in LF or CR LF, tabs standing for blanks up to the next multiple of 8 columns. What the
// issue cannot hold is a finding naming the file, the line, the column and the character, with
// the nearest ASCII form to write instead.
//
// Columns are counted in characters from 1, a tab counting one, as editors show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace issue {

// One problem of the sources: the file as shown (the issue's folder joined with the file's place
// in it), its line and column (0 when the file or the line as a whole is meant), what is wrong
// and the limit, and whether it is only a warning (a warning does not stop the build).
struct Finding {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;
  bool warning = false;
};

// "file:line:column: message", "file:line: message" or "file: message"; "warning: " before the
// message of a warning.
std::string format_finding(const Finding& f);

// True when a finding of the list is an error (not a warning).
bool has_errors(const std::vector<Finding>& findings);

// Where the findings of a check go, in the order they are found.
struct Findings {
  std::vector<Finding> list;
  void error(const std::string& file, int line, int column, std::string message) {
    list.push_back({file, line, column, std::move(message), false});
  }
  void warn(const std::string& file, int line, int column, std::string message) {
    list.push_back({file, line, column, std::move(message), true});
  }
  bool has_errors() const { return issue::has_errors(list); }
};

// One line of a source file: its characters, tabs widened to blanks, and for each the column of
// the file it came from.
struct SourceLine {
  int number = 0;  // 1-based
  std::u32string text;
  std::vector<int> columns;  // one per character of text
  // The column of character i of text, or the column after the last one for i at the end.
  int column(std::size_t i) const;
};

struct SourceFile {
  std::string shown;  // the name findings give
  bool read = false;  // false: the file could not be read (a finding says why)
  bool ends_with_newline = false;
  std::vector<SourceLine> lines;
};

// Reads a source file of at most max_bytes. A byte that is not UTF-8 and a control character
// (other than the tab) are findings, one a line, and stand as U+FFFD; a combining accent after
// a letter is joined with it where Latin-1 has the accented letter (e + U+0301 is é). Tabs are
// widened unless keep_tabs (an article widens them once its links' targets are out, so that
// they line up as the reader shows the line).
SourceFile read_source(const std::filesystem::path& path, const std::string& shown,
                       Findings& findings, bool keep_tabs = false,
                       std::size_t max_bytes = std::size_t{4} << 20);
SourceFile source_from_bytes(std::string_view bytes, const std::string& shown, Findings& findings,
                             bool keep_tabs = false);

// The line with its tabs widened to blanks up to the next multiple of 8 columns.
SourceLine widen_tabs(const SourceLine& line);

// The character for a message: 'é' (U+00E9).
std::string describe(char32_t c);

// The ASCII to write instead of the character ("e" for é, "--" for an em dash); "" when there is
// none.
std::string nearest_ascii(char32_t c);

// Appends the character as UTF-8.
void append_utf8(std::string& out, char32_t c);
std::string to_utf8(std::u32string_view text);

// Characters from..to of the line as printable ASCII: every other one is an error at its column
// ("... is not printable ASCII, the only characters WHAT"), with its nearest ASCII form, and is
// left out.
std::string ascii_text(const SourceLine& line, std::size_t from, std::size_t to,
                       const std::string& file, const std::string& what, Findings& findings);

// Characters from..to of the line as a title's bytes: printable ASCII, and the characters code
// page 437 holds above it; every other one is an error at its column, with its nearest ASCII
// form, and is left out.
std::string title_bytes(const SourceLine& line, std::size_t from, std::size_t to,
                        const std::string& file, Findings& findings);

// --- Lines of items ------------------------------------------------------------------------

// One item of a line: a text in double quotes (without them) or a bare word.
struct Item {
  std::size_t first = 0;  // index in the line's text of its first character (the quote for a
                          // quoted item)
  std::size_t text_first = 0, text_end = 0;  // its text
  bool quoted = false;
  std::u32string text;
};

// A line's items separated by commas ("a", "b") or, with blanks_separate, by blanks (name
// "text"); false with the reason and the index of the fault (an unclosed quote, text after a
// closing quote, an empty item).
bool split_items(const SourceLine& line, bool blanks_separate, std::vector<Item>& items,
                 std::string& why, std::size_t& at);

// The lines that carry data: neither empty nor starting with '#' (blanks before either allowed).
std::vector<const SourceLine*> data_lines(const SourceFile& file);

}  // namespace issue
