// The mouse driver and the kit's software pointer: detection, the pointer's save-under, moves,
// clipping at the screen edge, release counts and the polls that let time pass.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/mouse_reads.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

// 640x480 with a pattern in colours 100..199, so that the pointer's black (0) and white (15)
// stand out, and the mouse handling entered.
void enter_640_with_mouse() {
  // The mode comes before the fill because the fill uses a 640-byte row, and the handling is
  // entered last so that it takes the range of this mode. A failed ASSERT here returns from this
  // helper only; the calling test still runs on.
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  machine::Display& d = machine::display();
  // Neighbouring pixels differ by 3 across and 5 down (modulo 100), so a background put back one
  // pixel off would fail the whole-screen comparisons.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      d.pixels[static_cast<std::size_t>(y * 640 + x)] =
          static_cast<std::uint8_t>(100 + (x * 3 + y * 5) % 100);
  ASSERT_EQ(svga_mouse_enter(), 1);
}

using Status = testing_support::MouseStatus;
using Release = testing_support::MouseReleases;
using testing_support::release_info;
using testing_support::status;

// A pointer image of one colour with the given hot spot.
PointerImage solid_pointer(std::uint8_t hot_x, std::uint8_t hot_y, std::uint8_t colour) {
  // The first two bytes hold the hot spot and the fill covers them as well, so they must be set
  // after it.
  PointerImage image{};
  image.fill(colour);
  image[0] = hot_x;
  image[1] = hot_y;
  return image;
}

TEST(Mouse, DetectAndEnterNeedADriver) {
  machine::Profile none;
  // The profile has to be changed before the fixture is built from it.
  none.mouse = 0;
  testing_support::MachineFixture fixture{none};
  EXPECT_EQ(svga_mouse_detect(), 0);
  EXPECT_EQ(svga_mouse_enter(), 0);
  EXPECT_EQ(svga_mouse_exit(), 0);
  // Input that arrives without a driver must not show up in the status. The fields of Status start
  // at -1, so the zeros below also prove that the call wrote them.
  machine::mouse_moved(10, 10);
  machine::mouse_button(1, true);
  const Status s = status();
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.buttons, 0);
}

TEST(Mouse, DetectCentresTheDriverAndEnterTakesTheWholeScreen) {
  testing_support::MachineFixture fixture;
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  EXPECT_NE(svga_mouse_detect(), 0);
  ASSERT_EQ(svga_mouse_enter(), 1);
  Status s = status();
  EXPECT_EQ(s.x, 320);
  EXPECT_EQ(s.y, 240);
  // Both coordinates are out of range, on opposite sides: -5 is held at 0 and 1000 at 479.
  machine::mouse_moved(-5, 1000);
  s = status();
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 479);
  ASSERT_EQ(svga_set_mode_320x200(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
  s = status();
  EXPECT_EQ(s.y, 199) << "the new range holds the position";
  machine::mouse_moved(1000, 0);
  EXPECT_EQ(status().x, 319);
}

TEST(Mouse, TheHandlingEnteredOnAnotherScreenKeepsThePointersPlace) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  // An odd x and a y that does not scale evenly make the rounding visible: 135 * 320 / 640 = 67.5
  // gives 67, and 299 * 200 / 480 = 124.58 gives 124. Scaling those back would give 134 and 297,
  // so the 135 and 299 expected later can only come from the remembered original place.
  machine::mouse_moved(135, 299);
  ASSERT_EQ(svga_set_mode_320x200(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
  Status s = status();
  EXPECT_EQ(s.x, 67);
  EXPECT_EQ(s.y, 124) << "the same place of the smaller screen";
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
  s = status();
  EXPECT_EQ(s.x, 135);
  EXPECT_EQ(s.y, 299) << "back where it was put, not where the smaller screen rounded it";
  // This place must be forgotten once the mouse moves on the smaller screen. From (300, 190) the
  // larger one gets 300 * 2 = 600 and 190 * 480 / 200 = 456.
  machine::mouse_moved(20, 10);
  ASSERT_EQ(svga_set_mode_320x200(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
  machine::mouse_moved(300, 190);
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
  s = status();
  EXPECT_EQ(s.x, 600);
  EXPECT_EQ(s.y, 456) << "moved on the smaller screen: that place, on the larger one";
}

TEST(Mouse, StatusAndReleasesAreZeroWhileNotActive) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  // Position, buttons and a release count are all made nonzero first, so that the zeros after the
  // exit come from the handling being inactive and not from an untouched mouse.
  machine::mouse_moved(100, 50);
  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  machine::mouse_button(2, true);
  EXPECT_EQ(svga_mouse_exit(), 1);
  EXPECT_EQ(svga_mouse_exit(), 0);
  const Status s = status();
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.buttons, 0);
  const Release r = release_info(1);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.releases, 0);
  EXPECT_EQ(r.buttons, 0);
  // The hot spot (0, 0) is valid, so the refusal is due to the inactive mouse alone.
  EXPECT_EQ(svga_mouse_set_cursor(solid_pointer(0, 0, 7)), 0);
}

TEST(Mouse, ShowThenHideRestoresTheScreenExactly) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  const std::vector<std::uint8_t> before = machine::display().pixels;
  machine::mouse_moved(200, 100);
  svga_mouse_show();
  EXPECT_EQ(svga_get_point(200, 100), 0) << "the arrow's tip is its black outline";
  EXPECT_EQ(svga_get_point(201, 103), 15) << "inside the arrow is white";
  // The last column of the 16-wide image, on its top row, where the arrow has no pixel.
  EXPECT_EQ(svga_get_point(215, 100), before[100 * 640 + 215]) << "transparent pixel";
  svga_mouse_show();  // not counted: one hide takes it off
  svga_mouse_hide();
  EXPECT_EQ(machine::display().pixels, before);
  svga_mouse_hide();
  EXPECT_EQ(machine::display().pixels, before);
}

