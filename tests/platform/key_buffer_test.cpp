// The keyboard: key names of the input scripts, the 16-key buffer, the typematic repeat in
// virtual time, the wheel's keys and the keys typed for the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/dos/terminal_keyboard.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/virtual_host.h"

namespace {

// The string is two characters long, a NUL and then the scan code. It is built from a character
// list because a string made from a literal starting with a NUL would come out empty. The cast is
// needed for codes above 127, such as F11's 133.
std::string extended(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// Everything waiting in the buffer, taken out without polling (a poll would let time pass).
std::vector<std::string> drain() {
  std::vector<std::string> keys;
  std::string key;
  while (machine::take_buffered_key(key)) keys.push_back(key);
  return keys;
}

// Counting also empties the buffer, so a second call counts just the keys that came in since the
// first. The timing tests below rely on this.
std::size_t waiting() { return drain().size(); }

TEST(KeyBuffer, KeyNamesGiveTheBiosKeyStrings) {
  struct Case {
    const char* name;
    std::string key;
  };
  // Named keys match in any letter case ("esc" as "Esc"), while a single character keeps its own
  // ("y" and "Y" differ). F11 and F12 do not follow on from F10's 68. Unknown names, two letters
  // together, control characters and the empty name all give the empty string.
  const Case cases[] = {
      {"y", "y"},
      {"Y", "Y"},
      {"1", "1"},
      {"+", "+"},
      {"Esc", "\x1b"},
      {"Enter", "\r"},
      {"Space", " "},
      {"Tab", "\t"},
      {"Backspace", "\b"},
      {"esc", "\x1b"},
      {"F1", extended(59)},
      {"F10", extended(68)},
      {"F11", extended(133)},
      {"F12", extended(134)},
      {"Home", extended(71)},
      {"Up", extended(72)},
      {"PgUp", extended(73)},
      {"Left", extended(75)},
      {"Right", extended(77)},
      {"End", extended(79)},
      {"Down", extended(80)},
      {"PgDn", extended(81)},
      {"Ins", extended(82)},
      {"Del", extended(83)},
      {"F13", ""},
      {"Nothing", ""},
      {"", ""},
      {"\x01", ""},
      {"\x7f", ""},
      {"yy", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(machine::key_string_for_name(c.name), c.key);
  }
}

TEST(KeyBuffer, HoldsSixteenKeysAndLosesTheSeventeenth) {
  testing_support::MachineFixture fixture;
  // From 'a' to 'q' is 17 letters. Each is released before the next is pressed and no time passes,
  // so no repeat can add to the count.
  for (char c = 'a'; c <= 'q'; ++c) {
    machine::key_down(std::string(1, c));
    machine::key_up(std::string(1, c));
  }
  // The oldest key comes out first and the newest is the one dropped: 'a' to 'p' are read, 'q' is
  // lost.
  for (char c = 'a'; c <= 'p'; ++c) EXPECT_EQ(dos_read_key(), std::string(1, c));
  EXPECT_EQ(dos_read_key(), "") << "the 17th key was typed into a full buffer";
}

TEST(KeyBuffer, ReadKeyTakesAWaitingKeyAtOnceAndOtherwiseIdlesOnce) {
  testing_support::MachineFixture fixture;
  machine::key_down(extended(72));
  machine::key_up(extended(72));
  EXPECT_EQ(dos_read_key(), extended(72));
  EXPECT_EQ(fixture.host.clock, 0.0) << "a waiting key costs no time";
  EXPECT_EQ(dos_read_key(), "");
  EXPECT_DOUBLE_EQ(fixture.host.clock, 1.0 / 70.0) << "an empty poll lets one retrace pass";
  EXPECT_EQ(dos_read_key(), "");
  EXPECT_DOUBLE_EQ(fixture.host.clock, 2.0 / 70.0);
}

// A key held from time `pressed`: it enters at once, again after the delay, then at the rate.
void expect_repeat_timing(double pressed, double delay, double rate) {
  // All times here are points on the virtual clock, not lengths of waiting, so rounding does not
  // add up from step to step.
  machine::wait_until(pressed);
  machine::key_down("x");
  EXPECT_EQ(waiting(), 1u) << "the press enters at once";
  machine::wait_until(pressed + delay - 0.001);
  EXPECT_EQ(waiting(), 0u) << "no repeat before the delay";
  machine::wait_until(pressed + delay);
  EXPECT_EQ(waiting(), 1u) << "first repeat at the delay";
  // With a press at 0.3, a delay of 0.5 and a rate of 10.9, the first repeat is due at 0.8 and the
  // one for k = 1 at about 0.892. Looking 1 ms before and then at the due time pins each repeat
  // down, as even at 30 a second they lie 33 ms apart.
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    machine::wait_until(pressed + delay + k / rate - 0.001);
    EXPECT_EQ(waiting(), 0u);
    machine::wait_until(pressed + delay + k / rate);
    EXPECT_EQ(waiting(), 1u);
  }
  // Several repeats that fell due during one long wait all arrive.
  machine::wait_until(pressed + delay + 10 / rate);
  // The loop took the repeats up to k = 5, so those for 6 to 10 are left.
  EXPECT_EQ(waiting(), 5u);
  machine::key_up("x");
  machine::wait_until(pressed + delay + 20 / rate);
  EXPECT_EQ(waiting(), 0u) << "a released key does not repeat";
}

TEST(KeyBuffer, TypematicRepeatByDefault) {
  testing_support::MachineFixture fixture;
  EXPECT_DOUBLE_EQ(machine::typematic_delay(), 0.5);
  EXPECT_DOUBLE_EQ(machine::typematic_rate(), 10.9);
  expect_repeat_timing(0.3, 0.5, 10.9);
}

TEST(KeyBuffer, TypematicRepeatAfterModeCon) {
  testing_support::MachineFixture fixture;
  // The command's rate=30 delay=1 must come out as 30 repeats a second after a quarter of a
  // second.
  ASSERT_EQ(dos_shell("mode con rate=30 delay=1"), 0);
  expect_repeat_timing(1.0, 0.25, 30.0);
}

TEST(KeyBuffer, ModeConCodesMapOntoDelayAndRate) {
  struct Case {
    int rate_code, delay_code;
    double rate, delay;
  };
  // Each step of the delay code is a quarter of a second, so 4 gives 1.0. The rate code is not
  // always the rate itself: 1 and 2 both give 2 a second, 30 and 32 both give 30.
  const Case cases[] = {
      {30, 1, 30, 0.25}, {1, 4, 2, 1.0}, {32, 2, 30, 0.5}, {10, 3, 10, 0.75}, {2, 1, 2, 0.25},
  };
  testing_support::MachineFixture fixture;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate_code << " delay " << c.delay_code);
    machine::set_typematic(c.rate_code, c.delay_code);
    EXPECT_DOUBLE_EQ(machine::typematic_rate(), c.rate);
    EXPECT_DOUBLE_EQ(machine::typematic_delay(), c.delay);
  }
  machine::reset(machine::Profile{});
  EXPECT_DOUBLE_EQ(machine::typematic_rate(), 10.9) << "a reset brings back the default";
  EXPECT_DOUBLE_EQ(machine::typematic_delay(), 0.5);
}

