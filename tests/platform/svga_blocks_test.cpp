// Blocks and sprites: the block layout, the clip rule of a get, and puts through the put modes,
// the clip window and the transparent colour.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

// Checks gets, puts and sprite puts by reading the display's pixels directly. Each test makes a
// MachineFixture, enters the 640x480 mode with a pattern that depends on x and y, and compares the
// outcome with the live screen or with a copy taken before the call. Blocks are tables of 16-bit
// words: width - 1 and height - 1, then the pixel bytes row by row from byte 4, with no padding
// between rows.
void enter_640_with_pattern() {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::reset_clip_window();
  machine::Display& d = machine::display();
  // One column right adds 7 and one row down adds 13, modulo 251: (10, 20) holds 330 % 251 = 79
  // and (11, 20) holds 86. No value exceeds 250, so 255 never comes from the pattern.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      d.pixels[static_cast<std::size_t>(y * 640 + x)] =
          static_cast<std::uint8_t>((x * 7 + y * 13) % 251);
}

std::uint8_t& pixel(int x, int y) {
  return machine::display().pixels[static_cast<std::size_t>(y * 640 + x)];
}

// A block of the given size in a word table, its pixels given row by row.
std::vector<std::int16_t> make_block(int width, int height,
                                     const std::vector<std::uint8_t>& pixels) {
  // Two header words plus the pixel bytes rounded up to whole words: 3 x 2 pixels need 2 + 7 / 2 =
  // 5 words.
  std::vector<std::int16_t> words(static_cast<std::size_t>(2 + (width * height + 1) / 2), 0);
  const std::int16_t header[2] = {static_cast<std::int16_t>(width - 1),
                                  static_cast<std::int16_t>(height - 1)};
  std::memcpy(words.data(), header, sizeof header);
  // Copies as many bytes as it is given, so the caller must pass width * height pixels and no
  // more.
  std::memcpy(reinterpret_cast<unsigned char*>(words.data()) + 4, pixels.data(), pixels.size());
  return words;
}

TEST(SvgaBlocks, GetWritesHeaderAndRowsOfTheRectangle) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  // The rectangle has 5 x 3 = 15 pixels, but 8 words hold 16 bytes. Filling with -1 makes the
  // spare byte 0xFF, a value the pattern cannot produce.
  std::vector<std::int16_t> block(2 + 8, -1);
  ASSERT_EQ(svga_block_get(10, 20, 14, 22, block.data()), 1);
  // Both corners belong to the rectangle, so 10..14 is five columns and is stored as 4.
  EXPECT_EQ(block[0], 4);
  EXPECT_EQ(block[1], 2);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data()) + 4;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col)
      EXPECT_EQ(bytes[row * 5 + col], pixel(10 + col, 20 + row)) << col << "," << row;
  EXPECT_EQ(bytes[15], 0xFF) << "nothing written past the block";
}

TEST(SvgaBlocks, GetOutsideTheClipWindowWritesNothing) {
  struct Case {
    int x1, y1, x2, y2;
    std::int16_t result;
  };
  // The first case fits the window exactly. The next four pass one edge each by a single pixel,
  // two have their corners reversed, and the last lies off the screen. A get is refused whole, not
  // cut.
  const Case cases[] = {{100, 100, 199, 149, 1}, {99, 100, 150, 120, 0},  {100, 99, 150, 120, 0},
                        {150, 120, 200, 130, 0}, {150, 120, 160, 150, 0}, {150, 120, 149, 130, 0},
                        {150, 120, 160, 119, 0}, {-5, -5, -1, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    testing_support::MachineFixture fixture;
    enter_640_with_pattern();
    ASSERT_EQ(svga_set_clip(100, 100, 199, 149), 1);
    // Room for the largest case, 100 x 50 bytes, filled with a marker so that a refused get that
    // wrote a header or a pixel would show.
    std::vector<std::int16_t> block(2 + 100 * 50 / 2, 0x1234);
    EXPECT_EQ(svga_block_get(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                             static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2),
                             block.data()),
              c.result);
    if (c.result == 0) {
      EXPECT_EQ(block, std::vector<std::int16_t>(block.size(), 0x1234));
    }
  }
}

