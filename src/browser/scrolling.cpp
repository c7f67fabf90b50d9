// Every move shifts the pixels of the article area with one kit scroll, fills the rows it
// uncovers with the background and draws the lines that come into view; no step redraws the
// area. With v the view offset, line n has its top at 130 + 15 n - v after a move down and at
// 131 + 15 n - v after a move up or a jump (the first page is drawn by the first rule).
//
// A move up draws line v\15 + 1 at 146 - v mod 15, and a page down's step line v\15 + 21 at
// 445 - v mod 15: the line below the top one, and the last whole line. Those alone leave the
// line that a move up uncovers at the top blank (after any scroll up the first line of the area
// was missing), and a page down's partly shown bottom line blank when v is not a multiple of 15.
// So a move up also draws the top line, v\15 at 131 - v mod 15, and a page down's step also the
// line under the last, v\15 + 22 at 460 - v mod 15; a step down from v mod 15 >= 10, whose line
// ends above the area's last row, also the line under it.
//
// The keys keep v >= 0: Up acts from v = 5, PgUp from v = 300. Down acts up to v = scroll_range
// and so reaches scroll_range + 5, five pixels past the place where the last line touches the
// bottom; PgDn acts up to scroll_range - 299 and never passes scroll_range + 1. A line number
// drawn beyond the store shows the blank line.
#include "browser/scrolling.h"

#include <cmath>

#include "browser/article_viewer.h"
#include "browser/browser.h"
#include "browser/linked_picture.h"
#include "platform/svga.h"
#include "resources/interface.h"
#include "shell/state.h"

namespace {

constexpr std::int16_t background = 255;
constexpr int page_steps = 20;
constexpr int jump_lines = 24;

// The nearest integer, a half going to the even neighbour (the rounding mode in force).
std::int16_t rounded(double value) { return static_cast<std::int16_t>(std::nearbyint(value)); }

// The lines at the top after a move up: the one below the top line, then the top line itself.
void draw_top_lines() {
  draw_article_line(view_offset / 15 + 1, 146 - view_offset % 15);
  draw_article_line(view_offset / 15, 131 - view_offset % 15);
}

void step_up() {
  svga_scroll_down(0, 131, 639, 460, 5, background);
  view_offset = static_cast<std::int16_t>(view_offset - 5);
  draw_top_lines();
}

void step_down() {
  svga_scroll_up(0, 131, 639, 460, 5, background);
  draw_article_line(view_offset / 15 + 22, 455 - view_offset % 15);
  if (view_offset % 15 >= 10) draw_article_line(view_offset / 15 + 23, 470 - view_offset % 15);
  view_offset = static_cast<std::int16_t>(view_offset + 5);
}

// The twenty steps of a page run back to back: a page is a quick scroll of 300 pixels.
void page_up() {
  for (int i = 0; i < page_steps; ++i) {
    svga_scroll_down(0, 131, 639, 460, 15, background);
    view_offset = static_cast<std::int16_t>(view_offset - 15);
    draw_top_lines();
  }
}

void page_down() {
  for (int i = 0; i < page_steps; ++i) {
    svga_scroll_up(0, 131, 639, 460, 15, background);
    view_offset = static_cast<std::int16_t>(view_offset + 15);
    draw_article_line(view_offset / 15 + 21, 445 - view_offset % 15);
    draw_article_line(view_offset / 15 + 22, 460 - view_offset % 15);
  }
}

// The arrow's pressed look lasts until the frame's redraw puts the bar back.
void press_arrow(const std::vector<std::int16_t>& pressed, std::int16_t x) {
  svga_mouse_hide();
  svga_set_clip(0, 131, 639, 479);
  svga_sprite_put(1, 0, x, 469, pressed.data());
  svga_set_clip(0, 131, 639, 460);
}

// v := (x - 63) * scroll_range / 508, so the track's ends give 6/508 and 506/508 of the range.
// The 24 lines are drawn over the old page without clearing it: every stored line is 80 opaque
// glyph cells, so together they cover the area. For an article shorter than a page the range is
// negative and the view stays at the top. The pointer stays shown.
void bar_jump(std::int16_t x) {
  view_offset = scroll_range < 0 ? std::int16_t{0} : rounded((x - 63) * double(scroll_range) / 508);
  for (int i = 0; i < jump_lines; ++i)
    draw_article_line(view_offset / 15 + i, 131 - view_offset % 15 + 15 * i);
  svga_set_clip(0, 131, 639, 479);
  restore_region(bar_block, 0, 469);
  svga_sprite_put(1, 0, scroll_marker_x(), 469, thumb_sprite.data());
  svga_set_clip(0, 131, 639, 460);
}

bool in_table_of_contents(std::int16_t section, std::int16_t article) {
  return section >= 1 && section <= 7 && article >= 1 &&
         article <= section_counts[static_cast<std::size_t>(section)];
}

}  // namespace

// An article of exactly one page has a range of 0: the marker stands at the start, and at the
// end once the one step down the keys allow has been taken.
std::int16_t scroll_marker_x() {
  if (scroll_range == 0) return view_offset > 0 ? 559 : 51;
  return rounded(double(view_offset) / scroll_range * 508 + 51);
}

bool bar_click() {
  const std::int16_t x = mouse_x;
  if (x >= 1 && x <= 49 && view_offset >= 5) {
    press_arrow(up_pressed_sprite, 0);
    step_up();
    return true;
  }
  if (x >= 69 && x <= 569) {
    bar_jump(x);
    return false;
  }
  if (x >= 591 && x <= 639 && view_offset <= scroll_range) {
    press_arrow(down_pressed_sprite, 580);
    step_down();
    return true;
  }
  return false;
}

// The line is found by rows that are coarser than the lines' placement: at v = 0, pointer rows
// 140..154 give line 1, which lies in rows 145..159. The column is not looked at: any link
// coloured pixel of the line starts the links of that line. The link table and view offset are
// those of the article last opened, also while the list is shown; an article link followed from
// the list opens its article in viewer mode, as every opening is.
bool link_click() {
  const int target = view_offset / 15 + (mouse_y - 125) / 15;
  // Only a text line carries links: a record naming line 0 or a line past the article's end,
  // where a click can also map to, is never followed.
  if (target < 1 || target > line_count) return false;
  for (std::size_t i = 1; i <= static_cast<std::size_t>(link_count); ++i) {
    if (link_line[i] != target) continue;
    svga_mouse_hide();
    if (link_section[i] > 0) {
      // A link to an article the table of contents does not hold leads nowhere.
      if (!in_table_of_contents(link_section[i], link_article[i])) continue;
      current_section = link_section[i];
      current_article = link_article[i];
      browser_mode = 1;
      open_article();
      return true;
    }
    show_linked_picture(link_picture[i]);
  }
  return false;
}

void viewer_key() {
  if (last_key == key_up && view_offset >= 5) step_up();
  else if (last_key == key_down && view_offset <= scroll_range) step_down();
  else if (last_key == key_page_up && view_offset >= 300) page_up();
  else if (last_key == key_page_down && view_offset <= scroll_range - 299) page_down();
}
