// The frame scaled for the window: the 4:3 area of a window of any size; at whole factors every
// output pixel shows the source pixel under its centre; at other sizes the picture is scaled up
// by the next whole factor and then bilinearly down (checked against the same sampling worked in
// floating point), so that every source row keeps an even share and edges stay one pixel wide;
// black while blanked, and nothing written past a row's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hosts/output/present.h"
#include "platform/machine.h"
#include "platform/machine/vector_paths.h"

namespace {

machine::Display frame(machine::VideoMode mode, int width, int height) {
  machine::Display d;
  d.mode = mode;
  d.width = width;
  d.height = height;
  for (std::size_t i = 0; i < d.pixels.size(); ++i)
    d.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  for (std::size_t i = 0; i < d.colours.size(); ++i)
    d.colours[i] = static_cast<std::uint8_t>((i * 7) % 64);
  return d;
}

struct Scaled {
  int pitch = 0;
  std::vector<std::uint32_t> plain;  // the frame at its own size
  std::vector<std::uint32_t> out;    // scaled, rows of pitch pixels
};

// The frame scaled to width x height in rows wider than that, the rest of each row marked.
Scaled scale(const machine::Display& d, int width, int height) {
  Scaled s;
  s.pitch = width + 3;
  s.plain.resize(static_cast<std::size_t>(d.width * d.height));
  machine::frame_to_rgb(d, s.plain.data());
  s.out.assign(static_cast<std::size_t>(s.pitch * height), 0x12345678u);
  machine::frame_to_rgb_scaled(d, s.out.data(), width, height, s.pitch);
  return s;
}

int untouched_past_rows(const Scaled& s, int width, int height) {
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = width; x < s.pitch; ++x)
      wrong += s.out[static_cast<std::size_t>(y * s.pitch + x)] != 0x12345678u;
  return wrong;
}

// A frame of the mode (width x height) scaled to out_width x out_height.
struct ScaleCase {
  machine::VideoMode mode;
  int width, height, out_width, out_height;

  std::string name() const {
    return std::to_string(width) + "x" + std::to_string(height) + " at " +
           std::to_string(out_width) + "x" + std::to_string(out_height);
  }
  Scaled scaled() const { return scale(frame(mode, width, height), out_width, out_height); }
};

TEST(PictureArea, IsTheLargestFourByThreeAreaCentred) {
  struct Case {
    int window_width, window_height;
    machine::PictureArea area;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1200, {160, 0, 1600, 1200}},  // full screen: bars at the sides
      {1000, 1000, {0, 125, 1000, 750}},   // bars above and below
      {641, 480, {0, 0, 640, 480}},
      {1001, 751, {0, 0, 1001, 751}},  // 4:3 to the nearest pixel
      {0, 480, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const machine::PictureArea a = machine::picture_area(c.window_width, c.window_height);
    EXPECT_EQ(std::vector<int>({a.x, a.y, a.width, a.height}),
              std::vector<int>({c.area.x, c.area.y, c.area.width, c.area.height}))
        << c.window_width << "x" << c.window_height;
  }
}

