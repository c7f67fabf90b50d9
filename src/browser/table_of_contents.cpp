// The compiled-in form is 15 lines of comma-separated items, strings in double quotes: line 1
// the seven article counts, lines 2 to 8 the titles of sections 1 to 7, lines 9 to 15 their
// entry names. They are read as one stream of items from a chosen line on, continuing across
// line ends, so only the counts decide which item belongs to which article.
#include "browser/table_of_contents.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/state.h"
#include "issue_texts.inc"

namespace {

class ItemStream {
 public:
  explicit ItemStream(int first_line) : line_(first_line - 1) {}

  // The next item: a quoted string without its quotes, or the text up to the next comma with
  // its blanks trimmed. Empty once the lines are used up.
  std::string next() {
    skip_to_item();
    if (line_ >= line_count) return {};
    const std::string_view text = issue_toc_lines[line_];
    std::string item;
    if (text[pos_] == '"') {
      const std::size_t end = text.find('"', pos_ + 1);
      item = std::string(text.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end == std::string_view::npos ? text.size() : end + 1;
      const std::size_t comma = text.find(',', pos_);
      pos_ = comma == std::string_view::npos ? text.size() : comma + 1;
    } else {
      const std::size_t comma = text.find(',', pos_);
      const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
      item = std::string(text.substr(pos_, end - pos_));
      item.erase(item.find_last_not_of(' ') + 1);
      pos_ = comma == std::string_view::npos ? text.size() : comma + 1;
    }
    return item;
  }

  std::int16_t next_integer() { return static_cast<std::int16_t>(std::atoi(next().c_str())); }

 private:
  static constexpr int line_count = 15;

  void skip_to_item() {
    while (line_ < line_count) {
      const std::string_view text = issue_toc_lines[line_];
      while (pos_ < text.size() && text[pos_] == ' ') ++pos_;
      if (pos_ < text.size()) return;
      ++line_;
      pos_ = 0;
    }
  }

  int line_;
  std::size_t pos_ = 0;
};

}  // namespace

void read_table_of_contents() {
  ItemStream counts(1);
  // The string tables hold 11 articles a section; the issue build checks the counts, and a
  // count outside 0..11 could never be shown.
  for (int s = 1; s <= 7; ++s)
    section_counts[s] = std::clamp<std::int16_t>(counts.next_integer(), 0, 11);

  ItemStream entries(9);
  for (int s = 1; s <= 7; ++s)
    for (int a = 1; a <= section_counts[s]; ++a) article_entries[s][a] = entries.next();

  ItemStream titles(2);
  for (int s = 1; s <= 7; ++s)
    for (int a = 1; a <= section_counts[s]; ++a) article_titles[s][a] = titles.next();
}
