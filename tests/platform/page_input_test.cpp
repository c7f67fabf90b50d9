// The web page's input: the page's keys as the window host's key strings, only the reader's
// own keys taken from the browser, the mouse and touches in pixels of the mode (a tap a left
// click, a long press the right button, a swipe over the article the arrow keys), the wheel over
// the article, and a person's key ending the keys typed for the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/dos/terminal_keyboard.h"
#include "platform/hosts/web/page_input.h"
#include "platform/machine.h"
#include "platform/mouse_reads.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

using machine::KeyUse;
using machine::PageInput;
using machine::PageKey;

std::string extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

PageKey page_key(const char* code, const char* key, bool shift = false) {
  PageKey k;
  k.code = code;
  k.key = key;
  k.shift = shift;
  return k;
}

// Everything waiting in the key buffer, joined by '|'.
std::string buffered() {
  std::string all, key;
  while (machine::take_buffered_key(key)) all += key + "|";
  return all;
}

using Status = testing_support::MouseStatus;
using testing_support::status;
std::int16_t releases(std::int16_t button) {
  return testing_support::release_info(button).releases;
}

void enter_640_with_mouse() {
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
}

TEST(PageKeys, FollowTheLayoutForWhatTheyTypeAndThePlaceForTheRest) {
  struct Case {
    PageKey key;
    std::string expected;
  };
  const Case cases[] = {
      {page_key("KeyA", "a"), "a"},
      {page_key("KeyA", "A", true), "A"},
      {page_key("KeyA", "A"), "A"},        // Caps Lock: the page reports the case
      {page_key("KeyA", "a", true), "a"},  // Caps Lock and Shift
      {page_key("KeyZ", "y"), "y"},        // German: the key that types y is y
      {page_key("KeyQ", "a"), "a"},        // French: the layout's letter
      {page_key("KeyF", "\xD0\xB0", true),
       "F"},  // no Latin letter there: the US one, Shift its case
      {page_key("KeyY", "\xD0\xBD"), "y"},
      {page_key("Digit1", "!", true), "!"},
      {page_key("Digit1", "&"), "1"},  // French: the top row's digits unshifted
      {page_key("Digit1", "1", true), "1"},
      {page_key("BracketRight", "+"), "+"},  // German: + and - where that layout has them
      {page_key("Slash", "-"), "-"},
      {page_key("Slash", "?", true), "?"},
      {page_key("Semicolon", "\xC3\xB6"), ";"},  // a letter outside ASCII: the key's place
      {page_key("Equal", "Dead"), "="},          // a dead key likewise
      {page_key("Enter", "Enter"), "\r"},
      {page_key("NumpadEnter", "Enter"), "\r"},
      {page_key("Escape", "Escape"), "\x1b"},
      {page_key("Backspace", "Backspace"), "\b"},
      {page_key("Tab", "Tab"), "\t"},
      {page_key("Space", " "), " "},
      {page_key("NumpadAdd", "+"), "+"},
      {page_key("Numpad8", "8"), "8"},  // Num Lock on
      {page_key("Numpad8", "ArrowUp"), extended(72)},
      {page_key("Numpad5", "Clear"), ""},
      {page_key("NumpadDecimal", ","), "."},
      {page_key("F1", "F1"), extended(59)},
      {page_key("F10", "F10"), extended(68)},
      {page_key("PageDown", "PageDown"), extended(81)},
      {page_key("ArrowLeft", "ArrowLeft"), extended(75)},
      {page_key("Delete", "Delete"), extended(83)},
      {page_key("ShiftLeft", "Shift", true), ""},
      {page_key("MediaPlayPause", "MediaPlayPause"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.code + " " + c.key.key);
    EXPECT_EQ(machine::page_key_string(c.key), c.expected);
  }
}

TEST(PageKeys, ReachTheReaderOncePerPressAndGoUpAsTheyWentDown) {
  testing_support::MachineFixture fixture;
  PageInput input;
  EXPECT_EQ(input.key_down(page_key("Equal", "+", true)), KeyUse::program);
  PageKey repeat = page_key("Equal", "+", true);
  repeat.repeat = true;
  EXPECT_EQ(input.key_down(repeat), KeyUse::program);  // prevented, but the keyboard repeats
  EXPECT_EQ(input.key_up(page_key("Equal", "=")), KeyUse::program);  // Shift let go first
  input.deliver(machine::now());
  EXPECT_EQ(buffered(), "+|");
  machine::wait_until(machine::now() + 0.6);
  EXPECT_EQ(buffered(), "") << "the released key repeats";

  // A held key repeats by the keyboard's own setting; losing the focus lets it go.
  input.key_down(page_key("KeyY", "y"));
  input.deliver(machine::now());
  machine::wait_until(machine::now() + 0.55);
  EXPECT_EQ(buffered(), "y|y|");
  input.focus_lost();
  input.deliver(machine::now());
  machine::wait_until(machine::now() + 1.0);
  EXPECT_EQ(buffered(), "");
}

TEST(PageKeys, OnlyTheReadersOwnKeysAreTakenFromTheBrowser) {
  testing_support::MachineFixture fixture;
  PageInput input;
  struct Case {
    PageKey key;
    KeyUse use;
  };
  PageKey reload = page_key("KeyR", "r");
  reload.ctrl = true;
  PageKey command = page_key("KeyC", "c");
  command.meta = true;
  PageKey tab_switch = page_key("Digit1", "1");
  tab_switch.alt = true;
  PageKey full_screen = page_key("Enter", "Enter");
  full_screen.alt = true;
  const Case cases[] = {
      // The browser's: its shortcuts and tools, and every key the reader has no use for.
      {reload, KeyUse::browser},
      {command, KeyUse::browser},
      {tab_switch, KeyUse::browser},
      {page_key("F12", "F12"), KeyUse::browser},
      {page_key("F5", "F5"), KeyUse::browser},
      {page_key("F6", "F6"), KeyUse::browser},
      {page_key("F11", "F11"), KeyUse::browser},
      {page_key("Tab", "Tab"), KeyUse::browser},
      {page_key("Home", "Home"), KeyUse::browser},
      {page_key("End", "End"), KeyUse::browser},
      {page_key("Backspace", "Backspace"), KeyUse::browser},
      {page_key("ArrowLeft", "ArrowLeft"), KeyUse::browser},
      {page_key("KeyX", "x"), KeyUse::browser},
      {page_key("KeyB", "B", true), KeyUse::browser},
      {page_key("Digit1", "!", true), KeyUse::browser},
      {page_key("ShiftLeft", "Shift", true), KeyUse::browser},
      // The host's own.
      {full_screen, KeyUse::host},
      // The reader's: its help article's keys, the set-up menu's, and Space.
      {page_key("Digit7", "7"), KeyUse::program},
      {page_key("Digit0", "0"), KeyUse::program},
      {page_key("Numpad3", "3"), KeyUse::program},
      {page_key("F1", "F1"), KeyUse::program},
      {page_key("F2", "F2"), KeyUse::program},
      {page_key("F3", "F3"), KeyUse::program},
      {page_key("F10", "F10"), KeyUse::program},
      {page_key("ArrowUp", "ArrowUp"), KeyUse::program},
      {page_key("ArrowDown", "ArrowDown"), KeyUse::program},
      {page_key("PageUp", "PageUp"), KeyUse::program},
      {page_key("Numpad3", "PageDown"), KeyUse::program},
      {page_key("Enter", "Enter"), KeyUse::program},
      {page_key("Escape", "Escape"), KeyUse::program},
      {page_key("Minus", "-"), KeyUse::program},
      {page_key("NumpadAdd", "+"), KeyUse::program},
      {page_key("KeyY", "Y", true), KeyUse::program},
      {page_key("KeyN", "n"), KeyUse::program},
      {page_key("KeyB", "b"), KeyUse::program},
      {page_key("Space", " "), KeyUse::program},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.code + " " + c.key.key);
    EXPECT_EQ(input.key_down(c.key), c.use);
    EXPECT_EQ(input.key_up(c.key), c.use);
    input.deliver(machine::now());
    EXPECT_EQ(buffered(), c.use == KeyUse::program ? machine::page_key_string(c.key) + "|" : "");
  }
  EXPECT_FALSE(input.has_pending());
}