TEST(Mouse, AShownPointerFollowsTheMouse) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  const std::vector<std::uint8_t> before = machine::display().pixels;
  machine::mouse_moved(100, 100);
  svga_mouse_show();
  machine::mouse_moved(300, 300);
  EXPECT_EQ(svga_get_point(100, 100), before[100 * 640 + 100]) << "old place restored";
  EXPECT_EQ(svga_get_point(300, 300), 0);
  // The boxes at (300, 300) and (305, 302) share pixels. The old background must go back before
  // the new one is saved, or the save would hold parts of the arrow and the hide would paint them
  // onto the screen.
  machine::mouse_moved(305, 302);  // overlaps the previous place
  svga_mouse_hide();
  EXPECT_EQ(machine::display().pixels, before);
}

TEST(Mouse, PointerIsCutAtTheScreenEdgeNotAtTheClipWindow) {
  struct Case {
    std::uint8_t hot_x, hot_y;
    int x, y;
  };
  // With a 16x24 image the first two cases leave one pixel on the screen, at opposite corners. The
  // third starts at (631, -12) and keeps 9 columns and 12 rows. The fourth starts at (0, 456) and
  // just fits, ending on row 479.
  const Case cases[] = {{0, 0, 639, 479}, {15, 23, 0, 0}, {8, 12, 639, 0}, {0, 23, 0, 479}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "hot " << +c.hot_x << "," << +c.hot_y << " at " << c.x << "," << c.y);
    testing_support::MachineFixture fixture;
    enter_640_with_mouse();
    // The window lies away from every place in the cases, so a pointer that obeyed it would not be
    // drawn at all.
    machine::clip_window() = {300, 200, 310, 210};
    const std::vector<std::uint8_t> before = machine::display().pixels;
    ASSERT_EQ(svga_mouse_set_cursor(solid_pointer(c.hot_x, c.hot_y, 7)), 1);
    machine::mouse_moved(c.x, c.y);
    svga_mouse_show();
    EXPECT_EQ(svga_get_point(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y)), 7);
    svga_mouse_hide();
    EXPECT_EQ(machine::display().pixels, before);
  }
}

