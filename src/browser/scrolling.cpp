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
#include "browser/screen_layout.h"
#include "common/offscreen_store.h"
#include "common/state.h"
#include "platform/svga.h"

namespace {

// The nearest integer, a half going to the even neighbour (the rounding mode in force).
std::int16_t rounded(double value) { return static_cast<std::int16_t>(std::nearbyint(value)); }

// v\15, the line at the top of the area.
int top_line() { return view_offset / line_pitch; }

// Line n drawn where the view offset v places it: its top at 145 + 15 (n - 1) - v, as the first
// page and a move down have it, or one row lower after a move up or a jump.
void draw_line_after_down(int n, int v) {
  draw_article_line(n, first_line_top + line_pitch * (n - 1) - v);
}
void draw_line_after_up(int n) { draw_line_after_down(n, view_offset - 1); }

// The area's pixels moved down (the text down, a move up) or up by rows, the rows left free
// cleared to the background.
void scroll_text_down(int rows) {
  svga_scroll_down(article_area_left, article_area_top, article_area_right, article_area_bottom,
                   static_cast<std::int16_t>(rows), article_background);
}
void scroll_text_up(int rows) {
  svga_scroll_up(article_area_left, article_area_top, article_area_right, article_area_bottom,
                 static_cast<std::int16_t>(rows), article_background);
}

// The lines at the top after a move up: the one below the top line, then the top line itself.
void draw_top_lines() {
  draw_line_after_up(top_line() + 1);
  draw_line_after_up(top_line());
}

void step_up() {
  scroll_text_down(step_pixels);
  view_offset = static_cast<std::int16_t>(view_offset - step_pixels);
  draw_top_lines();
}

// The line under the page, placed for the offset the step leads to, and from v mod 15 >= 10 the
// one under that.
void step_down() {
  scroll_text_up(step_pixels);
  const int after = view_offset + step_pixels;
  draw_line_after_down(top_line() + page_lines + 1, after);
  if (view_offset % line_pitch >= line_pitch - step_pixels)
    draw_line_after_down(top_line() + page_lines + 2, after);
  view_offset = static_cast<std::int16_t>(after);
}

// The twenty steps of a page run back to back: a page is a quick scroll of 300 pixels.
void page_up() {
  for (int i = 0; i < page_steps; ++i) {
    scroll_text_down(line_pitch);
    view_offset = static_cast<std::int16_t>(view_offset - line_pitch);
    draw_top_lines();
  }
}

void page_down() {
  for (int i = 0; i < page_steps; ++i) {
    scroll_text_up(line_pitch);
    view_offset = static_cast<std::int16_t>(view_offset + line_pitch);
    draw_line_after_down(top_line() + page_lines, view_offset);
    draw_line_after_down(top_line() + page_lines + 1, view_offset);
  }
}

// The clip window over the area and the bottom bar, for drawing on the bar.
void clip_to_area_and_bar() {
  svga_set_clip(article_area_left, article_area_top, screen_right, screen_bottom);
}
void clip_to_area() {
  svga_set_clip(article_area_left, article_area_top, article_area_right, article_area_bottom);
}

// The arrow's pressed look lasts until the frame's redraw puts the bar back.
void press_arrow(const std::vector<std::int16_t>& pressed, std::int16_t x) {
  svga_mouse_hide();
  clip_to_area_and_bar();
  svga_sprite_put(1, 0, x, bottom_bar_top, pressed.data());
  clip_to_area();
}

// v := (x - 63) * scroll_range / 508, so the track's ends give 6/508 and 506/508 of the range.
// The 24 lines are drawn over the old page without clearing it: every stored line is 80 opaque
// glyph cells, so together they cover the area. For an article shorter than a page the range is
// negative and the view stays at the top. The pointer stays shown.
void bar_jump(std::int16_t x) {
  view_offset =
      scroll_range < 0
          ? std::int16_t{0}
          : rounded((x - track_jump_origin) * double(scroll_range) / scroll_marker_travel);
  for (int i = 0; i < jump_lines; ++i) draw_line_after_up(top_line() + i);
  clip_to_area_and_bar();
  restore_region(bar_block, bottom_bar_left, bottom_bar_top);
  svga_sprite_put(1, 0, scroll_marker_x(), scroll_marker_y, thumb_sprite.data());
  clip_to_area();
}

bool in_table_of_contents(std::int16_t section, std::int16_t article) {
  return section >= 1 && section <= 7 && article >= 1 &&
         article <= section_counts[static_cast<std::size_t>(section)];
}

}  // namespace

// An article of exactly one page has a range of 0: the marker stands at the start, and at the
// end once the one step down the keys allow has been taken.
std::int16_t scroll_marker_x() {
  if (scroll_range == 0) return view_offset > 0 ? scroll_marker_last_x : scroll_marker_first_x;
  return rounded(double(view_offset) / scroll_range * scroll_marker_travel + scroll_marker_first_x);
}

bool bar_click() {
  const std::int16_t x = mouse_x;
  if (x >= up_arrow_left && x <= up_arrow_right && view_offset >= step_pixels) {
    press_arrow(up_pressed_sprite, up_pressed_x);
    step_up();
    return true;
  }
  if (x >= track_left && x <= track_right) {
    bar_jump(x);
    return false;
  }
  if (x >= down_arrow_left && x <= down_arrow_right && view_offset <= scroll_range) {
    press_arrow(down_pressed_sprite, down_pressed_x);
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
  const int target = top_line() + (mouse_y - click_line_origin) / line_pitch;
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
  if (last_key == key_up && view_offset >= step_pixels) step_up();
  else if (last_key == key_down && view_offset <= scroll_range) step_down();
  else if (last_key == key_page_up && view_offset >= page_pixels) page_up();
  else if (last_key == key_page_down && view_offset <= scroll_range - page_pixels + 1) page_down();
}
