// Palettes, blanking and the retrace wait: ranges, the two halves of a set, the steps of a morph,
// the dim rule, and when each change reaches the display.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

// The tests start from a display filled with one known value, call the palette functions and check
// the colour table, the retraces that passed on the host's virtual clock and, through
// RecordingHost, the table shown at each retrace. The clock starts at 0 and a retrace comes 60
// times a second, so elapsed time divided by this period counts retraces. Tables and palette texts
// hold 768 components, three to a colour, so colour i starts at component 3 * i.
constexpr double period = 1.0 / 60.0;

// A host that keeps every colour table it was shown, one a retrace.
class RecordingHost : public testing_support::VirtualHost {
 public:
  void show(const machine::Display& d) override {
    VirtualHost::show(d);
    // The push copies the whole table, so later palette changes leave the frames already recorded
    // as they were.
    frames.push_back(d.colours);
  }
  std::vector<std::array<std::uint8_t, 768>> frames;
};

// The display in 640x480 with every component set to `value`, shown before any change.
void enter_640(std::uint8_t value) {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::display().colours.fill(value);
  // Makes the first retrace show this starting table, which is why the recorded frames have it at
  // index 0.
  machine::display().changed = true;
}

double retraces_since(double start, const testing_support::VirtualHost& host) {
  return (host.clock - start) / period;
}

TEST(SvgaPalette, BadRangesAndArgumentsDoNothing) {
  struct Case {
    int first, last;
  };
  // A range must satisfy 0 <= first <= last <= 255; each row breaks that in a different way.
  const Case bad[] = {{-1, 10}, {10, 9}, {0, 256}, {256, 256}, {-5, -1}};
  for (const Case& c : bad) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    testing_support::MachineFixture fixture;
    enter_640(9);
    const auto f = static_cast<std::int16_t>(c.first), l = static_cast<std::int16_t>(c.last);
    PaletteText text{};
    // The text holds 1 and the display 9, so a copy in either direction would show up in the
    // checks.
    text.fill(1);
    EXPECT_EQ(svga_palette_get(text, f, l), 0);
    EXPECT_EQ(text[0], 1);
    EXPECT_EQ(svga_palette_set(text, f, l), 0);
    EXPECT_EQ(svga_palette_morph(text, text, f, l, 16), 0);
    EXPECT_EQ(svga_palette_dim(text, f, l, 128), 0);
    EXPECT_EQ(machine::display().colours[0], 9);
    EXPECT_EQ(fixture.host.clock, 0.0) << "no retrace waited for";
  }
  testing_support::MachineFixture fixture;
  enter_640(9);
  PaletteText text{};
  // These speeds lie just outside 1..128 and the levels below just outside 0..256; the ends
  // themselves are accepted in the later tests.
  for (int speed : {0, 129, -1})
    EXPECT_EQ(svga_palette_morph(text, text, 0, 255, static_cast<std::int16_t>(speed)), 0) << speed;
  for (int level : {-1, 257})
    EXPECT_EQ(svga_palette_dim(text, 0, 255, static_cast<std::int16_t>(level)), 0) << level;
  EXPECT_EQ(machine::display().colours[0], 9);
  EXPECT_EQ(fixture.host.clock, 0.0);
}

TEST(SvgaPalette, GetCopiesTheRangeAtItsOwnPlace) {
  testing_support::MachineFixture fixture;
  enter_640(0);
  for (std::size_t i = 0; i < 768; ++i)
    machine::display().colours[i] = static_cast<std::uint8_t>(i % 64);
  PaletteText text{};
  text.fill(99);
  EXPECT_EQ(svga_palette_get(text, 10, 12), 1);
  // Colours 10 to 12 are components 30 to 38. They land at the same indexes in the text, not
  // packed at its start, and the rest keeps its 99.
  for (std::size_t i = 0; i < 768; ++i) EXPECT_EQ(text[i], i >= 30 && i < 39 ? i % 64 : 99) << i;
  EXPECT_EQ(svga_palette_get(text, 255, 255), 1);
  EXPECT_EQ(text[767], 767 % 64);
}

