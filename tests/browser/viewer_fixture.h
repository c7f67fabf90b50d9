// The ground for the article viewer's unit tests: a scratch folder with a small issue that
// holds every article of the table of contents, the machine in 640x480, and glyph sheets whose
// pixels tell what was drawn where.
//
// The coded glyphs: the letters 'A'..'O' are the digits 0..14, and row r of digit k's glyph is
// colour 16 k + r in both faces; every other character is blank (colour 255, the background).
// A coded line begins with its number in three such digits, so one row of the screen shows
// which line is drawn there and which of its fifteen rows.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/article_viewer.h"
#include "browser/browser.h"
#include "browser/screen_layout.h"
#include "browser/table_of_contents.h"
#include "common/state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "resources/issue_fixture.h"
#include "support/reader_run.h"
#include "support/trace.h"

namespace viewer_fixture {

using testing_support::TraceCall;

constexpr int digits = 15;

// Line n's three digits and a few blank-looking words after them.
inline std::string coded_line(int n) {
  std::string code;
  code += static_cast<char>('A' + n / (digits * digits));
  code += static_cast<char>('A' + n / digits % digits);
  code += static_cast<char>('A' + n % digits);
  return code + " line " + std::to_string(n);
}

// What a row of the screen shows at the start of the text column.
struct Shown {
  int line = 0;  // the coded line's number; 0 for a blank row, -1 for anything else
  int row = 0;   // the glyph row, 0..14
  bool operator==(const Shown&) const = default;
};

inline void PrintTo(const Shown& s, std::ostream* out) {
  if (s.line == 0) *out << "blank";
  else if (s.line < 0) *out << "garbage";
  else *out << "line " << s.line << " row " << s.row;
}

inline Shown blank_row() { return {0, 0}; }
inline Shown line_row(int line, int row) { return {line, row}; }

// Entries and texts of the whole table of contents, upper case as the packer stores them.
inline std::string stored_name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

class ViewerTest : public fixture::IssueTest {
 protected:
  void SetUp() override {
    IssueTest::SetUp();
    read_table_of_contents();
    no_sound = 1;
    current_song = 0;
    browser_shown = 1;  // no fade-in: the display is not white here
    browser_mode = 1;
    bar_block = 0;
    code_glyph_sheet(glyph_sheet_0);
    code_glyph_sheet(glyph_sheet_1);
    prepare_line_store();
    svga_set_clip(article_area_left, article_area_top, article_area_right, article_area_bottom);
  }

  // Every article of the table of contents as a line naming it; (section, article) gets the
  // text given. Opens that article.
  void open(const archive_tools::Bytes& text, int section = 1, int article = 1) {
    std::vector<archive_tools::Entry> entries;
    for (int s = 1; s <= 7; ++s) {
      for (int a = 1; a <= section_counts[static_cast<std::size_t>(s)]; ++a) {
        const std::string& name =
            article_entries[static_cast<std::size_t>(s)][static_cast<std::size_t>(a)];
        archive_tools::Bytes data;
        if (s == section && a == article) {
          data = text;
        } else {
          const std::string line =
              "Article " + std::to_string(s) + "." + std::to_string(a) + "\r\n";
          data.assign(line.begin(), line.end());
        }
        entries.push_back({stored_name(name), data});
      }
    }
    write_issue(entries);
    reopen(section, article);
  }

  // Opens an article of the issue last written.
  static void reopen(int section = 1, int article = 1) {
    current_section = static_cast<std::int16_t>(section);
    current_article = static_cast<std::int16_t>(article);
    browser_mode = 1;
    open_article();
  }

  // The coded lines 1..count, as an article's text.
  static archive_tools::Bytes coded_article(int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back(coded_line(n));
    return article_bytes(lines);
  }

  static archive_tools::Bytes article_bytes(const std::vector<std::string>& lines) {
    return testing_support::article_text(lines);
  }

  static std::uint8_t pixel(int x, int y) {
    const machine::Display& d = machine::display();
    return d.pixels[static_cast<std::size_t>(y * d.width + x)];
  }

  // Row y read at the middle of the first three character cells.
  static Shown shown(int y) {
    int line = 0, row = -1;
    int blank = 0;
    for (int c = 0; c < 3; ++c) {
      const int colour = pixel(4 + 8 * c + 3, y);
      if (colour == 255) {
        ++blank;
        continue;
      }
      if (colour % 16 == 15 || (row >= 0 && colour % 16 != row)) return {-1, 0};
      row = colour % 16;
      line = line * digits + colour / 16;
    }
    if (blank == 3) return blank_row();
    if (blank != 0) return {-1, 0};
    return {line, row};
  }

  // What the whole article area would show with line n's top at base + 15 n - v: line 0 and
  // the lines after the article blank.
  static Shown placed(int y, int base, int v) {
    const int from_top = y - base + v;
    const int n = from_top / 15;
    if (n < 1 || n > line_count) return blank_row();
    return {n, from_top % 15};
  }

  // The platform calls that the step makes.
  std::vector<TraceCall> traced(const std::function<void()>& step) {
    const std::string path = dir_ + ".trace";
    machine::open_trace(path);
    step();
    machine::close_trace();
    return testing_support::read_trace(path);
  }

 private:
  static void code_glyph_sheet(std::vector<std::int16_t>& sheet) {
    for (int c = 0; c < 96; ++c) {
      const auto slot = static_cast<std::size_t>(63 * c);
      sheet[slot] = 7;
      sheet[slot + 1] = 14;
      auto* pixels = reinterpret_cast<std::uint8_t*>(&sheet[slot + 2]);
      const int k = 32 + c - 'A';
      for (int r = 0; r < 15; ++r)
        for (int x = 0; x < 8; ++x)
          pixels[8 * r + x] = k >= 0 && k < digits ? static_cast<std::uint8_t>(16 * k + r) : 255;
    }
  }
};

}  // namespace viewer_fixture
