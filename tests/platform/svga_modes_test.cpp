// Detection and the mode switches: which profiles get which answers, and what every switch
// does to the clip window and the mouse handling.
#include <gtest/gtest.h>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

// Each test builds a machine from a chosen profile, drives the svga_ calls and checks their return
// codes together with the state behind machine::display() and machine::clip_window(). Detection
// has to run before a 640x480 switch can succeed. A switch that answers 1 also resets the clip
// window and ends the mouse handling, while one that answers 0 must leave the mode, pixels, window
// and mouse alone.
machine::Profile profile_with(int chipset, int vram_kb, int mode640 = 1, int mode320 = 1) {
  machine::Profile p;
  p.chipset = chipset;
  p.vram_kb = vram_kb;
  p.mode640 = mode640;
  p.mode320 = mode320;
  return p;
}

TEST(SvgaModes, DetectionMeasuresOnceAndInstallsTheFont) {
  testing_support::MachineFixture fixture{profile_with(15, 2048)};
  // The profile already has 2048 KB, so 0 here means that nothing has been measured yet.
  EXPECT_EQ(svga_video_memory_kb(), 0);
  EXPECT_EQ(svga_draw_text(1, 15, 0, "A", 0, 0), 0) << "no font before detection";
  EXPECT_EQ(svga_detect_chipset(), 15);
  EXPECT_EQ(svga_video_memory_kb(), 2048);
  EXPECT_EQ(svga_detect_chipset(), 15);
  machine::set_video_mode(machine::VideoMode::vga640x480);
  // The mode is set through machine:: here, not through an svga_ switch, so the test resets the
  // clip window itself before drawing.
  machine::reset_clip_window();
  EXPECT_EQ(svga_draw_text(1, 15, 0, "A", 0, 0), 1);
}

TEST(SvgaModes, ResetForgetsTheDetection) {
  testing_support::MachineFixture fixture{profile_with(16, 1024)};
  svga_detect_chipset();
  // The new profile differs in both values, so an answer of 16 or 1024 below would be a leftover
  // from the first detection.
  machine::reset(profile_with(0, 256));
  EXPECT_EQ(svga_video_memory_kb(), 0);
  EXPECT_EQ(svga_set_mode_640x480(), 0) << "a reset machine has detected nothing";
  EXPECT_EQ(svga_detect_chipset(), 0);
  EXPECT_EQ(svga_video_memory_kb(), 256);
}

TEST(SvgaModes, Mode640NeedsAKnownChipsetEnoughMemoryAndACardThatTakesIt) {
  struct Case {
    int chipset, vram_kb, mode640;
    bool detect;
    std::int16_t expected;
  };
  // 512 KB passes and 511 fails; chipsets 1 and 20 pass, 0 and 21 fail. The last two rows have a
  // good chipset and memory, so only the card's refusal or the skipped detection can give 0.
  const Case cases[] = {
      {16, 1024, 1, true, 1}, {1, 512, 1, true, 1},    {20, 512, 1, true, 1},
      {16, 511, 1, true, 0},  {0, 1024, 1, true, 0},   {21, 1024, 1, true, 0},
      {16, 1024, 0, true, 0}, {16, 1024, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chipset " << c.chipset << " vram " << c.vram_kb
                                    << " mode640 " << c.mode640 << " detect " << c.detect);
    testing_support::MachineFixture fixture{profile_with(c.chipset, c.vram_kb, c.mode640)};
    if (c.detect) svga_detect_chipset();
    // Read after detection, so a mode change made by detecting would not count against the refused
    // switch.
    const int changes_before = fixture.host.mode_changes;
    EXPECT_EQ(svga_set_mode_640x480(), c.expected);
    const machine::Display& d = machine::display();
    if (c.expected == 1) {
      EXPECT_EQ(d.mode, machine::VideoMode::vga640x480);
      EXPECT_EQ(d.width, 640);
      EXPECT_EQ(d.height, 480);
    } else {
      EXPECT_EQ(d.mode, machine::VideoMode::text);
      EXPECT_EQ(fixture.host.mode_changes, changes_before) << "a refused switch changes nothing";
    }
  }
}

TEST(SvgaModes, RefusedSwitchLeaves320x200ScreenAsItWas) {
  testing_support::MachineFixture fixture{profile_with(16, 1024, 0)};
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_320x200(), 1);
  machine::display().pixels[5] = 77;
  machine::clip_window() = {10, 10, 20, 20};
  // Entered after the 320x200 switch, since a successful switch would have ended the handling.
  ASSERT_EQ(svga_mouse_enter(), 1);
  EXPECT_EQ(svga_set_mode_640x480(), 0);
  EXPECT_EQ(machine::display().mode, machine::VideoMode::vga320x200);
  EXPECT_EQ(machine::display().pixels[5], 77);
  EXPECT_EQ(machine::clip_window().x2, 20);
  EXPECT_EQ(svga_mouse_exit(), 1) << "the mouse handling survives a refused switch";
}

TEST(SvgaModes, Mode320CanBeRefusedTextModeNever) {
  testing_support::MachineFixture refusing{profile_with(16, 1024, 1, 0)};
  EXPECT_EQ(svga_set_mode_320x200(), 0);
  EXPECT_EQ(machine::display().mode, machine::VideoMode::text);
  EXPECT_EQ(svga_set_text_mode(), 1);
}

TEST(SvgaModes, EverySwitchResetsTheClipWindowAndEndsTheMouseHandling) {
  struct Case {
    const char* name;
    std::int16_t (*set_mode)();
    int width, height;
  };
  // Text mode has no pixels, so its expected window ends at 0 - 1 = -1, which is empty.
  const Case cases[] = {{"640x480", svga_set_mode_640x480, 640, 480},
                        {"320x200", svga_set_mode_320x200, 320, 200},
                        {"text", svga_set_text_mode, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MachineFixture fixture;
    svga_detect_chipset();
    // Every case starts in 640x480, so the first one switches to the mode already set and must
    // still reset everything.
    ASSERT_EQ(svga_set_mode_640x480(), 1);
    machine::clip_window() = {10, 10, 20, 20};
    ASSERT_NE(svga_mouse_enter(), 0);
    svga_mouse_show();
    ASSERT_EQ(c.set_mode(), 1);
    const machine::ClipWindow& w = machine::clip_window();
    EXPECT_EQ(w.x1, 0);
    EXPECT_EQ(w.y1, 0);
    EXPECT_EQ(w.x2, c.width - 1);
    EXPECT_EQ(w.y2, c.height - 1);
    // Starting from -1 shows that the zeros below were written by the call.
    std::int16_t x = -1, y = -1, buttons = -1;
    svga_mouse_status(x, y, buttons);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(svga_mouse_exit(), 0) << "the switch ended the handling";
  }
}

}  // namespace