TEST(KeyBuffer, OnlyTheLastKeyPressedRepeats) {
  testing_support::MachineFixture fixture;
  machine::key_down("a");
  machine::wait_until(0.1);
  machine::key_down("b");
  machine::key_up("a");  // letting go of the older key does not stop the newer one
  // The repeat of "b" is due at 0.1 + 0.5 = 0.6. One of "a" would have been due at 0.5 and would
  // show between the two.
  machine::wait_until(0.6);
  EXPECT_EQ(drain(), (std::vector<std::string>{"a", "b", "b"}));
}

TEST(KeyBuffer, AHostsOwnRepeatOfTheHeldKeyIsNoNewPress) {
  testing_support::MachineFixture fixture;
  machine::key_down("a");
  machine::wait_until(0.2);
  // This second press must neither enter a key nor start the delay afresh, which would move the
  // repeat from 0.5 to 0.7.
  machine::key_down("a");
  machine::wait_until(0.5);
  EXPECT_EQ(drain(), (std::vector<std::string>{"a", "a"})) << "press at 0 and repeat at 0.5";
}

TEST(KeyBuffer, AKeyHeldForADayFillsTheBufferOnly) {
  testing_support::MachineFixture fixture;
  machine::key_down("z");
  machine::wait_until(86400.0);
  EXPECT_EQ(waiting(), 16u);
  // The count above emptied the buffer, and one repeat period further on exactly one more repeat
  // has fallen due. Those lost while it was full are not made up for.
  machine::wait_until(86400.0 + 1.0 / 10.9);
  EXPECT_EQ(waiting(), 1u) << "repeats go on arriving once there is room";
}

TEST(KeyBuffer, ResetEmptiesTheBufferAndForgetsTheHeldKey) {
  testing_support::MachineFixture fixture;
  // The key is never released, so without the reset both the press and its repeats from 0.5 on
  // would be waiting at 2.0.
  machine::key_down("a");
  machine::reset(machine::Profile{});
  machine::wait_until(2.0);
  EXPECT_EQ(waiting(), 0u);
}

