// The list's rows, titles and mark lie as browser/screen_layout.h says: row k of n at
// y0 = 30 k + list_top, list_top = 270 - 15 n; its mark spans x 10 to the title's right end plus
// 20 and rows y0 to y0 + 25.
#include "browser/article_list.h"

#include "browser/browser.h"
#include "browser/screen_layout.h"
#include "common/state.h"
#include "platform/svga.h"
#include "resources/fonts.h"

namespace {

// Rows count from 1, and list_top must already be set for the section shown: with 3 titles it is
// 225, so the rows start at 255, 285 and 315.
std::int16_t row_top(std::int16_t k) {
  return static_cast<std::int16_t>(list_row_pitch * k + list_top);
}

const std::string& title(std::int16_t k) {
  return article_titles[static_cast<std::size_t>(current_section)][static_cast<std::size_t>(k)];
}

}  // namespace

std::int16_t list_top_for(std::int16_t n) {
  // The first and last row tops keep their midpoint at 285 whatever n is: 240 and 330 for 4
  // titles.
  return static_cast<std::int16_t>(list_top_base - list_row_pitch / 2 * n);
}

void show_article_list() {
  const std::int16_t n = section_counts[static_cast<std::size_t>(current_section)];
  // Set before any drawing, since row_top reads it here and in later calls that move the mark.
  list_top = list_top_for(n);
  svga_fill_box(1, article_background, article_area_left, article_area_top, article_area_right,
                article_area_bottom);
  browser_mode = 2;
  for (std::int16_t k = 1; k <= n; ++k) {
    draw_text_prop(title(k), list_title_x, static_cast<std::int16_t>(row_top(k) + list_title_drop));
    // pen_x holds this title's end only until the next one is drawn, so it is saved here for
    // highlight_title.
    title_right_edge[static_cast<std::size_t>(k)] =
        static_cast<std::int16_t>(pen_x + title_right_margin);
  }
  // Comes after the loop because the mark needs the stored right edge and is ANDed with title
  // pixels already drawn.
  highlight_title(current_article);
}

void highlight_title(std::int16_t k) {
  const std::int16_t y0 = row_top(k);
  const std::int16_t right = title_right_edge[static_cast<std::size_t>(k)];
  const auto end_y = static_cast<std::int16_t>(y0 + list_mark_end_drop);
  svga_fill_box(4, list_mark_colour, list_mark_left, y0, right,
                static_cast<std::int16_t>(y0 + list_mark_height));
  svga_fill_ellipse(1, list_mark_colour, list_mark_left, end_y, list_mark_end_radius_x,
                    list_mark_end_radius_y);
  svga_fill_ellipse(1, list_mark_colour, right, end_y, list_mark_end_radius_x,
                    list_mark_end_radius_y);
}

void unhighlight_title(std::int16_t k) {
  const std::int16_t y0 = row_top(k);
  // ANDing has lost the title's lowest bits, so the row is wiped and rewritten; its stored right
  // edge stays valid.
  svga_fill_box(1, article_background, list_clear_left, y0, list_clear_right,
                static_cast<std::int16_t>(y0 + list_mark_height));
  draw_text_prop(title(k), list_title_x, static_cast<std::int16_t>(y0 + list_title_drop));
}
