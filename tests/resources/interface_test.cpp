// The interface loading on small pictures made with the project's PCX writer.
#include <gtest/gtest.h>

#include "common/offscreen_store.h"
#include "issue_fixture.h"
#include "resources/interface.h"

namespace {

using archive_tools::Entry;
using fixture::Bytes;
using fixture::picture;
using fixture::ramp_palette;

// The sprite sheet: pixel (x, y) = (x + 2y) mod 256, so any cut shows where it came from; the
// pointer areas hold 0 and 255 where the mapping matters.
std::uint8_t sheet_pixel(int x, int y) {
  if (y == 77 && (x == 8 || x == 32)) return 0;
  if (y == 77 && (x == 9 || x == 33)) return 255;
  return static_cast<std::uint8_t>((x + 2 * y) % 256);
}

// Font picture: each 8x15 glyph cell of glyph i filled with colour base + i mod 16, the rest 255.
std::uint8_t font_pixel(int x, int y, int base) {
  const int c = (x - 2) / 11, r = (y - 2) / 17;
  if (x < 2 || y < 2 || (x - 2) % 11 > 7 || (y - 2) % 17 > 14 || c > 28) return 255;
  const int i = 29 * r + c;
  return i < 96 ? static_cast<std::uint8_t>(base + i % 16) : 255;
}

class InterfaceTest : public fixture::IssueTest {
 protected:
  Bytes sheet = picture(128, 104, sheet_pixel, ramp_palette());
  Bytes font0 = picture(
      320, 72, [](int x, int y) { return font_pixel(x, y, 16); }, ramp_palette());
  Bytes font1 = picture(
      320, 72, [](int x, int y) { return font_pixel(x, y, 32); }, ramp_palette());
  Bytes screen = picture(
      640, 480, [](int x, int y) { return static_cast<std::uint8_t>(x == 0 && y == 0 ? 9 : 255); },
      ramp_palette());

  void write(const Bytes& s, const Bytes& f0, const Bytes& f1, const Bytes& i) {
    write_issue({{"QUIN2MS1.PCX", s}, {"FONTN0.PCX", f0}, {"FONTN1.PCX", f1}, {"QUIN2-4.PCX", i}});
  }
};

TEST_F(InterfaceTest, LoadsEverythingAndDeletesItsWorkingFiles) {
  palette_buffer[0] = 1, palette_buffer[1] = 2, palette_buffer[2] = 3;  // as the intro left it
  write(sheet, font0, font1, screen);
  load_interface_resources();
  EXPECT_TRUE(working_files().empty());

  // Sprites cut from their rectangles, in the kit's block layout.
  EXPECT_EQ(thumb_sprite[0], 23);
  EXPECT_EQ(thumb_sprite[1], 10);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&thumb_sprite[2])[0], sheet_pixel(5, 5));
  EXPECT_EQ(volume_sprite[0], 13);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&volume_sprite[2])[0], sheet_pixel(92, 25));

  // Pointers: hot spots, and 0 and 255 swapped.
  EXPECT_EQ(arrow_pointer[0], 1);
  EXPECT_EQ(arrow_pointer[1], 3);
  EXPECT_EQ(arrow_pointer[2], 255);
  EXPECT_EQ(arrow_pointer[3], 0);
  EXPECT_EQ(arrow_pointer[4], sheet_pixel(10, 77));
  EXPECT_EQ(link_pointer[0], 3);
  EXPECT_EQ(link_pointer[1], 1);
  EXPECT_EQ(link_pointer[2 + 16 * 23 + 15], sheet_pixel(47, 100));

  // Glyph slots on the 11 x 17 pitch: glyph 95 lies in row 3, column 8.
  for (const int i : {0, 28, 29, 95}) {
    const auto* block = &glyph_sheet_0[63 * static_cast<std::size_t>(i)];
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[1], 14);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(block + 2)[119], 16 + i % 16) << i;
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(
                  &glyph_sheet_1[63 * static_cast<std::size_t>(i) + 2])[0],
              32 + i % 16);
  }

  // The composed palette: entry 0 kept, the rest from the pictures (8-bit / 4) and the ramp.
  const auto p8 = ramp_palette();
  auto expect_colour = [&](int n, int r, int g, int b) {
    EXPECT_EQ(palette_buffer[3 * n], r) << n;
    EXPECT_EQ(palette_buffer[3 * n + 1], g) << n;
    EXPECT_EQ(palette_buffer[3 * n + 2], b) << n;
  };
  expect_colour(0, 1, 2, 3);
  for (const int n : {1, 15, 16, 31, 32, 47, 65, 200, 255})
    expect_colour(n, p8[3 * n] / 4, p8[3 * n + 1] / 4, p8[3 * n + 2] / 4);
  expect_colour(48, 56, 56, 56);
  expect_colour(64, 8, 8, 8);

  // The interface picture is what stays on the screen.
  EXPECT_EQ(svga_get_point(0, 0), 9);
  EXPECT_EQ(svga_get_point(300, 300), 255);
}