TEST(KeyBuffer, AWheelNotchIsThreeArrowKeys) {
  testing_support::MachineFixture fixture;
  // Positive notches give Down (80) and negative ones Up (72). Nine notches would be 27 keys, of
  // which 16 fit.
  machine::wheel_turned(1);
  EXPECT_EQ(drain(), std::vector<std::string>(3, extended(80)));
  machine::wheel_turned(-2);
  EXPECT_EQ(drain(), std::vector<std::string>(6, extended(72)));
  machine::wheel_turned(9);
  EXPECT_EQ(waiting(), 16u) << "a fast spin fills the buffer and no more";
}

TEST(KeyBuffer, KeysTypedForTheReaderGoInOneAtATimeAsItAsksAndSkipTheIntroFirst) {
  testing_support::MachineFixture fixture;
  machine::use_terminal_keyboard(false);
  machine::type_for_reader({"3", extended(80), "\r"});
  // Nothing is typed on the text screen (the set-up menu reads its keys there).
  EXPECT_EQ(dos_read_key(), "");
  EXPECT_EQ(waiting(), 0u);
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  // Before the reader's screens are up (no mouse handling): the key that skips the holds, each
  // once the program has looked for a key and found none.
  std::vector<std::string> typed;
  // The keys given to type_for_reader stay queued meanwhile: only spaces come out here, and "3" is
  // still the first one after the mouse is entered.
  for (int i = 0; i < 4; ++i) typed.push_back(dos_read_key());
  EXPECT_EQ(typed, (std::vector<std::string>{"", " ", "", " "}));
  ASSERT_EQ(svga_mouse_enter(), 1);
  typed.clear();
  for (int i = 0; i < 8; ++i) typed.push_back(dos_read_key());
  // Each key needs an empty read before it, so three keys take six reads. The last two show that
  // the queue has run out.
  EXPECT_EQ(typed, (std::vector<std::string>{"", "3", "", extended(80), "", "\r", "", ""}));
  EXPECT_FALSE(machine::typing_for_reader());
}

TEST(KeyBuffer, SkippingTheIntroTypesItsKeyUntilTheReadersScreensAreUpAndNothingAfter) {
  testing_support::MachineFixture fixture;
  machine::use_terminal_keyboard(false);
  machine::skip_intro_for_reader();
  EXPECT_EQ(dos_read_key(), "") << "nothing on the text screen";
  EXPECT_EQ(waiting(), 0u);
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  std::vector<std::string> typed;
  for (int i = 0; i < 6; ++i) typed.push_back(dos_read_key());
  EXPECT_EQ(typed, (std::vector<std::string>{"", " ", "", " ", "", " "}));
  // There is no list of keys to run out here, so typing goes on until svga_mouse_enter ends it,
  // without a further read.
  EXPECT_TRUE(machine::typing_for_reader());
  ASSERT_EQ(svga_mouse_enter(), 1);
  EXPECT_FALSE(machine::typing_for_reader());
  typed.clear();
  for (int i = 0; i < 3; ++i) typed.push_back(dos_read_key());
  EXPECT_EQ(typed, (std::vector<std::string>{"", "", ""}));
}

TEST(KeyBuffer, APersonsKeyButtonOrWheelEndsTheKeysTypedForTheReader) {
  const std::vector<void (*)()> acts = {
      [] { machine::key_down("y"); },
      [] { machine::mouse_button(1, true); },
      [] { machine::wheel_turned(1); },
  };
  for (const auto act : acts) {
    testing_support::MachineFixture fixture;
    machine::use_terminal_keyboard(false);
    svga_detect_chipset();
    ASSERT_EQ(svga_set_mode_640x480(), 1);
    ASSERT_EQ(svga_mouse_enter(), 1);
    machine::type_for_reader({"5", "\r"});
    // The act comes before the first read, so none of the queued keys has been typed yet.
    act();
    EXPECT_FALSE(machine::typing_for_reader());
    // This takes out what the act itself put in, "y" or three arrows. The "y" stays held, but the
    // two reads below pass only 2/70 of a second, well short of its repeat delay.
    drain();
    // One empty read would prove nothing, since a typed key appears only on the read after an
    // empty one.
    EXPECT_EQ(dos_read_key(), "");
    EXPECT_EQ(dos_read_key(), "") << "nothing typed after the person acted";
  }
  testing_support::MachineFixture fixture;
  machine::type_for_reader({"5"});
  machine::mouse_moved(10, 10);
  machine::mouse_button(1, false);
  EXPECT_TRUE(machine::typing_for_reader()) << "a move or a release is no act of its own";
}

}  // namespace
