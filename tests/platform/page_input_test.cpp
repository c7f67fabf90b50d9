// The web page's input: the page's keys as the window host's key strings, the host's and the
// browser's own keys kept from the reader, the mouse and touches in pixels of the mode (a tap a
// left click, a long press the right button), and a person's key ending the keys typed for the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/dos/terminal_keyboard.h"
#include "platform/hosts/page_input.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "platform/mouse_reads.h"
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
std::int16_t releases(std::int16_t button) { return testing_support::release_info(button).releases; }

void enter_640_with_mouse() {
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  ASSERT_EQ(svga_mouse_enter(), 1);
}

TEST(PageKeys, GiveTheStringsOfAUsKeyboardByPhysicalKey) {
  struct Case {
    PageKey key;
    std::string expected;
  };
  const Case cases[] = {
      {page_key("KeyA", "a"), "a"},
      {page_key("KeyA", "A", true), "A"},
      {page_key("KeyA", "A"), "A"},             // Caps Lock: the page reports the case
      {page_key("KeyA", "a", true), "a"},       // Caps Lock and Shift
      {page_key("KeyQ", "a"), "q"},             // another layout: the US key at that place
      {page_key("KeyF", "\xD0\xB0", true), "F"},  // no Latin letter there: Shift decides
      {page_key("Digit1", "!", true), "!"},
      {page_key("Slash", "?", true), "?"},
      {page_key("Enter", "Enter"), "\r"},
      {page_key("NumpadEnter", "Enter"), "\r"},
      {page_key("Escape", "Escape"), "\x1b"},
      {page_key("Backspace", "Backspace"), "\b"},
      {page_key("Tab", "Tab"), "\t"},
      {page_key("Space", " "), " "},
      {page_key("NumpadAdd", "+"), "+"},
      {page_key("Numpad8", "8"), "8"},          // Num Lock on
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
  EXPECT_EQ(input.key_down(page_key("Digit1", "!", true)), KeyUse::program);
  PageKey repeat = page_key("Digit1", "!", true);
  repeat.repeat = true;
  EXPECT_EQ(input.key_down(repeat), KeyUse::program);  // prevented, but the keyboard repeats
  EXPECT_EQ(input.key_up(page_key("Digit1", "1")), KeyUse::program);  // Shift let go first
  input.deliver(machine::now());
  EXPECT_EQ(buffered(), "!|");
  machine::wait_until(machine::now() + 0.6);
  EXPECT_EQ(buffered(), "") << "the released key repeats";

  // A held key repeats by the keyboard's own setting; losing the focus lets it go.
  input.key_down(page_key("KeyX", "x"));
  input.deliver(machine::now());
  machine::wait_until(machine::now() + 0.55);
  EXPECT_EQ(buffered(), "x|x|");
  input.focus_lost();
  input.deliver(machine::now());
  machine::wait_until(machine::now() + 1.0);
  EXPECT_EQ(buffered(), "");
}

TEST(PageKeys, TheBrowsersAndTheHostsOwnKeysNeverReachTheReader) {
  testing_support::MachineFixture fixture;
  PageInput input;
  PageKey reload = page_key("KeyR", "r");
  reload.ctrl = true;
  PageKey command = page_key("KeyC", "c");
  command.meta = true;
  PageKey full_screen = page_key("Enter", "Enter");
  full_screen.alt = true;
  EXPECT_EQ(input.key_down(reload), KeyUse::browser);
  EXPECT_EQ(input.key_down(command), KeyUse::browser);
  EXPECT_EQ(input.key_down(page_key("F12", "F12")), KeyUse::browser);
  EXPECT_EQ(input.key_down(page_key("ShiftLeft", "Shift")), KeyUse::browser);
  EXPECT_EQ(input.key_down(full_screen), KeyUse::host);
  EXPECT_EQ(input.key_up(page_key("Enter", "Enter")), KeyUse::host);
  EXPECT_EQ(input.key_up(reload), KeyUse::browser);
  input.deliver(machine::now());
  EXPECT_EQ(buffered(), "");
  EXPECT_FALSE(input.has_pending());
}

TEST(PageMouse, IsInPixelsOfTheModeAndAPressIsSeenHeldBeforeItsRelease) {
  testing_support::MachineFixture fixture;
  enter_640_with_mouse();
  PageInput input;
  // The canvas at scale 2: CSS pixel (641, 481) is the picture's (320, 240).
  input.mouse_button(0, true, 641, 481, 1280, 960);
  input.mouse_button(0, false, 641, 481, 1280, 960);
  input.deliver(machine::now());
  const Status held = status();
  EXPECT_EQ(held.x, 320);
  EXPECT_EQ(held.y, 240);
  EXPECT_EQ(held.buttons, 1) << "the release was delivered with the press";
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
  input.touch_move(7, 104, 53, 640, 480);  // within the slop: still a tap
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

  // A long press: the right button goes down at half a second and up with the finger; a second
  // finger meanwhile changes nothing.
  input.touch_start(8, 300, 200, 640, 480, machine::now());
  input.touch_start(9, 10, 10, 640, 480, machine::now());
  machine::wait_until(machine::now() + 0.45);
  input.deliver(machine::now());
  EXPECT_EQ(status().buttons, 0);
  machine::wait_until(machine::now() + 0.05);
  input.deliver(machine::now());
  const Status pressed = status();
  EXPECT_EQ(pressed.buttons, 2);
  EXPECT_EQ(pressed.x, 300);
  input.touch_end(9, machine::now());
  input.touch_end(8, machine::now());
  input.deliver(machine::now());
  EXPECT_EQ(status().buttons, 0);
  EXPECT_EQ(releases(2), 1);
  EXPECT_EQ(releases(1), 0);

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
  input.touch_move(11, 60, 20, 640, 480);
  machine::wait_until(machine::now() + 1.0);
  input.deliver(machine::now());
  input.touch_end(11, machine::now());
  input.deliver(machine::now());
  const Status moved = status();
  EXPECT_EQ(moved.x, 60);
  EXPECT_EQ(moved.buttons, 0);
  EXPECT_EQ(releases(1) + releases(2), 0);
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
