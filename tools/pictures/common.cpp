/*
 * Loads the eight DejaVu faces the pictures draw with, where one that fails to open ends the
 * construction with Font's exception, and draws a caption strip.
 */
#include <cmath>

#include "pictures.h"

namespace pictures {

Fonts::Fonts(const std::string& dir) {
  auto open = [&](const char* file) { return std::make_unique<Font>(dir + "/" + file); };
  sans = open("DejaVuSans.ttf");
  sans_bold = open("DejaVuSans-Bold.ttf");
  sans_bold_oblique = open("DejaVuSans-BoldOblique.ttf");
  sans_oblique = open("DejaVuSans-Oblique.ttf");
  mono = open("DejaVuSansMono.ttf");
  mono_bold = open("DejaVuSansMono-Bold.ttf");
  serif_italic = open("DejaVuSerif-Italic.ttf");
  serif_bold = open("DejaVuSerif-Bold.ttf");
}

void caption(Canvas& c, const Fonts& f, const std::string& text) {
  // The strip is the bottom 13 rows, 467..479 on a 480-row canvas, darkened so the text stays
  // readable.
  const int top = c.h - 13;
  fill_rect(c, 0, top, c.w - 1, c.h - 1, hex(0x000000), 0.62);
  fill_rect(c, 0, top, c.w - 1, top, hex(0xFFFFFF), 0.18);
  draw_text(c, *f.sans, 9, 4, c.h - 3.5, text, hex(0xF4F0E0));
}

}  // namespace pictures