TEST(PageMouse, IsInPixelsOfTheModeAndAPressIsSeenHeldBeforeItsRelease) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  PageInput input;
  std::vector<machine::GivenInput> given;
  input.on_given([&](const machine::GivenInput& g) { given.push_back(g); });
  // The canvas at scale 2: CSS pixel (641, 481) is the picture's (320, 240).
  input.mouse_button(0, true, 641, 481, 1280, 960);
  input.mouse_button(0, false, 641, 481, 1280, 960);
  input.deliver(machine::now());
  const Status held = status();
  EXPECT_EQ(held.x, 320);
  EXPECT_EQ(held.y, 240);
  EXPECT_EQ(held.buttons, 1) << "the release was delivered with the press";
  ASSERT_EQ(given.size(), 1u) << "the press is given, its release is not";
  EXPECT_EQ(given[0].kind, machine::GivenInput::Kind::press);
  EXPECT_EQ(given[0].button, 1);
  EXPECT_EQ(given[0].x, 320);
  EXPECT_EQ(given[0].y, 240);
  input.deliver(machine::now());
  EXPECT_EQ(status().buttons, 0);
  EXPECT_EQ(releases(1), 1);

  // Outside the canvas the pointer moves only with a button pressed on the canvas, and stays
  // at its edge; the release of a press elsewhere on the page (its own buttons) is not the
  // reader's; the middle button is no button.
  input.mouse_moved(-40, 300, 1280, 960);
  input.mouse_button(0, false, 1400, 20, 1280, 960);
  input.mouse_button(1, true, 10, 10, 1280, 960);
  input.deliver(machine::now());
  EXPECT_EQ(status().x, 320);
  EXPECT_EQ(releases(1), 0);
  input.mouse_button(0, true, 10, 10, 1280, 960);
  input.mouse_moved(-40, 5000, 1280, 960);
  input.deliver(machine::now());
  input.deliver(machine::now());
  const Status edge = status();
  EXPECT_EQ(edge.x, 0);
  EXPECT_EQ(edge.y, 479);
  EXPECT_EQ(edge.buttons, 1);
  input.mouse_button(0, false, -40, 5000, 1280, 960);
  input.deliver(machine::now());
  EXPECT_EQ(releases(1), 1);

  // 320x200 fills the same 4:3 area.
  svga_set_mode_320x200();
  ASSERT_EQ(svga_mouse_enter(), 1);
  input.mouse_button(2, true, 639, 479, 640, 480);
  input.deliver(machine::now());
  const Status low = status();
  EXPECT_EQ(low.x, 319);
  EXPECT_EQ(low.y, 199);
  EXPECT_EQ(low.buttons, 2);
}

