// The headless host: scripted input at its virtual times, a clock that moves only when the
// program waits or polls, the window closed once the script is over, the end of a program
// that does not stop, shots of the picture as of the last retrace, and the music in step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/hosts/native/headless_host.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "png_read.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

using machine::HeadlessHost;
using testing_support::file_bytes;
using testing_support::make_scratch_directory;
using testing_support::read_png;

// Installs a headless host with the script and a fresh machine; takes both away after.
class Headless : public testing::Test {
 protected:
  void start(const std::string& script_text, const std::string& shots = ".",
             const std::string& audio_out = {}) {
    host_ = std::make_unique<HeadlessHost>(machine::parse_input_script(script_text, "t.txt"), shots,
                                           audio_out);
    machine::set_host(host_.get());
    machine::reset(machine::Profile{});
  }
  void TearDown() override {
    machine::reset(machine::Profile{});
    machine::set_host(nullptr);
    host_.reset();
  }
  std::string next_key() {
    std::string key;
    machine::take_buffered_key(key);
    return key;
  }
  std::unique_ptr<HeadlessHost> host_;
};

constexpr double text_retrace = 1.0 / 70.0;

TEST_F(Headless, EventsArriveAtTheirTimesAndOnlyWhenTimeReachesThem) {
  start("wait 100\nkey a\nwait 50\nkey Enter\nkey F12\nwheel up\nclick left 30 40");
  EXPECT_EQ(machine::now(), 0.0);
  EXPECT_EQ(host_->time_of_day_at_start(), 36000.0);
  machine::pump();
  machine::wait_until(0.099);
  EXPECT_EQ(next_key(), "");
  machine::wait_until(0.1);
  EXPECT_EQ(next_key(), "a");
  EXPECT_EQ(next_key(), "");  // pressed and let go at one instant: in the buffer once
  machine::wait_until(10.0);
  EXPECT_DOUBLE_EQ(machine::now(), 10.0);
  EXPECT_EQ(next_key(), "\r");
  EXPECT_EQ(next_key(), std::string("\0\x86", 2));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(next_key(), std::string("\0H", 2));  // a notch: three Up keys
  EXPECT_EQ(next_key(), "");
  ASSERT_NE(svga_mouse_enter(), 0);
  std::int16_t x = 0, y = 0, releases = 0, buttons = 0;
  svga_mouse_release_info(1, x, y, releases, buttons);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(buttons, 0);
  // A wait into the past moves nothing.
  machine::wait_until(5.0);
  EXPECT_DOUBLE_EQ(machine::now(), 10.0);
}

TEST_F(Headless, APollMovesToTheNextEventOrRetraceAndClosesOnceTheScriptIsOver) {
  start("wait 5\nkey x\nwait 30");
  machine::idle();
  EXPECT_DOUBLE_EQ(machine::now(), 0.005);
  EXPECT_EQ(next_key(), "x");
  machine::idle();
  EXPECT_NEAR(machine::now(), text_retrace, 1e-12);
  machine::idle();
  EXPECT_NEAR(machine::now(), 2 * text_retrace, 1e-12);
  machine::idle();  // the trailing wait still runs: the script ends at 35 ms
  EXPECT_DOUBLE_EQ(machine::now(), 0.035);
  EXPECT_FALSE(machine::close_requested());
  machine::idle();
  EXPECT_TRUE(machine::close_requested());
  EXPECT_NEAR(machine::now(), 3 * text_retrace, 1e-12);
}

// A menu's loop until the break handler ends it: the keyboard, then the mouse; drawing a point
// before each when asked, which makes every poll go at the pace of the retraces. What it took
// and when, and how many passes it made.
struct Taken {
  std::vector<std::pair<double, std::string>> news;  // the time of each key or button change
  long passes = 0;
};

void close_handler() { throw machine::ProgramEnd{0}; }