TEST(ScaledFrame, AtAWholeFactorEachPixelShowsTheSourcePixelUnderItsCentre) {
  const ScaleCase cases[] = {
      {machine::VideoMode::vga640x480, 640, 480, 640, 480},
      {machine::VideoMode::vga640x480, 640, 480, 1920, 1440},
      {machine::VideoMode::vga320x200, 320, 200, 1280, 800},
      {machine::VideoMode::vga320x200, 320, 200, 640, 400},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name());
    const Scaled s = c.scaled();
    int wrong = 0;
    for (int y = 0; y < c.out_height; ++y) {
      const int sy = y * c.height / c.out_height;
      for (int x = 0; x < c.out_width; ++x) {
        const int sx = x * c.width / c.out_width;
        wrong += s.out[static_cast<std::size_t>(y * s.pitch + x)] !=
                 s.plain[static_cast<std::size_t>(sy * c.width + sx)];
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(untouched_past_rows(s, c.out_width, c.out_height), 0);
  }
}

// One component of output pixel (x, y) as sharp bilinear gives it, worked in floating point: the
// place of the pixel's centre in the picture scaled up by the next whole factor, and the two
// source pixels on either side of it in each direction.
struct Sample {
  int a, b;
  double share_of_b;
};
Sample sample(int i, int source, int out) {
  const int k = std::max(1, static_cast<int>(std::ceil(static_cast<double>(out) / source)));
  const double at = (i + 0.5) * source * k / out - 0.5;
  const int left = static_cast<int>(std::floor(at));
  const int right = std::min(left + 1, source * k - 1);
  return {left / k, right / k, at - left};
}

TEST(ScaledFrame, OtherwiseItIsScaledUpByTheNextWholeFactorAndSmoothlyDown) {
  const ScaleCase cases[] = {
      {machine::VideoMode::vga320x200, 320, 200, 1280, 960},   // x4 across, 4.8 down
      {machine::VideoMode::vga320x200, 320, 200, 640, 480},    // x2 across, 2.4 down
      {machine::VideoMode::vga640x480, 640, 480, 1600, 1200},  // full screen on 1920x1200
      {machine::VideoMode::vga640x480, 640, 480, 1001, 751},
      {machine::VideoMode::vga640x480, 640, 480, 400, 300},  // smaller than the frame
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name());
    const Scaled s = c.scaled();
    int off = 0;
    for (int y = 0; y < c.out_height; ++y) {
      const Sample v = sample(y, c.height, c.out_height);
      for (int x = 0; x < c.out_width; ++x) {
        const Sample h = sample(x, c.width, c.out_width);
        const std::uint32_t got = s.out[static_cast<std::size_t>(y * s.pitch + x)];
        for (int shift : {0, 8, 16}) {
          auto component = [&](int sx, int sy) {
            return static_cast<double>(
                (s.plain[static_cast<std::size_t>(sy * c.width + sx)] >> shift) & 0xFF);
          };
          const double top =
              component(h.a, v.a) * (1 - h.share_of_b) + component(h.b, v.a) * h.share_of_b;
          const double bottom =
              component(h.a, v.b) * (1 - h.share_of_b) + component(h.b, v.b) * h.share_of_b;
          const double want = top * (1 - v.share_of_b) + bottom * v.share_of_b;
          // Shares in 256ths and a rounding in each direction: at most 3 steps of 255 apart.
          const double d = std::abs(static_cast<double>((got >> shift) & 0xFF) - want);
          off += d > 3.0;
        }
        off += (got >> 24) != 0xFF;
      }
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(untouched_past_rows(s, c.out_width, c.out_height), 0);
  }
}

TEST(ScaledFrame, EveryRowOf320x200GetsAnEvenShareAndOneBlendedRowAtMost) {
  // Rows of alternating black and white: an output row is either one source row's colour or a
  // blend of two. Each source row gets the same number of whole output rows, give or take one,
  // and between two source rows there is never more than one blended row.
  machine::Display d = frame(machine::VideoMode::vga320x200, 320, 200);
  for (int y = 0; y < 200; ++y)
    std::fill_n(d.pixels.begin() + y * 320, 320, static_cast<std::uint8_t>(y % 2 ? 15 : 0));
  d.colours = {};
  for (int k = 0; k < 3; ++k) d.colours[3 * 15 + k] = 63;
  for (int height : {480, 720, 768, 960, 1080, 1200}) {
    SCOPED_TRACE("320x200 at height " + std::to_string(height));
    const int width = height * 4 / 3;
    const Scaled s = scale(d, width, height);
    std::vector<int> whole_rows;
    int run = 0, blended_in_a_row = 0, most_blended = 0;
    std::uint32_t previous = 0;
    for (int y = 0; y < height; ++y) {
      const std::uint32_t p = s.out[static_cast<std::size_t>(y * s.pitch)];
      const bool pure = p == 0xFF000000u || p == 0xFFFFFFFFu;
      blended_in_a_row = pure ? 0 : blended_in_a_row + 1;
      most_blended = std::max(most_blended, blended_in_a_row);
      if (pure && y > 0 && p == previous) {
        ++run;
      } else if (pure) {
        if (run > 0) whole_rows.push_back(run);
        run = 1;
      }
      if (pure) previous = p;
    }
    whole_rows.push_back(run);
    // The first and last rows sit at the picture's edges: the rows between them are compared.
    ASSERT_GT(whole_rows.size(), 2u);
    const auto [fewest, most] = std::minmax_element(whole_rows.begin() + 1, whole_rows.end() - 1);
    EXPECT_LE(*most - *fewest, 1);
    EXPECT_LE(most_blended, 1);
    EXPECT_EQ(whole_rows.size(), 200u);
  }
}

TEST(FrameToRgb, TheWideFormGivesThePlainFormsPixels) {
  if (!machine::vector_paths_available()) GTEST_SKIP() << "this processor has no wide form";
  struct Case {
    machine::VideoMode mode;
    int width, height, out_width, out_height;
  };
  const Case cases[] = {
      {machine::VideoMode::vga640x480, 640, 480, 640, 480},
      {machine::VideoMode::vga640x480, 640, 480, 1440, 1080},
      {machine::VideoMode::vga640x480, 640, 480, 1001, 751},  // rows not whole blocks of 16
      {machine::VideoMode::vga640x480, 640, 480, 400, 300},   // smaller: blocks that span more
      {machine::VideoMode::vga320x200, 320, 200, 1280, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.out_width));
    machine::Display d = frame(c.mode, c.width, c.height);
    // Every component of every colour its own, so that a pixel from the wrong place or a
    // component from the wrong plane shows.
    for (std::size_t i = 0; i < d.colours.size(); ++i)
      d.colours[i] = static_cast<std::uint8_t>((i * 37 + i / 3) % 64);
    Scaled forms[2];
    for (bool wide : {false, true}) {
      machine::use_vector_paths(wide);
      forms[wide] = scale(d, c.out_width, c.out_height);
    }
    // And into rows that start on 64-byte boundaries (as a window's pixels do), one after another.
    std::vector<std::uint32_t> aligned[2];
    for (bool wide : {false, true}) {
      machine::use_vector_paths(wide);
      const std::size_t row = (static_cast<std::size_t>(c.out_width) + 15) / 16 * 16;
      const std::size_t size = row * static_cast<std::size_t>(c.out_height);
      std::vector<std::uint32_t> room(size + 16, 0);
      std::uint32_t* start = room.data();
      while (reinterpret_cast<std::uintptr_t>(start) % 64 != 0) ++start;
      machine::frame_to_rgb_scaled(d, start, c.out_width, c.out_height, static_cast<int>(row));
      aligned[wide].assign(start, start + size);
    }
    machine::use_vector_paths(true);
    EXPECT_TRUE(forms[0].plain == forms[1].plain);
    EXPECT_TRUE(forms[0].out == forms[1].out);
    EXPECT_TRUE(aligned[0] == aligned[1]);
  }
}

TEST(ScaledFrame, IsBlackWhileBlanked) {
  machine::Display d = frame(machine::VideoMode::vga640x480, 640, 480);
  d.blanked = true;
  std::vector<std::uint32_t> out(1600 * 1200, 1);
  machine::frame_to_rgb_scaled(d, out.data(), 1600, 1200, 1600);
  for (std::uint32_t p : out) ASSERT_EQ(p, 0xFF000000u);
}

}  // namespace