TEST(PageTouch, ATapClicksLeftAndALongPressHoldsTheRightButton) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  PageInput input;
  // A tap: the pointer goes where the finger came down, a left click follows the lift.
  input.touch_start(7, 100, 50, 640, 480, machine::now());
  EXPECT_FALSE(input.touch_move(7, 104, 53, 640, 480, machine::now()))
      << "within the slop: still a tap, "
         "and the page's (a pinch may follow)";
  input.deliver(machine::now());
  machine::wait_until(machine::now() + 0.2);
  input.touch_end(7, machine::now());
  input.deliver(machine::now());
  const Status tap = status();
  EXPECT_EQ(tap.x, 100);
  EXPECT_EQ(tap.y, 50);
  EXPECT_EQ(tap.buttons, 1);
  input.deliver(machine::now());
  EXPECT_EQ(releases(1), 1);
  EXPECT_EQ(releases(2), 0);

  // A long press: the right button goes down at half a second and up with the finger.
  input.touch_start(8, 300, 200, 640, 480, machine::now());
  machine::wait_until(machine::now() + 0.45);
  input.deliver(machine::now());
  EXPECT_EQ(status().buttons, 0);
  machine::wait_until(machine::now() + 0.05);
  input.deliver(machine::now());
  const Status pressed = status();
  EXPECT_EQ(pressed.buttons, 2);
  EXPECT_EQ(pressed.x, 300);
  EXPECT_TRUE(input.touch_end(8, machine::now())) << "the reader's touch: the page makes no click";
  input.deliver(machine::now());
  EXPECT_EQ(status().buttons, 0);
  EXPECT_EQ(releases(2), 1);
  EXPECT_EQ(releases(1), 0);

  // A second finger makes a pinch, the page's zoom: neither finger clicks, however long they
  // stay, until both are lifted.
  input.touch_start(12, 300, 200, 640, 480, machine::now());
  input.touch_start(13, 340, 260, 640, 480, machine::now());
  machine::wait_until(machine::now() + 0.7);
  input.touch_move(12, 250, 150, 640, 480, machine::now());
  input.deliver(machine::now());
  EXPECT_FALSE(input.touch_end(12, machine::now()));
  input.touch_start(14, 100, 100, 640, 480, machine::now());
  EXPECT_FALSE(input.touch_end(14, machine::now()));
  EXPECT_FALSE(input.touch_end(13, machine::now()));
  input.deliver(machine::now());
  input.deliver(machine::now());
  EXPECT_EQ(status().buttons, 0);
  EXPECT_EQ(releases(1) + releases(2), 0);

  // A long press that no delivery saw pass the mark is still the right button.
  input.touch_start(10, 20, 20, 640, 480, machine::now());
  machine::wait_until(machine::now() + 0.7);
  input.touch_end(10, machine::now());
  input.deliver(machine::now());
  input.deliver(machine::now());
  EXPECT_EQ(status().buttons, 2) << "a press since the last read is reported once";
  EXPECT_EQ(releases(2), 1);

  // A finger that moves moves the pointer and clicks nothing, however long it stays.
  input.touch_start(11, 20, 20, 640, 480, machine::now());
  input.touch_move(11, 60, 20, 640, 480, machine::now());
  machine::wait_until(machine::now() + 1.0);
  input.deliver(machine::now());
  input.touch_end(11, machine::now());
  input.deliver(machine::now());
  const Status moved = status();
  EXPECT_EQ(moved.x, 60);
  EXPECT_EQ(moved.buttons, 0);
  EXPECT_EQ(releases(1) + releases(2), 0);
}

