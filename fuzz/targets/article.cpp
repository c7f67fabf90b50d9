// The article reader: the input is an article, packed as every article entry of a small issue
// (so that its article links open it again) and opened as the browser opens section 1, article
// 10; then it is read as a reader would: to its end by the keys and back, jumped to places of
// the bar's track, and clicked on every row of the article area, a key pressed for every picture
// shown. The issue holds no picture: a picture link names an article of it (which is not a
// picture), a file of the user's beside the issue (myphoto.pcx, Linked.pcx, ...) or nothing.
//
// After the opening: the working file is gone, the line store and the link table are within
// their bounds and hold what the article format reads from the same bytes (the text of the
// edition and the page), the range is that of the lines read; after every move the view lies
// between 0 and five pixels past the range. Reading ends in a picture's own message at most, and
// leaves the issue and the user's files as they were.
#include <cstdint>
#include <string>
#include <vector>

#include "archive.h"
#include "browser/article_viewer.h"
#include "browser/browser.h"
#include "browser/scrolling.h"
#include "browser/table_of_contents.h"
#include "common/state.h"
#include "formats/article_format.h"
#include "fuzz_machine.h"
#include "platform/svga.h"

namespace {

using namespace fuzz_support;

void check_view() {
  const int low = 0, high = scroll_range < 0 ? 0 : scroll_range + 5;
  expect(view_offset >= low && view_offset <= high,
         "view offset " + std::to_string(view_offset) + " outside 0.." + std::to_string(high));
}

void press(const std::string& key, int times) {
  last_key = key;
  for (int i = 0; i < times; ++i) {
    viewer_key();
    check_view();
  }
}

// True when a link of the article leads to an article whose entry is named like a file that is
// not the run's.
bool links_to_an_entry_not_the_runs() {
  for (std::size_t i = 1; i <= static_cast<std::size_t>(link_count); ++i) {
    const int s = link_section[i], a = link_article[i];
    if (s >= 1 && s <= 7 && a >= 1 && a <= section_counts[static_cast<std::size_t>(s)] &&
        names_a_file_not_the_runs(
            article_entries[static_cast<std::size_t>(s)][static_cast<std::size_t>(a)]))
      return true;
  }
  return false;
}

// The article as the text forms read it: the viewer's tables, and link words within their line
// leading to records of that line.
void check_text_forms(const std::uint8_t* data, std::size_t size) {
  namespace format = article_format;
  const format::Article article =
      format::read_article(std::string_view(reinterpret_cast<const char*>(data), size));
  expect(static_cast<int>(article.lines.size()) == line_count,
         "the format reads another line count");
  expect(static_cast<int>(article.links.size()) == link_count,
         "the format reads another link count");
  for (std::size_t n = 1; n <= article.lines.size(); ++n) {
    expect(article.lines[n - 1] == article_lines[n],
           "the format reads line " + std::to_string(n) + " otherwise");
    expect(format::line_characters(article.lines[n - 1]).size() == 80,
           "a text form is not 80 characters");
    for (const format::LinkedRun& run : format::linked_runs(article, n)) {
      expect(run.length > 0 && run.first + run.length <= 80, "link words outside their line");
      for (const std::size_t slot : run.slots)
        expect(slot < article.links.size() &&
                   article.links[slot].line == static_cast<std::int16_t>(n),
               "link words lead to a record of another line");
    }
  }
  for (std::size_t slot = 1; slot <= article.links.size(); ++slot) {
    const format::LinkRecord& r = article.links[slot - 1];
    expect(r.line == link_line[slot] && r.section == link_section[slot] &&
               r.article == link_article[slot] && r.picture == link_picture[slot],
           "the format reads link " + std::to_string(slot) + " otherwise");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  read_table_of_contents();
  // The archive stores upper-case names; the reader asks for the table's own.
  std::vector<archive_tools::Entry> entries;
  for (int s = 1; s <= 7; ++s)
    for (int a = 1; a <= section_counts[static_cast<std::size_t>(s)]; ++a) {
      const std::string& entry =
          article_entries[static_cast<std::size_t>(s)][static_cast<std::size_t>(a)];
      entries.push_back(
          {archive_tools::lookup_key(entry), archive_tools::Bytes(data, data + size)});
    }
  place_issue(entries);
  press_keys_when_waited_for();
  svga_detect_chipset();
  expect(svga_set_mode_640x480() == 1, "no 640x480 mode");
  prepare_line_store();
  current_section = 1;
  current_article = 10;
  browser_mode = 1;
  browser_shown = 1;

  const Outcome opened = run_reader([] { open_article(); });
  check_nothing_else_touched("after the opening");
  expect(opened.ending == Ending::returned, "the opening failed: " + opened.message);
  expect(working_files().empty(), "the article's working file was left");
  expect(line_count >= 1 && line_count <= 540, "line count " + std::to_string(line_count));
  expect(link_count >= 0 && link_count <= 10, "link count " + std::to_string(link_count));
  expect(scroll_range == (line_count - 21) * 15, "scroll range " + std::to_string(scroll_range));
  expect(article_lines.size() == 541, "the line store changed its size");
  for (const std::string& line : article_lines)
    expect(line.size() == 80, "a stored line is not 80 characters");
  check_text_forms(data, size);
  // Every article of this issue is the input: an article link opens it again, if it can.
  const bool links_to_a_users_file = links_to_an_entry_not_the_runs();

  const Outcome read = run_reader([] {
    press(key_page_down, 30);
    press(key_down, 70);
    press(key_page_up, 30);
    press(key_up, 70);
    for (int x : {69, 70, 200, 318, 319, 450, 568, 569}) {
      mouse_x = static_cast<std::int16_t>(x);
      mouse_y = 475;
      bar_click();
      check_view();
    }
    for (std::int16_t y = 131; y <= 460; y += 3) {
      mouse_y = y;
      link_click();
    }
  });
  check_nothing_else_touched("after the reading");
  // A picture link to what is not a picture ends the run with the picture's message. An
  // article link to an entry named like a file that is not the run's may find that its working
  // file cannot be made (the file stays, as checked above).
  expect(read.ending == Ending::returned ||
             (read.ending == Ending::program_end && (read.message == "Pic header load error." ||
                                                     read.message == "Link pic load error.")) ||
             (read.ending == Ending::run_time_failure && links_to_a_users_file),
         "reading the article ended with: " + read.message);
  return 0;
}
