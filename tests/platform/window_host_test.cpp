// The window host on SDL's dummy video driver: no window in text mode, the keyboard's key
// strings from physical keys with Shift, Caps Lock and Num Lock, the host's own keys (F12,
// Alt+Enter) kept from the program, the mouse in pixels of the mode, a window close, and an
// audio device that goes away.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "archive.h"
#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/machine.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "platform/hosts/window_host.h"
#include "png_read.h"
#include "support/issue_copy.h"
#include "support/run_program.h"

namespace {

class Window : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    shots_ = testing_support::make_scratch_directory("window-host");
    machine::WindowOptions options;
    options.scale = 2;
    options.shots_dir = shots_;
    std::string error;
    host_ = machine::make_window_host(options, error);
    ASSERT_NE(host_, nullptr) << error;
    machine::set_host(host_.get());
    machine::reset(machine::Profile{});
  }
  void TearDown() override {
    machine::reset(machine::Profile{});
    machine::set_host(nullptr);
    host_.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  static SDL_Window* window() {
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  static void push_key(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void tap(SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    push_key(scancode, true, mod);
    push_key(scancode, false, mod);
  }
  static std::string keys() {
    machine::pump();
    std::string all, key;
    while (machine::take_buffered_key(key)) all += key + "|";
    return all;
  }
  std::string shots_;
  std::unique_ptr<machine::Host> host_;
};

TEST_F(Window, OpensAtTheFirstGraphicsModeAndHidesInTextMode) {
  EXPECT_EQ(window(), nullptr);
  machine::set_video_mode(machine::VideoMode::vga320x200);
  machine::wait_until(machine::retrace_end(2));
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 960);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, SDL_WINDOW_SHOWN);
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::idle();
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 1280);  // the window stays put when the mode changes
  machine::set_video_mode(machine::VideoMode::text);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
}

TEST_F(Window, KeysGiveTheStringsOfAUsKeyboard) {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  tap(SDL_SCANCODE_A);
  tap(SDL_SCANCODE_A, KMOD_LSHIFT);
  tap(SDL_SCANCODE_A, KMOD_CAPS);
  tap(SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT);
  tap(SDL_SCANCODE_1, KMOD_LSHIFT);
  tap(SDL_SCANCODE_SLASH, KMOD_RSHIFT);
  EXPECT_EQ(keys(), "a|A|A|a|!|?|");  // in batches: the key buffer holds 16
  tap(SDL_SCANCODE_RETURN);
  tap(SDL_SCANCODE_KP_ENTER);
  tap(SDL_SCANCODE_ESCAPE);
  tap(SDL_SCANCODE_BACKSPACE);
  tap(SDL_SCANCODE_TAB);
  tap(SDL_SCANCODE_SPACE);
  tap(SDL_SCANCODE_KP_PLUS);
  tap(SDL_SCANCODE_KP_8, KMOD_NUM);
  tap(SDL_SCANCODE_KP_8);
  tap(SDL_SCANCODE_F1);
  tap(SDL_SCANCODE_PAGEDOWN);
  tap(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);  // no string of its own
  const char expected[] = "\r|\r|\x1b|\b|\t| |+|8|\0H|\0;|\0Q|";
  EXPECT_EQ(keys(), std::string(expected, sizeof expected - 1));
}

TEST_F(Window, AKeyGoesUpAsItWentDownAndTheHostsRepeatIsIgnored) {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  push_key(SDL_SCANCODE_1, true, KMOD_LSHIFT);
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.repeat = 1;
  repeat.key.keysym.scancode = SDL_SCANCODE_1;
  SDL_PushEvent(&repeat);
  push_key(SDL_SCANCODE_1, false);  // Shift was let go first
  EXPECT_EQ(keys(), "!|");
  // Released, the key makes no typematic repeat however long the program waits.
  machine::wait_until(machine::now() + 0.6);
  EXPECT_EQ(keys(), "");
}

