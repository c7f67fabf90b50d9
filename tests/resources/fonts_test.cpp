// The proportional font loader and the three text writers.
#include <gtest/gtest.h>

#include "issue_fixture.h"
#include "resources/fonts.h"

namespace {

using fixture::Bytes;
using head_font::Glyph;

// A glyph of w columns and the font's height, every pixel the same colour but the top-left one,
// which is the background (left out when drawn).
Glyph solid(char code, int w, int h, std::uint8_t colour) {
  Glyph g{static_cast<unsigned char>(code), w,
          std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), colour)};
  g.pixels[0] = head_font::background;
  return g;
}

Bytes font_file(const std::vector<Glyph>& glyphs, int height) {
  Bytes file;
  std::string error;
  EXPECT_TRUE(head_font::encode(glyphs, height, file, error)) << error;
  return file;
}

class FontTest : public fixture::IssueTest {
 protected:
  void load(const Bytes& file) {
    write_issue({{"HEAD.FNT", file}});
    load_head_font();
  }
};

TEST_F(FontTest, GlyphsAreRecolouredIntoTheGreyRampAndTheWorkingFileIsDeleted) {
  // Column by column: the colour changes 16..31 -> 48..63, then 223 -> 64; others stay.
  Glyph g{'x', 2, {16, 31, 223, 100}};
  load(font_file({g}, 2));
  EXPECT_TRUE(working_files().empty());
  svga_fill_screen(7);
  draw_text_prop("x", 10, 20);
  EXPECT_EQ(svga_get_point(10, 20), 48);
  EXPECT_EQ(svga_get_point(10, 21), 63);
  EXPECT_EQ(svga_get_point(11, 20), 64);
  EXPECT_EQ(svga_get_point(11, 21), 100);
  EXPECT_EQ(pen_x, 12);
}

TEST_F(FontTest, PenPositionsAndWhichGlyphDraws) {
  load(font_file({solid(' ', 4, 3, 20), solid('a', 3, 3, 21), solid('b', 5, 3, 22),
                  solid('c', 2, 3, 23), solid('a', 7, 3, 24)},
                 3));
  svga_fill_screen(7);
  draw_text_prop("abc", 100, 50);
  EXPECT_EQ(pen_x, 100 + 3 + 5 + 2);
  EXPECT_EQ(svga_get_point(100, 50), 7) << "the background pixel is left out";
  EXPECT_EQ(svga_get_point(101, 50), 21 + 32) << "the first of two glyphs with the same code";
  EXPECT_EQ(svga_get_point(104, 51), 22 + 32);

  draw_text_prop("?", 200, 50);  // not in the font: glyph 0
  EXPECT_EQ(pen_x, 204);
  EXPECT_EQ(svga_get_point(201, 51), 20 + 32);

  draw_text_prop("", 300, 50);
  EXPECT_EQ(pen_x, 300);
}

TEST_F(FontTest, ALowerCaseMarkerIsRejectedAndTheWorkingFileStays) {
  Bytes file = font_file({solid('a', 3, 3, 21)}, 3);
  file[0] = 'm';
  write_issue({{"HEAD.FNT", file}});
  EXPECT_EQ(message_of_failing([] { load_head_font(); }), "Invalid Vantor FNT file");
  EXPECT_EQ(working_files(), std::vector<std::string>{"HEAD.FNT"});
}

