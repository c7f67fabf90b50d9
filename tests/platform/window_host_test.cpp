// The window host on SDL's dummy video driver (a desktop of 1024x768): no window in text mode,
// a resizable window of a scale that fits the desktop, the keyboard's key strings from the text
// each key types on the person's layout and the other keys by their place, the host's own keys
// (F12, Alt+Enter, F11) kept from the program, the screen saver held off in full screen only, the
// mouse in pixels of the mode through the picture's area, the wheel, a window close that takes the
// window off the screen at once, the settings it keeps, a signal heard while the music plays, and
// an audio device that is missing or goes away.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "archive.h"
#include "browser/browser.h"
#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/hosts/native/window_host.h"
#include "platform/machine.h"
#include "platform/os/interrupts.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "png_read.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"

namespace {

class Window : public testing::Test {
 protected:
  // The --scale the host is made with.
  virtual int asked_scale() const { return 1; }
  void SetUp() override {
    shots_ = testing_support::make_scratch_directory("window-host");
    machine::WindowOptions options;
    options.scale = asked_scale();
    options.shots_dir = shots_;
    make_host(options);
  }
  void make_host(const machine::WindowOptions& options) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    host_ = machine::make_window_host(options, error);
    ASSERT_NE(host_, nullptr) << error;
    machine::set_host(host_.get());
    machine::reset(machine::Profile{});
  }
  void end_host() {
    machine::reset(machine::Profile{});
    machine::set_host(nullptr);
    host_.reset();
  }
  void TearDown() override {
    end_host();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  static std::string title() { return window() != nullptr ? SDL_GetWindowTitle(window()) : ""; }
  static SDL_Window* window() {
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  // A key as SDL reports it: its place, the layout's key code, the modifiers, and the text the
  // key typed (an event of its own, right after the key's).
  static void push_key(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE,
                       SDL_Keycode sym = 0, const char* text = "") {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (!down || *text == '\0') return;
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
    SDL_PushEvent(&typed);
  }
  static void tap(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, SDL_Keycode sym = 0,
                  const char* text = "") {
    push_key(scancode, true, mod, sym, text);
    push_key(scancode, false, mod, sym);
  }
  static std::string keys() {
    machine::pump();
    std::string all, key;
    while (machine::take_buffered_key(key)) all += key + "|";
    return all;
  }
  // A button press and release at window pixel (x, y).
  static void click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    machine::pump();
  }
  std::string shots_;
  std::unique_ptr<machine::Host> host_;
};

TEST_F(Window, OpensResizableAtTheFirstGraphicsModeAndHidesInTextMode) {
  EXPECT_EQ(window(), nullptr);
  machine::set_video_mode(machine::VideoMode::vga320x200);
  machine::wait_until(machine::retrace_end(2));
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(SDL_GetWindowFlags(w) & (SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE),
            SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  // The name a sound server's mixer shows for the reader and its music.
  for (const char* hint : {SDL_HINT_APP_NAME, SDL_HINT_AUDIO_DEVICE_STREAM_NAME})
    EXPECT_STREQ(SDL_GetHint(hint), "Quintral") << hint;
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::idle();
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 640);  // the window stays put when the mode changes
  machine::set_video_mode(machine::VideoMode::text);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
}

TEST(WindowScale, FitsTheDesktopAndByDefaultFillsAboutThreeQuartersOfItsHeight) {
  struct Case {
    int asked, usable_width, usable_height, scale;
  };
  const Case cases[] = {
      {0, 1920, 1170, 2},                      // 1920x1200 with a panel: 960 of 1170 lines
      {0, 1920, 1053, 2},                      // 1920x1080
      {0, 1366, 738, 1},                       // a small laptop
      {0, 2560, 1400, 2},                      // 1440 lines: 960 is nearer three quarters than 1440
      {0, 3840, 2120, 3},                      // 2160 lines
      {0, 1024, 768, 1},  {3, 1920, 1170, 2},  // 1440 lines do not fit: clamped
      {8, 1024, 768, 1},  {2, 2560, 1400, 2}, {4, 3840, 2120, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(machine::window_scale(c.asked, c.usable_width, c.usable_height), c.scale)
        << "asked " << c.asked << " on " << c.usable_width << "x" << c.usable_height;
}

class WindowScaleLine : public Window {
 protected:
  int asked_scale() const override { return 3; }  // 1920x1440 on the dummy desktop's 1024x768
};

TEST_F(WindowScaleLine, SaysWhenAskedScaleIsMadeSmaller) {
  testing::internal::CaptureStderr();
  machine::set_video_mode(machine::VideoMode::vga640x480);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(
      said,
      "quintral: a window at --scale 3 does not fit the desktop's 1024x768; it opens at scale 1\n");
}

TEST_F(Window, PrintableKeysFollowTheLayoutAndTheOthersGoByTheirPlace) {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    Uint16 mod;
    SDL_Keycode sym;
    const char* text;
    std::string key;
  };
  const Case cases[] = {
      {"US: a", SDL_SCANCODE_A, KMOD_NONE, SDLK_a, "a", "a"},
      {"US: Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, SDLK_a, "A", "A"},
      {"US: Shift+= types +", SDL_SCANCODE_EQUALS, KMOD_LSHIFT, SDLK_EQUALS, "+", "+"},
      {"US: Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, SDLK_1, "!", "!"},
      {"German: the key marked Y, where US has Z", SDL_SCANCODE_Z, KMOD_NONE, SDLK_y, "y", "y"},
      {"German: the key marked Z", SDL_SCANCODE_Y, KMOD_NONE, SDLK_z, "z", "z"},
      {"German: + unshifted, right of P", SDL_SCANCODE_RIGHTBRACKET, KMOD_NONE, SDLK_PLUS, "+",
       "+"},
      {"German: - where US has /", SDL_SCANCODE_SLASH, KMOD_NONE, SDLK_MINUS, "-", "-"},
      {"German: a letter outside ASCII", SDL_SCANCODE_SEMICOLON, KMOD_NONE, 0xF6, "\xC3\xB6", ""},
      {"Russian: the key marked Y types a Cyrillic letter: the US y", SDL_SCANCODE_Y, KMOD_NONE,
       0x43D, "\xD0\xBD", "y"},
      {"Russian: Shift+the key marked N", SDL_SCANCODE_N, KMOD_LSHIFT, 0x442, "\xD0\xA2", "N"},
      {"French: the top row's 1 types & unshifted", SDL_SCANCODE_1, KMOD_NONE, SDLK_AMPERSAND, "&",
       "1"},
      {"French: Shift+the top row's 1", SDL_SCANCODE_1, KMOD_LSHIFT, SDLK_AMPERSAND, "1", "1"},
      {"Ctrl+y types nothing: the layout's letter", SDL_SCANCODE_Z, KMOD_LCTRL, SDLK_y, "", "y"},
      {"Caps Lock, nothing typed", SDL_SCANCODE_Q, KMOD_CAPS | KMOD_LCTRL, SDLK_q, "", "Q"},
      {"Space by its place", SDL_SCANCODE_SPACE, KMOD_NONE, SDLK_SPACE, " ", " "},
      {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, SDLK_RETURN, "", "\r"},
      {"the keypad's Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, SDLK_KP_ENTER, "", "\r"},
      {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, SDLK_ESCAPE, "", "\x1b"},
      {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, SDLK_BACKSPACE, "", "\b"},
      {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, SDLK_TAB, "", "\t"},
      {"the keypad's +", SDL_SCANCODE_KP_PLUS, KMOD_NONE, SDLK_KP_PLUS, "+", "+"},
      {"the keypad's 8 with Num Lock", SDL_SCANCODE_KP_8, KMOD_NUM, SDLK_KP_8, "8", "8"},
      {"the keypad's 8 without", SDL_SCANCODE_KP_8, KMOD_NONE, SDLK_KP_8, "",
       std::string("\0H", 2)},
      {"F1", SDL_SCANCODE_F1, KMOD_NONE, SDLK_F1, "", std::string("\0;", 2)},
      {"PgDn", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, SDLK_PAGEDOWN, "", std::string("\0Q", 2)},
      {"Shift itself", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_LSHIFT, "", ""},
  };
  for (const Case& c : cases) {
    tap(c.scancode, c.mod, c.sym, c.text);
    EXPECT_EQ(keys(), c.key.empty() ? "" : c.key + "|") << c.what;
  }
}

TEST_F(Window, AKeyGoesUpAsItWentDownAndTheHostsRepeatIsIgnored) {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  push_key(SDL_SCANCODE_1, true, KMOD_LSHIFT, SDLK_1, "!");
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.repeat = 1;
  repeat.key.keysym.scancode = SDL_SCANCODE_1;
  SDL_PushEvent(&repeat);
  SDL_Event repeated_text{};
  repeated_text.type = SDL_TEXTINPUT;
  std::strcpy(repeated_text.text.text, "!");
  SDL_PushEvent(&repeated_text);
  push_key(SDL_SCANCODE_1, false);  // Shift was let go first
  EXPECT_EQ(keys(), "!|");
  // Released, the key makes no typematic repeat however long the program waits.
  machine::wait_until(machine::now() + 0.6);
  EXPECT_EQ(keys(), "");
}

TEST_F(Window, F12WritesAShotAndSaysWhereAndAltEnterSwitchesFullScreenWithoutReachingTheProgram) {
  machine::set_video_mode(machine::VideoMode::vga320x200);
  machine::display().pixels[0] = 9;
  machine::display().changed = true;
  machine::wait_until(machine::retrace_end(2));
  EXPECT_EQ(title(), "Quintral");
  EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "a reader in a window lets the screen saver come";
  testing::internal::CaptureStderr();
  tap(SDL_SCANCODE_F12);
  tap(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quintral: the picture on the screen is saved as " + shots_ + "/quintral-001.png\n");
  EXPECT_EQ(title(), "Quintral: saved quintral-001.png");
  const auto shot = testing_support::read_png(shots_ + "/quintral-001.png");
  ASSERT_TRUE(shot.ok);
  EXPECT_EQ(shot.width, 320);
  EXPECT_EQ(shot.pixels[0], 9);
  EXPECT_NE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "full screen holds it off";
  // F11 as Alt+Enter: back to the window, and again to full screen.
  tap(SDL_SCANCODE_F11);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  tap(SDL_SCANCODE_F11);
  EXPECT_EQ(keys(), "");
  EXPECT_NE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  testing::internal::CaptureStderr();
  tap(SDL_SCANCODE_F12);
  keys();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::exists(shots_ + "/quintral-002.png"));
  // The title is its own again two seconds after the picture.
  machine::wait_until(machine::now() + 2.1);
  EXPECT_EQ(title(), "Quintral");
  // The reader has no use for F11 (its keys, 0 then the scan code, never F11's 133).
  for (const std::string& key :
       {key_f1, key_f2, key_f3, key_f10, key_up, key_page_up, key_down, key_page_down})
    EXPECT_NE(key, std::string("\0\x85", 2));
}

TEST_F(Window, APictureThatCannotBeSavedIsOneLineAndTheTitleAndTheRunGoesOnAsItWas) {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::wait_until(machine::retrace_end(2));
  end_host();
  std::ofstream(shots_ + "/a-file") << "not a folder";
  machine::WindowOptions options;
  options.shots_dir = shots_ + "/a-file/pictures";
  make_host(options);
  machine::set_video_mode(machine::VideoMode::vga640x480);
  testing::internal::CaptureStderr();
  tap(SDL_SCANCODE_F12);
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quintral: the picture on the screen is not saved: cannot make the folder " + shots_ +
                "/a-file/pictures: Not a directory\n");
  EXPECT_EQ(title(), "Quintral: the picture is not saved");
  EXPECT_FALSE(machine::failures_reported()) << "the run's status stays as it was";
}

TEST_F(Window, TheMouseIsInPixelsOfTheModeThroughThePictureAreaAndClosingTheWindowAsksForTheEnd) {
  machine::set_video_mode(machine::VideoMode::vga320x200);
  ASSERT_NE(svga_mouse_enter(), 0);
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  // Made wider: the 4:3 picture, 1280x960, stands in the middle with bars of 160 at its sides.
  SDL_SetWindowSize(w, 1600, 960);
  machine::display().changed = true;
  machine::wait_until(machine::retrace_end(2));
  struct Case {
    int window_x, window_y, x, y;
  };
  const Case cases[] = {
      {160 + 201, 100, 50, 20},  // 4 window pixels a pixel across, 4.8 down
      {160, 0, 0, 0},
      {10, 500, 0, 104},  // on the left bar: the picture's left edge
      {1599, 959, 319, 199},
  };
  for (const Case& c : cases) {
    click(c.window_x, c.window_y);
    std::int16_t x = 0, y = 0, releases = 0, buttons = 0;
    svga_mouse_release_info(1, x, y, releases, buttons);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({c.x, c.y}))
        << "window pixel " << c.window_x << "," << c.window_y;
  }

  EXPECT_FALSE(machine::close_requested());
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(w);
  SDL_PushEvent(&close);
  machine::pump();
  EXPECT_TRUE(machine::close_requested());
  // The window leaves the screen at once, and stays away while the shutdown goes on.
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::wait_until(machine::now() + 0.05);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN, 0u);
}

// The size, place and full screen of the window as it ended come back at the next start, unless
// --scale or --fullscreen say otherwise; a damaged file is one line and the window as by default.
TEST_F(Window, TheWindowOpensAsItWasWhenItLastEndedUnlessTheOptionsSayOtherwise) {
  end_host();
  const std::string settings = shots_ + "/config/quintral/settings";
  machine::WindowOptions options;
  options.settings_path = settings;
  make_host(options);
  machine::set_video_mode(machine::VideoMode::vga640x480);
  SDL_SetWindowSize(window(), 800, 640);
  machine::wait_until(machine::now() + 0.05);
  end_host();
  EXPECT_NE(testing_support::file_text(settings).find("window-width=800\nwindow-height=640\n"),
            std::string::npos)
      << testing_support::file_text(settings);

  auto opened = [&](const machine::WindowOptions& o) {
    make_host(o);
    machine::set_video_mode(machine::VideoMode::vga640x480);
    int width = 0, height = 0;
    SDL_GetWindowSize(window(), &width, &height);
    const bool full = (SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    end_host();
    return std::to_string(width) + "x" + std::to_string(height) + (full ? " full" : "");
  };
  EXPECT_EQ(opened(options), "800x640");
  machine::WindowOptions scaled = options;
  scaled.scale = 1;
  EXPECT_EQ(opened(scaled), "640x480");
  EXPECT_NE(testing_support::file_text(settings).find("window-width=640\n"), std::string::npos);
  std::ofstream(settings) << "window-width=800\nwindow-height=640\nfullscreen=yes\n";
  EXPECT_TRUE(opened(options).ends_with(" full"));
  std::ofstream(settings) << "window-width=800\nwindow-height=640\nfullscreen=no\n";
  machine::WindowOptions full = options;
  full.fullscreen = true;
  EXPECT_TRUE(opened(full).ends_with(" full"));
  std::ofstream(settings) << "window-width=huge\n";
  testing::internal::CaptureStderr();
  const std::string damaged = opened(options);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "quintral: the settings " + settings +
                      " are damaged (line 1: window-width needs a whole number of pixels "
                      "160..32768, not 'huge'); "
                      "they are not used\n");
  EXPECT_EQ(damaged, "640x480") << "the dummy desktop's scale";
}

TEST(WindowDriver, X11IsTriedBeforeWaylandAndAnUnreachableDisplayIsNamed) {
  struct Case {
    const char *asked, *x_display;
    bool reachable;
    const char *wayland, *driver, *error;
  };
  const Case cases[] = {
      {nullptr, ":0", true, "wayland-0", "x11", ""},
      {nullptr, ":0", true, nullptr, "x11", ""},
      {nullptr, ":0", false, "wayland-0", "wayland", ""},
      {nullptr, nullptr, false, "wayland-0", "wayland", ""},
      {nullptr, ":99", false, nullptr, "", "the X display :99 (DISPLAY) cannot be reached"},
      {nullptr, nullptr, false, nullptr, "kmsdrm", ""},
      {"wayland", ":0", true, "wayland-0", "wayland", ""},
      {"", ":0", true, nullptr, "x11", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(machine::video_driver_to_try(c.asked, c.x_display, c.reachable, c.wayland, error),
              c.driver)
        << (c.x_display ? c.x_display : "-") << " " << (c.wayland ? c.wayland : "-");
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(Window, TheWheelGivesThreeArrowKeysANotch) {
  machine::set_video_mode(machine::VideoMode::vga640x480);
  auto turn = [](int y, float precise, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.preciseY = precise;
    e.wheel.direction = direction;
    SDL_PushEvent(&e);
  };
  const std::string down("\0P", 2), up("\0H", 2);
  turn(-1, -1.0f);  // toward the person
  EXPECT_EQ(keys(), down + "|" + down + "|" + down + "|");
  turn(2, 0.0f);  // away, two notches, without a precise amount
  EXPECT_EQ(keys(), up + "|" + up + "|" + up + "|" + up + "|" + up + "|" + up + "|");
  turn(0, 0.5f, SDL_MOUSEWHEEL_FLIPPED);  // half a notch of a touchpad, flipped: toward
  EXPECT_EQ(keys(), "");
  turn(0, 0.5f, SDL_MOUSEWHEEL_FLIPPED);
  EXPECT_EQ(keys(), down + "|" + down + "|" + down + "|");
}

// Writes an entry of the shipped issue into the current folder under its stored name.
void write_shipped_entry(const std::string& name) {
  const archive_tools::Bytes data = testing_support::shipped_entry(name);
  ASSERT_FALSE(data.empty()) << name;
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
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

// The first driver image and the intro's module loaded from the shipped issue, as the program
// loads them.
void load_the_intro_music() {
  write_shipped_entry("SOUND.DRV");
  write_shipped_entry("Q2INTRO.GDM");
  std::int16_t port = -1, irq = 255, dma = 255, flags = 0;
  ASSERT_EQ(snd_load_driver("SOUND.DRV", 0, 45, 4096, port, irq, dma), 1);
  dos_open(1, "q2intro.gdm", DosOpenMode::input);
  ModuleHeader header{};
  snd_load_gdm(dos_file_handle(1), 0, flags, header);
  dos_close(1);
  ASSERT_EQ(flags, 1);
}

TEST_F(Window, WhenTheAudioDeviceGoesAwayTheMusicRowsKeepMoving) {
  const std::string dir = testing_support::make_scratch_directory("window-audio-lost");
  const testing_support::InDirectory in_dir(dir);
  ASSERT_NO_FATAL_FAILURE(load_the_intro_music());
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

// A shutdown as the program's: it waits (the music's fade), the window already off the screen.
int handler_runs = 0;
bool shown_in_shutdown = true;
void close_ends_with_7() {
  ++handler_runs;
  machine::wait_until(machine::now() + 0.05);
  SDL_Window* w = nullptr;
  for (Uint32 id = 1; id < 1000 && w == nullptr; ++id) w = SDL_GetWindowFromID(id);
  shown_in_shutdown = w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
  throw machine::ProgramEnd{7};
}

// The music's rows wake the host's wait many times a second without ending the program's poll;
// a signal, whichever thread it lands on, ends the poll at once and closes the run.
TEST_F(Window, ASignalWhileTheMusicPlaysEndsThePollThatWaitsForInput) {
  const std::string dir = testing_support::make_scratch_directory("window-signal-music");
  const testing_support::InDirectory in_dir(dir);
  const os::InterruptSignals signals;
  ASSERT_NO_FATAL_FAILURE(load_the_intro_music());
  machine::set_video_mode(machine::VideoMode::vga640x480);
  snd_start_output(8, 0);
  snd_start_music();
  ASSERT_TRUE(rows_move());
  handler_runs = 0;
  dos_set_break_handler(close_ends_with_7);
  std::thread from_another([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::pthread_kill(::pthread_self(), SIGTERM);
  });
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  // The browser's poll: the keys and the mouse, whose next change only input makes.
  ASSERT_NE(svga_mouse_enter(), 0);
  try {
    for (;;) {
      std::int16_t x = 0, y = 0, buttons = 0;
      if (!dos_read_key().empty()) ADD_FAILURE() << "a key came";
      svga_mouse_status(x, y, buttons);
    }
  } catch (const machine::ProgramEnd& end) {
    status = end.status;
  }
  from_another.join();
  EXPECT_EQ(status, 7);
  EXPECT_EQ(handler_runs, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
      << "it ended only at a timeout";
  EXPECT_FALSE(shown_in_shutdown) << "the window stayed on the screen through the shutdown";
  snd_stop_music();
  snd_stop_output();
}

TEST_F(Window, WithoutAnAudioDeviceOneLineSaysTheMusicIsOffAndItsRowsStillMove) {
  // Set before the fixture's host starts its audio: a driver SDL does not have.
  const std::string dir = testing_support::make_scratch_directory("window-no-audio");
  const testing_support::InDirectory in_dir(dir);
  setenv("SDL_AUDIODRIVER", "none-such", 1);
  ASSERT_NO_FATAL_FAILURE(load_the_intro_music());
  testing::internal::CaptureStderr();
  snd_start_output(8, 0);
  snd_stop_output();
  snd_start_output(8, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("quintral: no audio device could be opened ("), 0u) << said;
  EXPECT_EQ(said.find("): the music is off\n"), said.size() - 20) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  snd_start_music();
  EXPECT_TRUE(rows_move());
  snd_stop_music();
  snd_stop_output();
}

}  // namespace
