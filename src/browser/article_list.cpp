// Row k of a list of n titles has its top at y0 = 30 k + list_top, with list_top = 270 - 15 n,
// so that the rows span 300 - 15 n to 295 + 15 n: eleven rows fill the article area from row
// 135 to row 460. A title is written at (30, y0 + 2); its mark spans x 10 to the title's right
// end plus 20 and rows y0 to y0 + 25.
#include "browser/article_list.h"

#include "browser/browser.h"
#include "platform/svga.h"
#include "resources/fonts.h"
#include "shell/state.h"

namespace {

constexpr std::int16_t background = 255;
constexpr std::int16_t mark_colour = 254;

std::int16_t row_top(std::int16_t k) { return static_cast<std::int16_t>(30 * k + list_top); }

const std::string& title(std::int16_t k) {
  return article_titles[static_cast<std::size_t>(current_section)][static_cast<std::size_t>(k)];
}

}  // namespace

void show_article_list() {
  const std::int16_t n = section_counts[static_cast<std::size_t>(current_section)];
  list_top = static_cast<std::int16_t>(270 - 15 * n);
  svga_fill_box(1, background, 0, 131, 639, 460);
  browser_mode = 2;
  for (std::int16_t k = 1; k <= n; ++k) {
    draw_text_prop(title(k), 30, static_cast<std::int16_t>(row_top(k) + 2));
    title_right_edge[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(pen_x + 10);
  }
  highlight_title(current_article);
}

void highlight_title(std::int16_t k) {
  const std::int16_t y0 = row_top(k);
  const std::int16_t right = title_right_edge[static_cast<std::size_t>(k)];
  svga_fill_box(4, mark_colour, 20, y0, right, static_cast<std::int16_t>(y0 + 25));
  svga_fill_ellipse(1, mark_colour, 20, static_cast<std::int16_t>(y0 + 12), 10, 12);
  svga_fill_ellipse(1, mark_colour, right, static_cast<std::int16_t>(y0 + 12), 10, 12);
}

void unhighlight_title(std::int16_t k) {
  const std::int16_t y0 = row_top(k);
  svga_fill_box(1, background, 10, y0, 560, static_cast<std::int16_t>(y0 + 25));
  draw_text_prop(title(k), 30, static_cast<std::int16_t>(y0 + 2));
}