TEST_F(FontTest, DamagedFontsLoadWhatFitsAndNeverReadOrWriteOutside) {
  const Bytes whole = font_file({solid('a', 3, 3, 21), solid('b', 5, 3, 22)}, 3);

  // Cut inside the second glyph's pixels: the first glyph is kept.
  load(Bytes(whole.begin(), whole.end() - 4));
  EXPECT_EQ(font_codes, "a");
  draw_text_prop("ab", 0, 0);
  EXPECT_EQ(pen_x, 6) << "b is drawn as glyph 0, the a";

  // Cut inside the header: no glyph at all; the writer then draws nothing.
  load(Bytes(whole.begin(), whole.begin() + 200));
  EXPECT_TRUE(font_codes.empty());
  draw_text_prop("ab", 40, 0);
  EXPECT_EQ(pen_x, 40);

  // A count of 0.
  Bytes none = whole;
  none[3] = 0;
  load(none);
  EXPECT_TRUE(glyph_offsets.empty());

  // Glyphs of 256 x 256 pixels need more than the whole store: loading stops before them.
  Bytes big(whole.begin(), whole.begin() + 1068);
  big[1] = 255;  // H + 1 = 256
  big[3] = 2;
  for (int k = 0; k < 2; ++k) {
    big.push_back('a');
    big.push_back(255);
    big.insert(big.end(), 256 * 256, 16);
  }
  load(big);
  EXPECT_TRUE(font_codes.empty());
}

// The glyph sheets filled as the interface loading would: slot c of face 0 holds colour c + 1,
// of face 1 colour c + 128, so a pixel tells which glyph and which face drew it.
void fill_sheets() {
  for (std::size_t c = 0; c < 96; ++c) {
    for (auto [sheet, base] : {std::pair{&glyph_sheet_0, 1}, std::pair{&glyph_sheet_1, 128}}) {
      std::int16_t* slot = &(*sheet)[63 * c];
      slot[0] = 7;
      slot[1] = 14;
      auto* pixels = reinterpret_cast<std::uint8_t*>(slot + 2);
      std::fill(pixels, pixels + 120, static_cast<std::uint8_t>(base + static_cast<int>(c)));
    }
  }
}

int slot_at(int x) { return svga_get_point(static_cast<std::int16_t>(x), 300); }

TEST_F(FontTest, TheTwoFaceWriterSwitchesOnTheCaret) {
  fill_sheets();
  draw_text_2face("abc", 100, 300);
  EXPECT_EQ(pen_x, 124);

  draw_text_2face("a^bc^d", 0, 300);
  EXPECT_EQ(pen_x, 48);
  const int caret = '^' - 32;
  EXPECT_EQ(slot_at(0), 1 + ('a' - 32));
  EXPECT_EQ(slot_at(8), 1 + caret) << "the opening caret in the normal face";
  EXPECT_EQ(slot_at(16), 128 + ('b' - 32));
  EXPECT_EQ(slot_at(24), 128 + ('c' - 32));
  EXPECT_EQ(slot_at(32), 1) << "the closing caret as a blank of the normal face";
  EXPECT_EQ(slot_at(40), 1 + ('d' - 32));

  draw_text_2face("^x", 200, 300);
  EXPECT_EQ(slot_at(208), 128 + ('x' - 32)) << "a single caret leaves the rest alternate";
  draw_text_2face("x", 300, 300);
  EXPECT_EQ(slot_at(300), 1 + ('x' - 32)) << "every call starts in the normal face";

  draw_text_2face(std::string("\x1F\x7F\x80", 3), 400, 300);
  EXPECT_EQ(slot_at(400), 1);
  EXPECT_EQ(slot_at(408), 1 + 95);
  EXPECT_EQ(slot_at(416), 1) << "codes outside 32..127 are the blank";
}

TEST_F(FontTest, TheOneFaceWriterLeavesColour255Out) {
  fill_sheets();
  // Slot 'A' of face 0 gets a hole of colour 255 in its top-left pixel.
  reinterpret_cast<std::uint8_t*>(&glyph_sheet_0[63 * ('A' - 32) + 2])[0] = 255;
  svga_fill_screen(7);
  draw_text_1face("A^", 10, 300);
  EXPECT_EQ(pen_x, 26);
  EXPECT_EQ(svga_get_point(10, 300), 7);
  EXPECT_EQ(svga_get_point(11, 300), 1 + ('A' - 32));
  EXPECT_EQ(svga_get_point(18, 300), 1 + ('^' - 32)) << "no face switching";
}

}  // namespace