// A host that shows the frame without the pointer gets the screen as a hide would leave it,
// within the pointer's box cut to the screen; nothing while the pointer is hidden.
TEST(Mouse, ThePixelsWithoutThePointerAreWhatAHideLeaves) {
  struct Case {
    int x, y;
    int left, top, width, height;
  };
  // The second box is cut on both sides: 640 - 630 = 10 columns and 480 - 470 = 10 rows remain of
  // 16x24.
  const Case cases[] = {{200, 100, 200, 100, 16, 24}, {630, 470, 630, 470, 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    testing_support::MachineFixture fixture;
    enter_640_with_mouse();
    const std::vector<std::uint8_t> before = machine::display().pixels;
    machine::PointerBox box;
    EXPECT_FALSE(machine::pixels_without_pointer(box)) << "no pointer drawn yet";
    machine::mouse_moved(c.x, c.y);
    svga_mouse_show();
    ASSERT_TRUE(machine::pixels_without_pointer(box));
    EXPECT_EQ(std::vector<int>({box.left, box.top, box.width, box.height}),
              std::vector<int>({c.left, c.top, c.width, c.height}));
    const std::vector<std::uint8_t> with_pointer = machine::display().pixels;
    // The box's pixels are packed in rows of its cut width, not of 16 or 640, so the second case
    // steps 10 bytes a row.
    for (int y = 0; y < box.height; ++y)
      for (int x = 0; x < box.width; ++x)
        ASSERT_EQ(box.pixels[static_cast<std::size_t>(y * box.width + x)],
                  before[static_cast<std::size_t>((box.top + y) * 640 + box.left + x)])
            << x << "," << y;
    EXPECT_EQ(machine::display().pixels, with_pointer) << "the framebuffer keeps its pointer";
    svga_mouse_hide();
    EXPECT_FALSE(machine::pixels_without_pointer(box));
  }
}

TEST(Mouse, SetCursorChecksTheHotSpotAndRedrawsAShownPointer) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  // 16 and 24 are the first values past the image; the largest valid hot spot, (15, 23), is
  // accepted below.
  EXPECT_EQ(svga_mouse_set_cursor(solid_pointer(16, 0, 7)), 0);
  EXPECT_EQ(svga_mouse_set_cursor(solid_pointer(0, 24, 7)), 0);
  const std::vector<std::uint8_t> before = machine::display().pixels;
  machine::mouse_moved(100, 100);
  svga_mouse_show();
  // The new image covers 85..100 by 77..100, so (101, 101) is just outside it, though the old
  // arrow's box covered it. That pixel shows whether the old background was restored before the
  // redraw.
  ASSERT_EQ(svga_mouse_set_cursor(solid_pointer(15, 23, 7)), 1);
  EXPECT_EQ(svga_get_point(100, 100), 7);
  EXPECT_EQ(svga_get_point(85, 77), 7) << "drawn from (x - hot x, y - hot y)";
  EXPECT_EQ(svga_get_point(101, 101), before[101 * 640 + 101]) << "the old arrow is gone";
  svga_mouse_hide();
  EXPECT_EQ(machine::display().pixels, before);

  // Entering again hides the pointer and brings the default arrow back.
  svga_mouse_show();
  ASSERT_EQ(svga_mouse_enter(), 1);
  EXPECT_EQ(machine::display().pixels, before);
  // The place survives the second enter, and the pixel there is the arrow's black tip again
  // instead of the solid image's 7.
  svga_mouse_show();
  EXPECT_EQ(svga_get_point(100, 100), 0);
}