// What the program reads from the keyboard, key after key as it polls, until the page has
// nothing more for it; Down is "D", Up "U", PgDn "P".
std::string keys_read(PageInput& input) {
  std::string read;
  for (int polls = 0; polls < 200; ++polls) {
    input.deliver(machine::now());
    const std::string key = dos_read_key();
    if (key == extended(80)) read += "D";
    else if (key == extended(72)) read += "U";
    else if (key == extended(81)) read += "P";
    else if (!key.empty()) read += "?";
    else if (!input.has_pending()) break;
  }
  return read;
}

TEST(PageTouch, ASwipeOverTheArticleScrollsItAsTheArrowKeysDo) {
  testing_support::MachineFixture fixture;
  machine::use_terminal_keyboard(false);
  enter_640_with_mouse();
  PageInput input;
  int given = 0;
  input.on_given([&](const machine::GivenInput&) { ++given; });
  const double t = machine::now();
  // Slowly up by 60 picture pixels (the canvas at scale 1), then back by 10: a Down for each 5,
  // then two Up, one at a time as the program takes them, so that none is lost to a full
  // buffer.
  input.touch_start(1, 300, 400, 640, 480, t);
  for (int i = 1; i <= 6; ++i)
    EXPECT_EQ(input.touch_move(1, 300, 400 - 10 * i, 640, 480, t + 0.1 * i), i > 1)
        << "the reader's past the slop";
  input.touch_move(1, 301, 350, 640, 480, t + 0.7);
  EXPECT_TRUE(input.touch_end(1, t + 1.0));
  input.deliver(machine::now());
  EXPECT_EQ(dos_read_key(), extended(80));
  EXPECT_FALSE(input.has_pending()) << "the next step waits until the program looks for a key";
  EXPECT_EQ(dos_read_key(), "");
  EXPECT_TRUE(input.has_pending());
  EXPECT_EQ("D" + keys_read(input), std::string(12, 'D') + "UU");
  EXPECT_EQ(given, 14);
  EXPECT_EQ(releases(1) + releases(2), 0) << "a swipe clicks nothing";

  // A flick goes on by a page after its steps: 80 pixels in the last twentieth of a second.
  input.touch_start(2, 300, 400, 640, 480, t + 2.0);
  input.touch_move(2, 300, 380, 640, 480, t + 2.02);
  input.touch_move(2, 300, 340, 640, 480, t + 2.04);
  input.touch_move(2, 300, 300, 640, 480, t + 2.06);
  input.touch_end(2, t + 2.07);
  EXPECT_EQ(keys_read(input), std::string(20, 'D') + "P");
  // Held still before it lifts, the same swipe stops with its steps.
  input.touch_start(3, 300, 400, 640, 480, t + 3.0);
  input.touch_move(3, 300, 300, 640, 480, t + 3.05);
  input.touch_end(3, t + 3.5);
  EXPECT_EQ(keys_read(input), std::string(20, 'D'));

  // Sideways, or on the screen outside the article area, the finger moves the pointer.
  struct Case {
    double x0, y0, x1, y1;
  };
  const Case moves[] = {{300, 400, 360, 395}, {300, 100, 300, 20}};
  for (const Case& m : moves) {
    input.touch_start(4, m.x0, m.y0, 640, 480, t + 4.0);
    input.touch_move(4, m.x1, m.y1, 640, 480, t + 4.1);
    input.touch_end(4, t + 4.2);
    EXPECT_EQ(keys_read(input), "");
    const Status moved = status();
    EXPECT_EQ(moved.x, m.x1);
    EXPECT_EQ(moved.y, m.y1);
  }
  EXPECT_EQ(releases(1) + releases(2), 0);
}