TEST_F(InterfaceTest, FontPicturesInOtherColoursStillLoad) {
  write(sheet,
        picture(
            320, 72, [](int x, int y) { return font_pixel(x, y, 100); }, ramp_palette()),
        font1, screen);
  load_interface_resources();
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&glyph_sheet_0[2])[0], 100);
}

TEST_F(InterfaceTest, EachFailureHasItsMessageAndLeavesItsWorkingFiles) {
  Bytes broken = font1;
  broken[1] = 3;              // not version 5
  Bytes short_body = screen;  // the header and palette are fine, the picture data ends early
  short_body.erase(short_body.begin() + 140, short_body.end() - 769);
  Bytes no_palette = screen;
  no_palette.resize(no_palette.size() - 769);

  struct Case {
    const char* what;
    Bytes s, f0, f1, i;
    const char* message;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"sprite sheet", broken, font0, font1, screen, "Sprite data load error.", {"QUIN2MS1.PCX"}},
      {"first face", sheet, broken, font1, screen, "Font data load error.", {"FONTN0.PCX"}},
      {"second face",
       sheet,
       font0,
       broken,
       screen,
       "Font data load error.",
       {"FONTN0.PCX", "FONTN1.PCX"}},
      {"interface header",
       sheet,
       font0,
       font1,
       no_palette,
       "Pic header load error.",
       {"FONTN0.PCX", "FONTN1.PCX", "QUIN2-4.PCX"}},
      {"interface picture",
       sheet,
       font0,
       font1,
       short_body,
       "Interface pic load error.",
       {"FONTN0.PCX", "FONTN1.PCX", "QUIN2-4.PCX"}},
  };
  for (const Case& c : cases) {
    for (const auto& name : working_files()) std::filesystem::remove(name);
    write(c.s, c.f0, c.f1, c.i);
    EXPECT_EQ(message_of_failing([] { load_interface_resources(); }), c.message) << c.what;
    EXPECT_EQ(working_files(), c.left) << c.what;
  }
}

TEST_F(InterfaceTest, TheOffScreenStoreHoldsARegionUnderAHandle) {
  std::int16_t handle = 0;
  svga_fill_box(1, 5, 212, 104, 454, 120);
  store_region(handle, 212, 104, 454, 120);
  ASSERT_NE(handle, 0);
  svga_fill_screen(0);
  restore_region(handle, 212, 104);
  EXPECT_EQ(svga_get_point(212, 104), 5);
  EXPECT_EQ(svga_get_point(454, 120), 5);
  EXPECT_EQ(svga_get_point(455, 120), 0);
  EXPECT_EQ(release_region(handle), 1);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(release_region(handle), 1) << "nothing held: nothing to release";

  svga_set_clip(0, 131, 639, 460);
  store_region(handle, 0, 0, 10, 10);  // outside the clip window: not saved
  EXPECT_EQ(handle, 0);
  restore_region(handle, 0, 0);  // and so nothing put back
}

}  // namespace
