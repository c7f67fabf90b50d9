/*
 * Keeps the article's view offset by adding up scrolls, and recovers it after a jump from two
 * drawing calls: the first line's height gives the remainder, then the scroll marker's x picks the
 * offset. article_opened must come first, as it sets the range the marker is measured against.
 */
#include "platform/hosts/observers/view_offset_watch.h"

#include <cmath>

#include "platform/hosts/observers/browser_screen.h"

namespace machine {

using browser_screen::max_lines;

void ViewOffsetWatch::article_opened(int line_count) {
  known_ = true;
  offset_ = 0;
  range_ = (line_count - page_lines) * line_pitch;
  jump_remainder_.reset();
  line_start_since_scroll_.reset();
}

void ViewOffsetWatch::scrolled(int x1, int y1, int x2, int y2, int rows, bool up) {
  if (x1 != article_area_left || y1 != article_area_top || x2 != article_area_right ||
      y2 != article_area_bottom)
    return;
  offset_ += up ? rows : -rows;
  line_start_since_scroll_.reset();
}

void ViewOffsetWatch::block_put(int x, int y) {
  if (x != text_column) return;
  const bool top_line = y > article_area_top - line_pitch && y <= article_area_top;
  const bool after_line_under =
      line_start_since_scroll_ && *line_start_since_scroll_ == y + line_pitch;
  if (top_line && !after_line_under) jump_remainder_ = article_area_top - y;
  line_start_since_scroll_ = y;
}

void ViewOffsetWatch::sprite_put(int x, int y) {
  if (!jump_remainder_ || y != scroll_marker_y || x < scroll_marker_first_x ||
      x > scroll_marker_last_x)
    return;
  // With range 1500 and remainder 5, a marker at x 58 rejects offset 5 (x 53) and settles on 20.
  // If none fits, the offset stays unknown.
  for (int v = *jump_remainder_; v <= max_lines * line_pitch; v += line_pitch) {
    if (marker_x(v) != x) continue;
    offset_ = v;
    jump_remainder_.reset();
    return;
  }
}

std::optional<int> ViewOffsetWatch::offset() const {
  if (!known_ || jump_remainder_) return std::nullopt;
  return offset_;
}

// As the bar draws it: round half to even, the rounding mode in force.
int ViewOffsetWatch::marker_x(int offset) const {
  // An article of exactly page_lines lines has range 0, which must not become a divisor.
  if (range_ == 0) return offset > 0 ? scroll_marker_last_x : scroll_marker_first_x;
  return static_cast<int>(
      std::nearbyint(double(offset) / range_ * scroll_marker_travel + scroll_marker_first_x));
}

}  // namespace machine
