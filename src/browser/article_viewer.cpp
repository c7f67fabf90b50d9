// The line store holds fixed lines of 80 characters, 0..540: line 0 the blank, lines 1 to
// line_count the article's text lines in file order. Opening an article blanks lines 1..500
// only; 501..540 are written by an article that long and otherwise keep what they held.
//
// The article is read by the article format (formats/article_format.h), which holds the rules
// of the text lines and link records and bounds whatever a file holds: at most 540 text lines
// and 10 link records, an empty file one blank line. Records that name no text line or an
// article the table of contents lacks are kept as read; a click on them does nothing (see the
// link click).
#include "browser/article_viewer.h"

#include <string>

#include "browser/browser.h"
#include "browser/screen_layout.h"
#include "common/state.h"
#include "formats/article_format.h"
#include "platform/dos.h"
#include "platform/svga.h"
#include "resources/archive.h"
#include "resources/fonts.h"

std::int16_t line_count = 0;
std::int16_t link_count = 0;
std::int16_t view_offset = 0;
std::int16_t scroll_range = 0;

namespace {

constexpr std::int16_t last_stored_line = 540;
constexpr std::int16_t last_blanked_line = 500;
constexpr std::int16_t last_link_slot = 10;

const std::string blank_line(article_format::line_width, ' ');

// The record into link slot n of the table.
void store_link(std::size_t slot, const article_format::LinkRecord& link) {
  link_line[slot] = link.line;
  link_section[slot] = link.section;
  link_article[slot] = link.article;
  link_picture[slot] = link.picture;
}

}  // namespace

void prepare_line_store() { article_lines[0] = blank_line; }

void draw_article_line(int n, int y) {
  const std::string& line = n >= 0 && n <= last_stored_line
                                ? article_lines[static_cast<std::size_t>(n)]
                                : article_lines[0];
  draw_text_2face(line, text_column, static_cast<std::int16_t>(y));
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
  article_format::ArticleReader reader;
  std::string line;
  // The end is tested after each line or record, so the first line is always read.
  do {
    dos_line_input(file, line);
    reader.take_line(line);
    if (reader.record_next()) {
      dos_line_input(file, line);
      reader.take_line(line);
    }
  } while (!dos_eof(file));
  dos_close(file);
  dos_delete(name);

  const article_format::Article& article = reader.article();
  line_count = static_cast<std::int16_t>(article.lines.size());
  for (std::size_t n = 1; n <= article.lines.size(); ++n) article_lines[n] = article.lines[n - 1];
  link_count = static_cast<std::int16_t>(article.links.size());
  for (std::size_t slot = 1; slot <= article.links.size(); ++slot)
    store_link(slot, article.links[slot - 1]);

  view_offset = 0;
  scroll_range = static_cast<std::int16_t>((line_count - page_lines) * line_pitch);

  // The title of song 1 into the now-playing box, ANDed with colour 130, through the clip
  // window in force: the whole screen at the first opening, when song 1 has just begun; the
  // article area from the loop, so that the box is left alone. Writing it twice changes nothing.
  if (no_sound == 0)
    svga_draw_text(4, now_playing_text_colour, now_playing_text_background, song_titles[1],
                   now_playing_text_x, now_playing_text_y);

  svga_set_clip(article_area_left, article_area_top, article_area_right, article_area_bottom);
  svga_fill_box(1, article_background, article_area_left, article_area_top, article_area_right,
                article_area_bottom);
  // Line 1 at y = 145; rows 131..144 stay background.
  for (int k = 1; k <= page_lines; ++k) draw_article_line(k, first_line_top + line_pitch * (k - 1));

  if (browser_shown == 0) svga_palette_morph(white_palette, palette_buffer, 0, 255, 16);
}
