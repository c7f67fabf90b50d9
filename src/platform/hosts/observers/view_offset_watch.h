// Where the open article stands in the browser's article area, as its host sees it from what the
// kit draws: the view offset (the pixels of the article scrolled off the top), for the web page's
// text to mark the lines the screen shows and follow the scroll. The host tells the watch the
// article opened (its working file made) and the kit's drawing calls; the watch never looks at
// the program's own variables. Platform-internal; plain C++, so that it is tested natively.
//
// The observation, exact:
// - an article opened stands at 0;
// - every move (a step, a page, a bar arrow, the keys an address or a swipe types) shifts the
//   article area, (0,131)-(639,460), with one kit scroll per step: up by d rows is d more, down
//   by d rows d less;
// - a jump to a place of the bar's track redraws the area without a scroll: its first line,
//   line v / 15, starts (the glyph block at x 4) at y 131 - v mod 15, which gives v mod 15; the
//   jump then puts the scroll marker at x round(v / range * 508 + 51) (range: 15 times
//   the lines less 21), which gives the rest: the offset of that remainder whose marker stands
//   there (one only while the range is below 7620, that is for articles of up to 529 lines; of
//   longer ones the first). A move up draws its top line at the same place, but always right
//   after the line under it, 15 rows lower; a jump's first line never comes after that one.
#pragma once

#include <optional>

#include "platform/machine.h"

namespace machine {

// Set as the machine's drawing watch (watch_drawing) to be told what the kit draws.
class ViewOffsetWatch : public DrawingWatch {
 public:
  // An article of this many text lines was opened.
  void article_opened(int line_count);
  // The kit scrolled the rectangle by rows: up (its contents moving up) or down.
  void scrolled(int x1, int y1, int x2, int y2, int rows, bool up) override;
  // The kit put a block (a glyph of the fixed faces is one) or a sprite (the scroll marker) at
  // (x, y).
  void block_put(int x, int y) override;
  void sprite_put(int x, int y) override;

  // The view offset of the article open; nullopt before the first article opened, and between
  // a jump's first line and the marker that settles it.
  std::optional<int> offset() const;

 private:
  int marker_x(int offset) const;

  bool known_ = false;
  int offset_ = 0;
  int range_ = 0;
  std::optional<int> jump_remainder_;           // a jump's v mod 15, until its marker
  std::optional<int> line_start_since_scroll_;  // y of the last line drawn since the last scroll
};

}  // namespace machine
