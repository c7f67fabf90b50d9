/*
 * Keeps a scroll offset from drawing calls alone: scrolls of the whole article area adjust it,
 * while a jump stores a remainder from its top line that the next matching marker sprite turns
 * into an offset.
 */
#include "platform/hosts/view_offset_watch.h"

#include <cmath>

#include "platform/hosts/browser_screen.h"

namespace machine {
namespace {

using namespace browser_screen;

}  // namespace

void ViewOffsetWatch::article_opened(int line_count) {
  known_ = true;
  offset_ = 0;
  range_ = (line_count - page_lines) * line_pitch;
  jump_remainder_.reset();
  line_start_since_scroll_.reset();
}

void ViewOffsetWatch::scrolled(int x1, int y1, int x2, int y2, int rows, bool up) {
  if (x1 != area_left || y1 != area_top || x2 != area_right || y2 != area_bottom) return;
  offset_ += up ? rows : -rows;
  // A line drawn before this scroll must not pass for the line under a new top line.
  line_start_since_scroll_.reset();
}

void ViewOffsetWatch::block_put(int x, int y) {
  if (x != line_left) return;
  // Accepts y from 117 to 131, so the remainder stays within 0 to 14.
  const bool top_line = y > area_top - line_pitch && y <= area_top;
  const bool after_line_under = line_start_since_scroll_ && *line_start_since_scroll_ == y + line_pitch;
  if (top_line && !after_line_under) jump_remainder_ = area_top - y;
  line_start_since_scroll_ = y;
}

void ViewOffsetWatch::sprite_put(int x, int y) {
  if (!jump_remainder_ || y != marker_y || x < marker_left || x > marker_left + marker_track) return;
  // With 100 lines the range is 1185; a top line at y 126 leaves 5, and a marker at x 265 settles
  // on 500.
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
  // An article of exactly 21 lines has range 0, which the division below cannot take.
  if (range_ == 0) return offset > 0 ? marker_left + marker_track : marker_left;
  return static_cast<int>(std::nearbyint(double(offset) / range_ * marker_track + marker_left));
}

}  // namespace machine