TEST(PageWheel, OverTheArticleIsThreeArrowKeysANotch) {
  testing_support::MachineFixture fixture;
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  PageInput input;
  EXPECT_FALSE(input.wheel(100, machine::WheelUnit::pixels, 320, 300, 640, 480))
      << "before the browser (the intro) the wheel scrolls the page";
  ASSERT_EQ(svga_mouse_enter(), 1);
  EXPECT_FALSE(input.wheel(100, machine::WheelUnit::pixels, 320, 60, 640, 480))
      << "above the article area";
  struct Case {
    double delta;
    machine::WheelUnit unit;
    std::string keys;
  };
  const std::string down = extended(80), up = extended(72);
  const Case turns[] = {
      {100, machine::WheelUnit::pixels, down + "|" + down + "|" + down + "|"},
      {-1, machine::WheelUnit::pages, up + "|" + up + "|" + up + "|"},
      {3, machine::WheelUnit::lines, down + "|" + down + "|" + down + "|"},
      {40, machine::WheelUnit::pixels, ""},  // a part of a notch adds up with the next
      {60, machine::WheelUnit::pixels, down + "|" + down + "|" + down + "|"},
      {-250, machine::WheelUnit::pixels,
       up + "|" + up + "|" + up + "|" + up + "|" + up + "|" + up + "|"},
      {-50, machine::WheelUnit::pixels, up + "|" + up + "|" + up + "|"},
  };
  for (const Case& c : turns) {
    SCOPED_TRACE(c.delta);
    EXPECT_TRUE(input.wheel(c.delta, c.unit, 320, 300, 640, 480));
    input.deliver(machine::now());
    EXPECT_EQ(buffered(), c.keys);
  }
}

TEST(PageInput, APersonsKeyEndsTheKeysTypedForTheReaderAtOnce) {
  testing_support::MachineFixture fixture;
  machine::use_terminal_keyboard(false);
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
  PageInput input;
  machine::type_for_reader({"5", "\r"});
  input.key_down(page_key("KeyY", "y"));
  EXPECT_FALSE(machine::typing_for_reader()) << "ended on arrival, before the key is delivered";
  EXPECT_EQ(dos_read_key(), "");
  input.deliver(machine::now());
  EXPECT_EQ(dos_read_key(), "y");
  EXPECT_EQ(dos_read_key(), "");
}

}  // namespace
