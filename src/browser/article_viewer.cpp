// The line store holds fixed lines of 80 characters, 0..540: line 0 the blank, lines 1 to
// line_count the article's text lines in file order, each padded with blanks or cut after its
// 80th character and kept byte for byte, '^' markers included. Opening an article blanks lines
// 1..500 only; 501..540 are written by an article that long and otherwise keep what they held.
//
// An article is outside input, so whatever a file holds is bounded here:
// - text lines past the 540th are left out (the link records after them are still read);
// - link records past the tenth are left out, and so is a record with fewer than three commas
//   (also the empty record of a "**LINK" that is the file's last line);
// - a number field is read as blanks, an optional sign and digits, up to the first other
//   character; without digits it is 0, and a value beyond 16 bits stands at the nearest bound;
// - a picture name loses the blanks before and after it (a DOS name holds none); a quoted name
//   is taken up to its closing quote, or to the end when there is none;
// - an empty article is one blank line.
// Records that name no text line or an article the table of contents lacks are kept as read;
// a click on them does nothing (see the link click).
#include "browser/article_viewer.h"

#include <algorithm>
#include <string>

#include "browser/browser.h"
#include "platform/dos.h"
#include "platform/svga.h"
#include "resources/archive.h"
#include "resources/fonts.h"
#include "shell/state.h"

std::int16_t line_count = 0;
std::int16_t link_count = 0;
std::int16_t view_offset = 0;
std::int16_t scroll_range = 0;

namespace {

constexpr std::size_t line_width = 80;
constexpr std::int16_t last_stored_line = 540;
constexpr std::int16_t last_blanked_line = 500;
constexpr std::int16_t last_link_slot = 10;
constexpr std::int16_t page_lines = 21;
constexpr std::int16_t line_pitch = 15;

const std::string blank_line(line_width, ' ');

std::string fixed_line(std::string_view text) {
  std::string line(text.substr(0, line_width));
  line.resize(line_width, ' ');
  return line;
}

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Blanks, an optional sign, digits; the rest of the field is not looked at.
std::int16_t number_field(std::string_view field) {
  std::size_t at = field.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (field[at] == '+' || field[at] == '-') negative = field[at++] == '-';
  long value = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
    value = std::min(value * 10 + (field[at] - '0'), 32768L);
  if (negative) value = -value;
  return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
}

std::string picture_field(std::string_view field) {
  field = trim_blanks(field);
  if (!field.empty() && field.front() == '"') {
    field.remove_prefix(1);
    field = field.substr(0, field.find('"'));
  }
  return std::string(field);
}

}  // namespace

void prepare_line_store() { article_lines[0] = blank_line; }

void read_link_record(std::string_view record) {
  const std::size_t first = record.find(',');
  const std::size_t second = first == std::string_view::npos ? first : record.find(',', first + 1);
  const std::size_t third = second == std::string_view::npos ? second : record.find(',', second + 1);
  if (third == std::string_view::npos || link_count >= last_link_slot) return;
  ++link_count;
  const auto slot = static_cast<std::size_t>(link_count);
  link_line[slot] = number_field(record.substr(0, first));
  link_section[slot] = number_field(record.substr(first + 1, second - first - 1));
  link_article[slot] = number_field(record.substr(second + 1, third - second - 1));
  link_picture[slot] = picture_field(record.substr(third + 1));
}

void draw_article_line(int n, int y) {
  const std::string& line =
      n >= 0 && n <= last_stored_line ? article_lines[static_cast<std::size_t>(n)] : article_lines[0];
  draw_text_2face(line, 4, static_cast<std::int16_t>(y));
}

void open_article() {
  for (std::size_t n = 1; n <= last_blanked_line; ++n) article_lines[n] = blank_line;
  for (std::size_t i = 1; i <= last_link_slot; ++i) {
    link_line[i] = 0;
    link_section[i] = 0;
    link_article[i] = 0;
    link_picture[i].clear();
  }

  // The entry's name is also the name of its working file.
  const std::string name = article_entries[static_cast<std::size_t>(current_section)]
                                          [static_cast<std::size_t>(current_article)];
  extract_entry(name);
  const std::int16_t file = dos_free_file_number();
  dos_open(file, name, DosOpenMode::input);
  line_count = 0;
  link_count = 0;
  std::string line;
  // The end is tested after each line or record, so the first line is always read.
  do {
    dos_line_input(file, line);
    if (line == "**LINK") {
      std::string record;
      dos_line_input(file, record);
      read_link_record(record);
    } else if (line_count < last_stored_line) {
      ++line_count;
      article_lines[static_cast<std::size_t>(line_count)] = fixed_line(line);
    }
  } while (!dos_eof(file));
  dos_close(file);
  dos_delete(name);

  view_offset = 0;
  scroll_range = static_cast<std::int16_t>((line_count - page_lines) * line_pitch);

  // The title of song 1 into the now-playing box, ANDed with colour 130, through the clip
  // window in force: the whole screen at the first opening, when song 1 has just begun; the
  // article area from the loop, so that the box is left alone. Writing it twice changes nothing.
  if (no_sound == 0) svga_draw_text(4, 130, 255, song_titles[1], 215, 104);

  svga_set_clip(0, 131, 639, 460);
  svga_fill_box(1, 255, 0, 131, 639, 460);
  // Line 1 at y = 145; rows 131..144 stay background.
  for (int k = 1; k <= page_lines; ++k) draw_article_line(k, 130 + line_pitch * k);

  if (browser_shown == 0) svga_palette_morph(white_palette, palette_buffer, 0, 255, 16);
}