TEST(Mouse, ReleaseCountsAreResetByTheirQuery) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  machine::mouse_moved(10, 20);
  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  machine::mouse_moved(30, 40);
  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  machine::mouse_button(1, false);  // no second release without a press
  machine::mouse_button(2, true);
  Release r = release_info(1);
  EXPECT_EQ(r.releases, 2);
  EXPECT_EQ(r.x, 30);
  EXPECT_EQ(r.y, 40);
  // The buttons are those down at the time of the query, whichever button is asked about: left is
  // bit 1, right is bit 2, and only the right one is still held.
  EXPECT_EQ(r.buttons, 2);
  r = release_info(1);
  EXPECT_EQ(r.releases, 0);
  EXPECT_EQ(r.x, 30) << "the place of the last release stays";
  // Counts are kept per button, and a press without its release counts nothing yet.
  EXPECT_EQ(release_info(2).releases, 0);
  machine::mouse_moved(50, 60);
  machine::mouse_button(2, false);
  r = release_info(2);
  EXPECT_EQ(r.releases, 1);
  EXPECT_EQ(r.x, 50);
  EXPECT_EQ(r.buttons, 0);
  EXPECT_EQ(release_info(3).releases, 0);
}

TEST(Mouse, AClickBetweenTwoStatusReadsIsReportedOnce) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  EXPECT_EQ(status().buttons, 0);
  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  EXPECT_EQ(status().buttons, 1) << "pressed and let go before the read: seen as down once";
  EXPECT_EQ(status().buttons, 0);
  EXPECT_EQ(release_info(1).releases, 1) << "the release is counted when it happened";

  machine::mouse_button(2, true);
  // The first read uses up the press itself; the second can answer 2 only from the button still
  // being held.
  EXPECT_EQ(status().buttons, 2);
  EXPECT_EQ(status().buttons, 2) << "a held button stays down";
  machine::mouse_button(2, false);
  EXPECT_EQ(status().buttons, 0);

  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  ASSERT_EQ(svga_mouse_enter(), 1);
  EXPECT_EQ(status().buttons, 0) << "a press from before the handling began is not reported";
}

// A wait for a release (after a press that a status read saw) may take in a whole second click:
// once its release is counted, the status read after the wait must not report its press, or
// the next wait for a release would wait for one that has already been counted. A press still
// held when the releases are counted is not one of them and stays reported.
TEST(Mouse, AClickWhoseReleaseAQueryCountedIsNotReportedAgain) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  machine::mouse_button(1, true);
  ASSERT_EQ(status().buttons, 1);
  machine::mouse_button(1, false);
  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  // The query takes both releases, and with them the second press, which no status read has seen
  // yet.
  EXPECT_EQ(release_info(1).releases, 2);
  EXPECT_EQ(status().buttons, 0) << "the second click was seen whole by the release query";

  machine::mouse_button(1, true);
  ASSERT_EQ(status().buttons, 1);
  machine::mouse_button(1, false);
  machine::mouse_button(1, true);
  machine::mouse_button(2, true);
  machine::mouse_button(2, false);
  EXPECT_EQ(release_info(1).releases, 1);
  // 3 is 1 for the left button, down now, plus 2 for the right click, still unreported because
  // only button 1 was queried.
  EXPECT_EQ(status().buttons, 3) << "the left press is held, the right click was not counted";
  machine::mouse_button(1, false);
  EXPECT_EQ(release_info(1).releases, 1);
  EXPECT_EQ(status().buttons, 0);
}

TEST(Mouse, PollsThatFindNothingNewLetTimePass) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  // This read sets the answer that the next one is compared with, so its own effect on the clock
  // is not checked.
  status();
  double t = fixture.host.clock;
  status();
  EXPECT_GT(fixture.host.clock, t) << "same answer again: time passes";
  t = fixture.host.clock;
  machine::mouse_moved(1, 1);
  status();
  EXPECT_EQ(fixture.host.clock, t) << "a new position is reported at once";
  machine::mouse_button(1, true);
  status();
  EXPECT_EQ(fixture.host.clock, t);
  machine::mouse_button(1, false);
  release_info(1);
  EXPECT_EQ(fixture.host.clock, t) << "a release is reported at once";
  // The query above reset the count, so this one finds no release, which is what makes time pass.
  release_info(1);
  EXPECT_GT(fixture.host.clock, t);

  svga_mouse_exit();
  // The exit may itself change the answer, so one read is made before the clock is noted.
  status();
  t = fixture.host.clock;
  status();
  EXPECT_GT(fixture.host.clock, t) << "an inactive mouse lets time pass too";
}

}  // namespace