TEST(SvgaPalette, SetWritesTwoHalvesEachAfterARetrace) {
  struct Case {
    int first, last, first_half;  // colours in the first half
  };
  // An odd count gives the first half the extra colour: 10..14 is 5 colours, split 3 and 2. A
  // single colour leaves the second half empty, yet the call still takes two retraces.
  const Case cases[] = {{0, 255, 128}, {10, 14, 3}, {7, 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    // Declared before the fixture, so it is destroyed after it: the machine still points at this
    // host when the fixture is torn down.
    RecordingHost host;
    testing_support::MachineFixture fixture;
    machine::set_host(&host);
    enter_640(5);
    PaletteText text{};
    text.fill(0x41);  // 8-bit values reach the display cut to 6 bits: 1
    ASSERT_EQ(svga_palette_set(text, static_cast<std::int16_t>(c.first),
                               static_cast<std::int16_t>(c.last)),
              1);
    EXPECT_DOUBLE_EQ(retraces_since(0.0, host), 2.0);
    // Frame 0 is the table from before the call and frame 1 the table with the first half written.
    // The second half is in the display by now but has not been shown, so it is checked there.
    ASSERT_EQ(host.frames.size(), 2u);
    // The second retrace showed the first half alone.
    const auto& between = host.frames[1];
    for (int i = 0; i < 256; ++i) {
      const bool in_first = i >= c.first && i < c.first + c.first_half;
      const bool in_range = i >= c.first && i <= c.last;
      EXPECT_EQ(between[static_cast<std::size_t>(3 * i)], in_first ? 1 : 5) << i;
      EXPECT_EQ(machine::display().colours[static_cast<std::size_t>(3 * i + 2)], in_range ? 1 : 5)
          << i;
    }
  }
}

// The colour 0 red component that a morph shows at each step, then the final display.
std::vector<int> morph_steps(std::uint8_t from_value, std::uint8_t to_value, std::int16_t speed,
                             double& retraces) {
  RecordingHost host;
  testing_support::MachineFixture fixture;
  machine::set_host(&host);
  enter_640(from_value);
  PaletteText from{}, to{};
  from.fill(from_value);
  to.fill(to_value);
  EXPECT_EQ(svga_palette_morph(from, to, 0, 255, speed), 1);
  // Read before the extra wait below, so that wait is not counted as part of the morph.
  retraces = retraces_since(0.0, host);
  svga_wait_retrace(1);  // shows the last step
  std::vector<int> steps;
  // Frame 0 is the starting table, not a step, so it is skipped.
  for (std::size_t i = 1; i < host.frames.size(); ++i) steps.push_back(host.frames[i][0]);
  EXPECT_EQ(from[0], from_value) << "neither text changes";
  EXPECT_EQ(to[0], to_value);
  return steps;
}

// The weight k starts at 256 minus the speed, falls by the speed at each retrace and is held at 0
// for the last step, so the target is reached exactly even when the speed does not divide 256. At
// speed 100, k is 156, 56, then 0 instead of -44: 63 * 156 / 256 = 38.4 shows 38, and 63 * 56 /
// 256 = 13.8 shows 13.
TEST(SvgaPalette, MorphStepsDownToTheTargetOneARetrace) {
  struct Case {
    std::uint8_t from, to;
    std::int16_t speed;
    std::vector<int> steps;
  };
  // Speed 16: k = 240, 224, ..., 16, 0; 63 -> 0 gives floor(63 k / 256), 0 -> 63 gives
  // 63 + floor(-63 k / 256) (floor toward minus infinity: k = 16 gives 59, not 60).
  const Case cases[] = {
      {63, 0, 16, {59, 55, 51, 47, 43, 39, 35, 31, 27, 23, 19, 15, 11, 7, 3, 0}},
      {0, 63, 16, {3, 7, 11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63}},
      {63, 0, 100, {38, 13, 0}},  // k = 156, 56, 0
      {10, 20, 128, {15, 20}},    // k = 128, 0
  };
  for (const Case& c : cases) {
    // The unary plus turns the 8-bit values into ints, which print as numbers and not as
    // characters.
    SCOPED_TRACE(testing::Message() << +c.from << " -> " << +c.to << " speed " << c.speed);
    double retraces = 0;
    EXPECT_EQ(morph_steps(c.from, c.to, c.speed, retraces), c.steps);
    EXPECT_DOUBLE_EQ(retraces, static_cast<double>(c.steps.size()));
  }
  double retraces = 0;
  // The slowest speed runs k from 255 down to 0, which makes 256 steps.
  EXPECT_EQ(morph_steps(0, 63, 1, retraces).size(), 256u);
}

TEST(SvgaPalette, MorphTouchesOnlyItsRange) {
  testing_support::MachineFixture fixture;
  enter_640(7);
  PaletteText from{}, to{};
  to.fill(40);
  // Colours 2 and 3 are components 6 to 11. The display starts at 7, unlike both texts, so a write
  // outside the range would be seen whichever text it came from.
  ASSERT_EQ(svga_palette_morph(from, to, 2, 3, 64), 1);
  const auto& colours = machine::display().colours;
  for (std::size_t i = 0; i < 768; ++i) EXPECT_EQ(colours[i], i >= 6 && i < 12 ? 40 : 7) << i;
}

TEST(SvgaPalette, DimScalesAndTruncatesAfterOneRetrace) {
  struct Case {
    std::uint8_t value;
    std::int16_t level;
    std::uint8_t shown;
  };
  // The shown value is value * (256 - level) / 256, rounded down: 63 at level 1 gives 62.75, shown
  // as 62, and at level 128 gives 31.5, shown as 31. Level 0 keeps the colour and 256 makes it
  // black. 0x7F is cut to its low six bits, 63.
  const Case cases[] = {{63, 0, 63},  {63, 1, 62},  {63, 128, 31}, {40, 128, 20},
                        {63, 255, 0}, {63, 256, 0}, {1, 0, 1},     {0x7F, 0, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << +c.value << " at level " << c.level);
    testing_support::MachineFixture fixture;
    enter_640(9);
    PaletteText text{};
    text.fill(c.value);
    EXPECT_EQ(svga_palette_dim(text, 1, 1, c.level), 1);
    EXPECT_DOUBLE_EQ(retraces_since(0.0, fixture.host), 1.0);
    const auto& colours = machine::display().colours;
    EXPECT_EQ(colours[3], c.shown);
    EXPECT_EQ(colours[5], c.shown);
    // Components 0 and 6 belong to colours 0 and 2, the neighbours on each side of the dimmed one.
    EXPECT_EQ(colours[0], 9);
    EXPECT_EQ(colours[6], 9);
    EXPECT_EQ(text[3], c.value);
  }
}

TEST(SvgaPalette, BlankingAndRetraceWaits) {
  testing_support::MachineFixture fixture;
  enter_640(0);
  svga_screen_off();
  EXPECT_TRUE(machine::display().blanked);
  svga_fill_screen(3);
  EXPECT_EQ(machine::display().pixels[0], 3) << "drawing goes on while blanked";
  svga_screen_on();
  EXPECT_FALSE(machine::display().blanked);
  // A count of zero or less returns at once, without moving the clock.
  svga_wait_retrace(0);
  svga_wait_retrace(-3);
  EXPECT_EQ(fixture.host.clock, 0.0);
  svga_wait_retrace(3);
  EXPECT_DOUBLE_EQ(retraces_since(0.0, fixture.host), 3.0);
  fixture.host.clock += period / 2;  // halfway through a frame: the next end is half a frame away
  svga_wait_retrace(1);
  // The clock stood at 3.5 frames, so waiting for one retrace adds only the remaining half.
  EXPECT_DOUBLE_EQ(retraces_since(0.0, fixture.host), 4.0);
}

}  // namespace