Taken run_menu_loop(bool draw_each_pass) {
  Taken taken;
  svga_detect_chipset();
  svga_set_mode_640x480();
  svga_mouse_detect();
  svga_mouse_enter();
  dos_set_break_handler(close_handler);
  std::int16_t last_buttons = 0;
  try {
    for (;;) {
      ++taken.passes;
      // A point drawn before each poll: a picture always waits to be shown.
      auto draw = [&] {
        if (draw_each_pass)
          svga_draw_point(1, static_cast<std::int16_t>(taken.passes % 256), 10, 300);
      };
      draw();
      const std::string key = dos_read_key();
      if (!key.empty()) taken.news.emplace_back(machine::now(), key);
      draw();
      std::int16_t x = 0, y = 0, buttons = 0;
      svga_mouse_status(x, y, buttons);
      if (buttons != last_buttons)
        taken.news.emplace_back(machine::now(), "buttons " + std::to_string(buttons));
      last_buttons = buttons;
    }
  } catch (const machine::ProgramEnd&) {
    taken.news.emplace_back(machine::now(), "end");
  }
  return taken;
}

// A wait in which nothing can change costs a few passes of the loop, and every key and click is
// taken at the very instant (and by the same pass: the keyboard's or the mouse's) as when each
// pass goes at the pace of the retraces, as the clock once went whatever the program polled.
TEST_F(Headless, AWaitInWhichNothingCanChangeSkipsToWhereItWouldHaveLanded) {
  const std::string events =
      "key a\nwait 1237\nclick left 10 10\nwait 5003\nkey b\nwait 17\nkey c\nwait 250000\n"
      "press left\nwait 33\nrelease left\nwait 140000\n";
  start("wait 100000\n" + events);
  const Taken stepping = run_menu_loop(true);
  start("wait 100000\n" + events);
  const Taken skipping = run_menu_loop(false);
  EXPECT_EQ(skipping.news, stepping.news);
  EXPECT_GT(stepping.passes, 10000);
  EXPECT_LT(skipping.passes, 200);
  // A day of waiting first: the same few passes, the same news a day later (a whole number of
  // retraces later: the same places among them).
  start("wait 86000000\n" + events);
  const Taken day = run_menu_loop(false);
  EXPECT_LT(day.passes, 200);
  ASSERT_EQ(day.news.size(), stepping.news.size());
  for (std::size_t i = 0; i < day.news.size(); ++i) {
    EXPECT_EQ(day.news[i].second, stepping.news[i].second);
    EXPECT_NEAR(day.news[i].first - 86000.0, stepping.news[i].first - 100.0, 1e-6)
        << day.news[i].second;
  }
}

void end_with_status_4() { throw machine::ProgramEnd{4}; }

TEST_F(Headless, AScriptedCloseRunsTheBreakHandlerAtItsTime) {
  start("wait 250\nclose\nwait 10000");
  dos_set_break_handler(end_with_status_4);
  try {
    for (;;) machine::idle();
  } catch (const machine::ProgramEnd& end) {
    EXPECT_EQ(end.status, 4);
  }
  EXPECT_GE(machine::now(), 0.25);
  EXPECT_LT(machine::now(), 0.25 + text_retrace);
}

TEST_F(Headless, AProgramThatDoesNotEndAfterTheCloseIsEndedThirtyMinutesLater) {
  start("");
  long polls = 0;
  try {
    for (;;) {
      machine::idle();
      ++polls;
    }
  } catch (const machine::RunTimeFailure& failure) {
    EXPECT_STREQ(failure.what(),
                 "the program did not end within 30 minutes after its window was closed");
  }
  EXPECT_TRUE(machine::close_requested());
  EXPECT_DOUBLE_EQ(machine::now(), HeadlessHost::close_grace);
  EXPECT_GT(polls, 100000);
}

TEST_F(Headless, AProgramThatOnlyWaitsIsClosedAndThenEnded) {
  start("wait 10");
  dos_set_break_handler(end_with_status_4);
  // Waiting without polling: the window is closed 30 minutes after the script's end.
  EXPECT_THROW(machine::wait_until(100000.0), machine::ProgramEnd);
  EXPECT_DOUBLE_EQ(machine::now(), 0.01 + HeadlessHost::close_grace);

  TearDown();
  start("wait 10");  // no break handler: the run ends 30 minutes after that close
  EXPECT_THROW(machine::wait_until(100000.0), machine::RunTimeFailure);
  EXPECT_DOUBLE_EQ(machine::now(), 0.01 + 2 * HeadlessHost::close_grace);
}

