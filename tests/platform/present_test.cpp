// The frame scaled for the window: every output pixel shows the source pixel under its centre,
// at whole factors and at 320x200's 4:3, through the colour table, black while blanked, and
// nothing written past a row's width.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/hosts/present.h"
#include "platform/machine.h"

namespace {

machine::Display frame(machine::VideoMode mode, int width, int height) {
  machine::Display d;
  d.mode = mode;
  d.width = width;
  d.height = height;
  for (std::size_t i = 0; i < d.pixels.size(); ++i)
    d.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  for (std::size_t i = 0; i < d.colours.size(); ++i) d.colours[i] = static_cast<std::uint8_t>((i * 7) % 64);
  return d;
}

TEST(ScaledFrame, EachPixelShowsTheSourcePixelUnderItsCentre) {
  struct Case {
    machine::VideoMode mode;
    int width, height, out_width, out_height;
  };
  const Case cases[] = {
      {machine::VideoMode::vga640x480, 640, 480, 640, 480},
      {machine::VideoMode::vga640x480, 640, 480, 1920, 1440},
      {machine::VideoMode::vga320x200, 320, 200, 640, 480},   // 4:3, rows of 2 and 3
      {machine::VideoMode::vga320x200, 320, 200, 1280, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.out_width) + "x" + std::to_string(c.out_height));
    const machine::Display d = frame(c.mode, c.width, c.height);
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(c.width * c.height));
    machine::frame_to_rgb(d, plain.data());
    const int pitch = c.out_width + 3;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch * c.out_height), 0x12345678u);
    machine::frame_to_rgb_scaled(d, out.data(), c.out_width, c.out_height, pitch);
    int wrong = 0;
    for (int y = 0; y < c.out_height; ++y) {
      const int sy = static_cast<int>((y + 0.5) * c.height / c.out_height);
      for (int x = 0; x < c.out_width; ++x) {
        const int sx = static_cast<int>((x + 0.5) * c.width / c.out_width);
        wrong += out[static_cast<std::size_t>(y * pitch + x)] != plain[static_cast<std::size_t>(sy * c.width + sx)];
      }
      for (int x = c.out_width; x < pitch; ++x) wrong += out[static_cast<std::size_t>(y * pitch + x)] != 0x12345678u;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ScaledFrame, IsBlackWhileBlanked) {
  machine::Display d = frame(machine::VideoMode::vga640x480, 640, 480);
  d.blanked = true;
  std::vector<std::uint32_t> out(1280 * 960, 1);
  machine::frame_to_rgb_scaled(d, out.data(), 1280, 960, 1280);
  for (std::uint32_t p : out) ASSERT_EQ(p, 0xFF000000u);
}

}  // namespace
