// What an idle host waits for: the time, after a poll found nothing, by which something the
// program polls can change without input (machine::next_change). A window host sleeps until then
// or until input comes; a deadline too late stalls the program, one too early wastes the
// processor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/machine.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

constexpr double never = std::numeric_limits<double>::infinity();
constexpr double tick = 65536.0 / 1193182.0;

// Keeps, at each idle, how long the host could sleep and until when; then moves on like the
// virtual host (to the next retrace).
class RecordingHost : public testing_support::VirtualHost {
 public:
  void idle() override {
    const double until = machine::next_change();
    sleeps.push_back(until - clock);
    untils.push_back(until);
    VirtualHost::idle();
  }
  double last() const { return sleeps.empty() ? -1.0 : sleeps.back(); }
  std::vector<double> sleeps;
  std::vector<double> untils;
};

class Idle : public testing::Test {
 protected:
  void SetUp() override {
    machine::set_host(&host_);
    machine::reset(machine::Profile{});
    svga_detect_chipset();
    ASSERT_EQ(svga_set_mode_640x480(), 1);
    ASSERT_EQ(svga_mouse_enter(), 1);
    svga_mouse_show();
    // A few passes of a menu's poll, so that the first picture is shown and the pointer
    // reported.
    for (int i = 0; i < 3; ++i) pass();
  }
  void TearDown() override {
    machine::reset(machine::Profile{});
    machine::set_host(nullptr);
  }
  // One pass of a menu's poll: the keyboard, then the mouse. The key it took, if any.
  static std::string pass() {
    const std::string key = dos_read_key();
    std::int16_t x = 0, y = 0, buttons = 0;
    svga_mouse_status(x, y, buttons);
    return key;
  }
  RecordingHost host_;
};

TEST_F(Idle, AProgramWaitingForKeysAndTheMouseSleepsUntilInput) {
  EXPECT_EQ(host_.last(), never);
  // A picture drawn meanwhile is shown at the next retrace, and then nothing is left to wake for.
  svga_fill_box(1, 4, 0, 0, 9, 9);
  dos_read_key();
  EXPECT_GT(host_.last(), 0.0);
  EXPECT_LE(host_.last(), machine::retrace_period() + 1e-9);
  dos_read_key();
  EXPECT_EQ(host_.last(), never);
}

TEST_F(Idle, AKeyTypedWhileTheMousePollSleepsIsTakenAtOnce) {
  // The key comes in while the keyboard's poll is over and the mouse's is sleeping: its own
  // poll must run without waiting for more input.
  machine::key_down("a");
  machine::key_up("a");
  std::int16_t x = 0, y = 0, buttons = 0;
  svga_mouse_status(x, y, buttons);
  EXPECT_EQ(host_.last(), 0.0);
  // Taken, the key is news: the mouse poll right after it does not sleep either, as the
  // program has still to act on the key.
  EXPECT_EQ(pass(), "a");
  EXPECT_EQ(host_.last(), 0.0);
  // Nothing new after that.
  svga_fill_box(1, 4, 0, 0, 9, 9);
  pass();
  pass();
  EXPECT_EQ(host_.last(), never);
}

TEST_F(Idle, AClickMadeWhileTheMousePollSleepsIsTakenAtOnce) {
  // Pressed and let go while the mouse's poll sleeps: the button is still to be reported as
  // down, so the keyboard's poll that comes first must not sleep until more input comes.
  std::int16_t x = 0, y = 0, buttons = 0;
  svga_mouse_status(x, y, buttons);
  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  dos_read_key();
  EXPECT_EQ(host_.last(), 0.0);
  svga_mouse_status(x, y, buttons);
  EXPECT_EQ(buttons, 1);
}

TEST_F(Idle, AKeyTypedForTheReaderIsDueAtTheProgramsNextLook) {
  // The keys of an address come while the program sleeps in its mouse poll: the first goes in
  // at its next look at the keyboard, which must come without other input.
  pass();
  machine::type_for_reader({"1"});
  std::int16_t x = 0, y = 0, buttons = 0;
  svga_mouse_status(x, y, buttons);
  EXPECT_EQ(host_.last(), 0.0);
  EXPECT_EQ(pass(), "");  // the look: the key goes in
  EXPECT_EQ(pass(), "1");
  pass();
  pass();
  EXPECT_EQ(host_.last(), never);
}

TEST_F(Idle, AHeldKeyWakesTheHostForItsNextRepeat) {
  const double pressed = host_.clock;
  machine::key_down("a");
  EXPECT_EQ(pass(), "a");
  pass();
  EXPECT_NEAR(host_.untils.back(), pressed + machine::typematic_delay(), 1e-9);
  machine::key_up("a");
  pass();
  pass();
  EXPECT_EQ(host_.last(), never);
}

TEST_F(Idle, AMovedMouseIsNewsAndAReleaseWakesOnlyTheButtonPolled) {
  machine::mouse_moved(100, 100);
  pass();  // the mouse poll reports the move
  pass();  // the keyboard's poll right after it does not sleep
  EXPECT_EQ(host_.sleeps[host_.sleeps.size() - 2], 0.0);

  // A right click waits unread while the program waits for a left release: once the status
  // poll of the last pass no longer counts (it would report the click), nothing wakes the host.
  machine::mouse_button(2, true);
  machine::mouse_button(2, false);
  std::int16_t x = 0, y = 0, releases = 0, buttons = 0;
  for (int i = 0; i < 10; ++i) {
    svga_mouse_release_info(1, x, y, releases, buttons);
    EXPECT_EQ(releases, 0);
  }
  EXPECT_EQ(host_.last(), never);
  machine::mouse_button(1, true);
  machine::mouse_button(1, false);
  svga_mouse_release_info(1, x, y, releases, buttons);
  EXPECT_EQ(releases, 1);
}

TEST_F(Idle, TheClockWakesAtItsNextTick) {
  dos_time_of_day();
  const double ticks = (host_.time_of_day_at_start() + host_.untils.back()) / tick;
  EXPECT_NEAR(ticks, std::round(ticks), 1e-6);
  EXPECT_GT(host_.last(), 0.0);
  EXPECT_LE(host_.last(), tick + 1e-9);
}

TEST_F(Idle, TheMusicWakesAtItsNextRowAndNotAtAllWhenNothingPlays) {
  snd_music_row();
  EXPECT_EQ(host_.last(), never);
  // Without a module the music is a stand-in whose rows follow the clock: 0.12 s a row.
  const double started = host_.clock;
  snd_start_music();
  snd_music_row();
  const double rows = (host_.untils.back() - started) / 0.12;
  EXPECT_NEAR(rows, std::round(rows), 1e-6);
  EXPECT_GT(host_.last(), 0.0);
  EXPECT_LE(host_.last(), 0.12 + 1e-9);
  snd_stop_music();
}

TEST_F(Idle, APollNotMadeForAWhileNoLongerWakesTheHost) {
  // The clock read once, then a loop over the keyboard and the mouse: the next tick still
  // counts right after, but not once the loop has gone on for a while.
  dos_time_of_day();
  pass();
  EXPECT_LE(host_.last(), tick + 1e-9);
  for (int i = 0; i < 20; ++i) pass();
  EXPECT_EQ(host_.last(), never);
}

}  // namespace