TEST_F(Headless, AShotIsThePictureAsOfTheLastRetrace) {
  const std::string dir = make_scratch_directory("headless-shots");
  // 320x200 retraces at 70 Hz: 14.3, 28.6, 42.9, 57.1 ms.
  start("wait 20\nshot a.png\nwait 20\nshot sub/b.png\nwait 20\nshot " + dir + "/c.png",
        dir + "/shots");
  machine::set_video_mode(machine::VideoMode::vga320x200);
  machine::Display& d = machine::display();
  d.pixels[0] = 5;
  d.colours[3 * 5] = 63;
  d.changed = true;
  machine::wait_until(0.03);
  d.pixels[1] = 6;  // drawn at 30 ms: not shown before the retrace at 42.9 ms
  d.changed = true;
  machine::wait_until(0.05);
  d.blanked = true;
  d.changed = true;
  machine::wait_until(0.07);
  host_->finish_pictures();  // written on threads of their own

  const auto a = read_png(dir + "/shots/a.png");
  const auto b = read_png(dir + "/shots/sub/b.png");
  const auto c = read_png(dir + "/c.png");
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.height, 200);
  EXPECT_EQ(a.pixels[0], 5);
  EXPECT_EQ(a.palette[15], 255);
  EXPECT_EQ(b.pixels[1], 0);
  EXPECT_EQ(c.pixels[1], 6);
  EXPECT_EQ(c.palette, (std::array<std::uint8_t, 768>{}));  // blanked: all black
}

// The shots are written on threads of their own, in order: the first that cannot be written ends
// the run as time next moves after it failed (or at the latest when the run ends), and none
// after it is written.
TEST_F(Headless, AShotThatCannotBeWrittenFailsTheRunNamingTheFile) {
  const std::string dir = make_scratch_directory("headless-shot-fail");
  std::ofstream(dir + "/file") << "x";
  start("shot a.png\nwait 10\nshot file/b.png\nwait 10\nshot c.png\nwait 10\nshot d.png", dir);
  std::string failure = "no failure";
  try {
    machine::wait_until(0.005);
    host_->finish_pictures();
    ASSERT_TRUE(std::filesystem::exists(dir + "/a.png"));
    machine::wait_until(0.015);
    host_->finish_pictures();
  } catch (const machine::RunTimeFailure& thrown) {
    failure = thrown.what();
  }
  EXPECT_EQ(failure, "cannot write the picture " + dir + "/file/b.png: Not a directory");
  // Were the run to go on, no shot after the failure is written, and the failure is not thrown
  // again.
  machine::wait_until(1.0);
  host_->finish_pictures();
  EXPECT_FALSE(std::filesystem::exists(dir + "/c.png")) << "a shot after the failure was written";
  EXPECT_FALSE(std::filesystem::exists(dir + "/d.png"));
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST_F(Headless, TheMusicIsMixedInStepWithTheClockIntoTheAudioFile) {
  const std::string dir = make_scratch_directory("headless-audio");
  const std::string wav = dir + "/music.wav";
  start("", ".", wav);
  machine::wait_until(0.5);
  // The format of the engine's device at power-on, which is what render_audio mixes for.
  const machine::AudioFormat format;
  host_->start_audio(format);
  machine::wait_until(1.25);
  host_->stop_audio();
  machine::wait_until(2.0);  // stopped: nothing more is mixed
  TearDown();

  const auto bytes = file_bytes(wav);
  const auto frames = static_cast<std::uint32_t>(format.rate * 3 / 4);  // 0.75 s
  const auto data = frames * static_cast<std::uint32_t>(format.channels) * 2;
  ASSERT_EQ(bytes.size(), 44u + data);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(le32(bytes, 4), 36u + data);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(bytes[22], format.channels);
  EXPECT_EQ(le32(bytes, 24), static_cast<std::uint32_t>(format.rate));
  EXPECT_EQ(bytes[34], 16);  // bits of every sample in the file
  EXPECT_EQ(le32(bytes, 40), data);
}

TEST_F(Headless, AnAudioFileThatCannotBeMadeFailsAtOnce) {
  const std::string dir = make_scratch_directory("headless-audio-fail");
  EXPECT_THROW(HeadlessHost(machine::InputScript{}, ".", dir + "/missing/music.wav"),
               machine::RunTimeFailure);
}

}  // namespace