TEST_F(Window, F12WritesAShotAndAltEnterSwitchesFullScreenWithoutReachingTheProgram) {
  machine::set_video_mode(machine::VideoMode::vga320x200);
  machine::display().pixels[0] = 9;
  machine::display().changed = true;
  machine::wait_until(machine::retrace_end(2));
  tap(SDL_SCANCODE_F12);
  tap(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_EQ(keys(), "");
  const auto shot = testing_support::read_png(shots_ + "/quintral-001.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_EQ(shot.width, 320);
  EXPECT_EQ(shot.pixels[0], 9);
  EXPECT_NE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  tap(SDL_SCANCODE_F12);
  keys();
  EXPECT_TRUE(std::filesystem::exists(shots_ + "/quintral-002.png"));
}

TEST_F(Window, TheMouseIsInPixelsOfTheModeAndClosingTheWindowAsksForTheEnd) {
  machine::set_video_mode(machine::VideoMode::vga320x200);
  ASSERT_NE(svga_mouse_enter(), 0);
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(w);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_RELEASED;
  // Window pixel (201, 100) at scale 2 is logical (100, 50), which is (50, 20) in 320x200.
  e.button.x = 201;
  e.button.y = 100;
  SDL_Event down = e;
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.state = SDL_PRESSED;
  SDL_PushEvent(&down);
  SDL_PushEvent(&e);
  machine::pump();
  std::int16_t x = 0, y = 0, releases = 0, buttons = 0;
  svga_mouse_release_info(1, x, y, releases, buttons);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 20);

  EXPECT_FALSE(machine::close_requested());
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(w);
  SDL_PushEvent(&close);
  machine::pump();
  EXPECT_TRUE(machine::close_requested());
}

// Writes an entry of the shipped issue into the current folder under its stored name.
void write_shipped_entry(const std::string& name) {
  archive_tools::Bytes archive, data;
  archive_tools::Directory dir;
  std::string error;
  ASSERT_TRUE(archive_tools::read_file(testing_support::shipped_archive_path(), archive, error)) << error;
  ASSERT_TRUE(archive_tools::read_directory(archive, dir, error)) << error;
  for (const auto& record : dir.records)
    if (record.name == name) {
      ASSERT_TRUE(archive_tools::entry_data(archive, record, data, error)) << error;
      std::ofstream(name, std::ios::binary)
          .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
      return;
    }
  FAIL() << name << " is not in the shipped issue";
}

// Whether the music's row changes within a few seconds of real time.
bool rows_move() {
  const int first = snd_music_row();
  for (int i = 0; i < 100; ++i) {
    machine::wait_until(machine::now() + 0.05);
    if (snd_music_row() != first) return true;
  }
  return false;
}

TEST_F(Window, WhenTheAudioDeviceGoesAwayTheMusicRowsKeepMoving) {
  const std::string dir = testing_support::make_scratch_directory("window-audio-lost");
  const testing_support::InDirectory in_dir(dir);
  write_shipped_entry("SOUND.DRV");
  write_shipped_entry("Q2INTRO.GDM");
  std::int16_t port = -1, irq = 255, dma = 255, flags = 0;
  ASSERT_EQ(snd_load_driver("SOUND.DRV", 0, 45, 4096, port, irq, dma), 1);
  dos_open(1, "q2intro.gdm", DosOpenMode::input);
  ModuleHeader header{};
  snd_load_gdm(dos_file_handle(1), 0, flags, header);
  dos_close(1);
  ASSERT_EQ(flags, 1);
  snd_start_output(8, 0);
  snd_start_music();
  SDL_AudioDeviceID device = 0;
  for (SDL_AudioDeviceID id = 1; id < 64 && device == 0; ++id)
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) device = id;
  ASSERT_NE(device, 0u) << "no audio device plays";
  ASSERT_TRUE(rows_move()) << "the device does not pull the music";

  SDL_Event removed{};
  removed.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = device;
  removed.adevice.iscapture = 0;
  SDL_PushEvent(&removed);
  machine::pump();
  EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_STOPPED) << "the lost device was kept";
  EXPECT_TRUE(rows_move());
  snd_stop_music();
  snd_stop_output();
}

}  // namespace
