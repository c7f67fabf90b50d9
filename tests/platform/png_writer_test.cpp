// Indexed PNG pictures: what is written reads back with the same palette and pixels, a display
// shows through its 6-bit colour table, and a file that cannot be written is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/hosts/native/png_writer.h"
#include "platform/machine.h"
#include "png_read.h"
#include "support/run_program.h"

namespace {

using testing_support::make_scratch_directory;
using testing_support::read_png;

TEST(PngWriter, WritesAn8BitPaletteOf256ColoursAndEveryPixel) {
  const std::string dir = make_scratch_directory("png-writer-roundtrip");
  std::array<std::uint8_t, 768> rgb{};
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // An odd width, so that a stride error shows.
  const int w = 5, h = 3;
  std::vector<std::uint8_t> pixels(w * h);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(250 - i * 17);
  const std::string path = dir + "/p.png";
  machine::write_indexed_png(path, w, h, pixels.data(), rgb);

  const auto png = read_png(path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, w);
  EXPECT_EQ(png.height, h);
  EXPECT_EQ(png.bit_depth, 8);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.palette_size, 256);
  EXPECT_EQ(png.palette, rgb);
  EXPECT_EQ(png.pixels, pixels);
}

TEST(PngWriter, ADisplayShowsThroughItsColourTableAndBlackWhileBlanked) {
  const std::string dir = make_scratch_directory("png-writer-display");
  machine::Display d;
  d.mode = machine::VideoMode::vga320x200;
  d.width = 320;
  d.height = 200;
  d.pixels.assign(640 * 480, 0);
  d.pixels[320 * 199 + 319] = 200;  // the last pixel of the mode, not of the buffer
  d.colours[3 * 200] = 63;
  d.colours[3 * 200 + 1] = 32;
  d.colours[3 * 200 + 2] = 1;

  machine::write_display_png(dir + "/shown.png", d);
  auto png = read_png(dir + "/shown.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.pixels.back(), 200);
  // 6-bit DAC values widened with their top bits repeated: 63 -> 255, 32 -> 130, 1 -> 4.
  EXPECT_EQ(png.palette[3 * 200], 255);
  EXPECT_EQ(png.palette[3 * 200 + 1], 130);
  EXPECT_EQ(png.palette[3 * 200 + 2], 4);

  d.blanked = true;
  machine::write_display_png(dir + "/blank.png", d);
  png = read_png(dir + "/blank.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.pixels.back(), 200);
  EXPECT_EQ(png.palette, (std::array<std::uint8_t, 768>{}));

  // The text screen is the terminal's: its picture is black.
  machine::write_display_png(dir + "/text.png", machine::Display{});
  png = read_png(dir + "/text.png");
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
  EXPECT_EQ(png.palette[0] + png.palette[1] + png.palette[2], 0);
}

TEST(PngWriter, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft) {
  const std::string dir = make_scratch_directory("png-writer-fail");
  const std::array<std::uint8_t, 768> rgb{};
  const std::uint8_t pixel = 0;
  const std::string path = dir + "/missing/p.png";
  try {
    machine::write_indexed_png(path, 1, 1, &pixel, rgb);
    FAIL() << "no failure";
  } catch (const machine::RunTimeFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
  }
  EXPECT_THROW(machine::write_indexed_png(dir + "/empty.png", 0, 1, &pixel, rgb),
               machine::RunTimeFailure);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