TEST(SvgaBlocks, PutCopiesTheBlockAndCutsItToTheClipWindow) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  std::vector<std::int16_t> block(2 + 20 * 10 / 2);
  ASSERT_EQ(svga_block_get(300, 300, 319, 309, block.data()), 1);
  // The 20 x 10 block put at (90, 100) would reach (109, 109); this window leaves 15 x 5 pixels of
  // it.
  ASSERT_EQ(svga_set_clip(0, 0, 104, 104), 1);
  const std::vector<std::uint8_t> before = machine::display().pixels;
  EXPECT_EQ(svga_block_put(1, 90, 100, block.data()), 1);
  // Looks at a margin around the whole block, so pixels drawn beyond the cut are noticed too.
  for (int y = 95; y < 115; ++y)
    for (int x = 85; x < 115; ++x) {
      const bool inside = x >= 90 && x <= 104 && y >= 100 && y <= 104;
      EXPECT_EQ(pixel(x, y), inside ? pixel(300 + x - 90, 300 + y - 100)
                                    : before[static_cast<std::size_t>(y * 640 + x)])
          << x << "," << y;
    }
  // A corner left of and above the window: only the part inside is drawn.
  machine::reset_clip_window();
  // Columns 0..14 and rows 0..4 of the block fall off the screen, so (0, 0) shows its column 15,
  // row 5, which came from (315, 305).
  EXPECT_EQ(svga_block_put(1, -15, -5, block.data()), 1);
  EXPECT_EQ(pixel(0, 0), pixel(315, 305));
  EXPECT_EQ(pixel(4, 4), pixel(319, 309));
  EXPECT_EQ(svga_block_put(1, 639, 479, block.data()), 1);
  EXPECT_EQ(pixel(639, 479), pixel(300, 300));
}

TEST(SvgaBlocks, PutAppliesThePutModeAndXorTwiceRestores) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  const auto block = make_block(2, 1, {0b1010, 0b0101});
  pixel(50, 50) = 0b1100;
  pixel(51, 50) = 0b1100;
  // Mode 3 is OR: 1100 | 1010 = 1110 and 1100 | 0101 = 1101.
  svga_block_put(3, 50, 50, block.data());
  EXPECT_EQ(pixel(50, 50), 0b1110);
  EXPECT_EQ(pixel(51, 50), 0b1101);
  const std::vector<std::uint8_t> before = machine::display().pixels;
  // XOR with the same block at the same place cancels itself, so the second put restores the
  // screen. Mode 0, tried after it, leaves the screen alone.
  svga_block_put(2, 49, 50, block.data());
  svga_block_put(2, 49, 50, block.data());
  EXPECT_EQ(machine::display().pixels, before);
  svga_block_put(0, 49, 50, block.data());
  EXPECT_EQ(machine::display().pixels, before);
}

TEST(SvgaBlocks, SpriteLeavesTheTransparentColourOut) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  const auto block = make_block(3, 2, {255, 7, 255, 8, 255, 9});
  const std::vector<std::uint8_t> before = machine::display().pixels;
  auto old = [&](int x, int y) { return before[static_cast<std::size_t>(y * 640 + x)]; };
  EXPECT_EQ(svga_sprite_put(1, 255, 10, 10, block.data()), 1);
  EXPECT_EQ(pixel(10, 10), old(10, 10));
  EXPECT_EQ(pixel(11, 10), 7);
  EXPECT_EQ(pixel(12, 10), old(12, 10));
  EXPECT_EQ(pixel(10, 11), 8);
  EXPECT_EQ(pixel(11, 11), old(11, 11));
  EXPECT_EQ(pixel(12, 11), 9);
  // Another transparent colour, through XOR: 255 is now drawn, 7 left out.
  EXPECT_EQ(svga_sprite_put(2, 7, 20, 20, block.data()), 1);
  // Transparency is judged by the block's pixel, not by the XOR result. The pattern holds 149
  // here, so 149 ^ 255 = 106 is expected.
  EXPECT_EQ(pixel(20, 20), static_cast<std::uint8_t>(old(20, 20) ^ 255));
  EXPECT_EQ(pixel(21, 20), old(21, 20));
}

TEST(SvgaBlocks, HeaderWithoutPixelsPutsNothing) {
  testing_support::MachineFixture fixture;
  enter_640_with_pattern();
  const std::vector<std::uint8_t> before = machine::display().pixels;
  // The header stores sizes less one, so -1 means a width or height of 0 and -32768 a negative
  // one. The put still returns 1.
  for (auto [w, h] : {std::pair{-1, 3}, {3, -1}, {-32768, -32768}}) {
    std::vector<std::int16_t> block = {static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                                       0, 0};
    EXPECT_EQ(svga_block_put(1, 5, 5, block.data()), 1);
    EXPECT_EQ(svga_sprite_put(1, 0, 5, 5, block.data()), 1);
  }
  EXPECT_EQ(machine::display().pixels, before);
}

}  // namespace
