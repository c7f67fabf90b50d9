// Headless input scripts: every command at its running time, comments, and a message naming
// file and line for each kind of bad line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/hosts/native/input_script.h"
#include "support/run_program.h"

namespace {

using machine::parse_input_script;
using machine::ScriptAction;

// One script runs through all the commands, and only the waits move its time: 100, then 100 + 50 =
// 150, then 150 + 600 = 750. Everything between two waits therefore shares one time, and the order
// of the events alone tells what comes first.
TEST(InputScript, EachCommandActsAtTheRunningScriptTime) {
  // The text also mixes upper and lower case, ends one line in CR LF and leaves the last line
  // without a line end. A # after the key name starts a comment, while the one in "key #" is
  // itself the key.
  const auto script = parse_input_script(
      "# a tour\n"
      "\n"
      "wait 100\n"
      "key y   # answers the question\n"
      "KEY Esc\r\n"
      "wait 50\n"
      "keydown Down\n"
      "wait 600\n"
      "keyup Down\n"
      "move 10 -3\n"
      "press left\n"
      "release RIGHT\n"
      "click right\n"
      "click left 639 479\n"
      "key #\n"
      "wheel down\n"
      "wheel UP 3\n"
      "shot pictures/one.png\n"
      "close\n"
      "wait 2500",
      "tour.txt");
  struct Expected {
    std::int64_t time_ms;
    ScriptAction action;
    std::string text;
    int x, y, button, notches, line;
  };
  // One line can give several events: a key is a down and an up at the same time, a click a press
  // and a release, and a click with a position a move before both. Left is button 1 and right 2;
  // wheel notches are positive downwards, so "wheel UP 3" gives -3. The Down key's text starts
  // with a zero byte, so its length is given: without the 2 the string would end up empty.
  const Expected expected[] = {
      {100, ScriptAction::key_down, "y", 0, 0, 0, 0, 4},
      {100, ScriptAction::key_up, "y", 0, 0, 0, 0, 4},
      {100, ScriptAction::key_down, "\x1b", 0, 0, 0, 0, 5},
      {100, ScriptAction::key_up, "\x1b", 0, 0, 0, 0, 5},
      {150, ScriptAction::key_down, std::string("\0P", 2), 0, 0, 0, 0, 7},
      {750, ScriptAction::key_up, std::string("\0P", 2), 0, 0, 0, 0, 9},
      {750, ScriptAction::move, "", 10, -3, 0, 0, 10},
      {750, ScriptAction::press, "", 0, 0, 1, 0, 11},
      {750, ScriptAction::release, "", 0, 0, 2, 0, 12},
      {750, ScriptAction::press, "", 0, 0, 2, 0, 13},
      {750, ScriptAction::release, "", 0, 0, 2, 0, 13},
      {750, ScriptAction::move, "", 639, 479, 0, 0, 14},
      {750, ScriptAction::press, "", 0, 0, 1, 0, 14},
      {750, ScriptAction::release, "", 0, 0, 1, 0, 14},
      {750, ScriptAction::key_down, "#", 0, 0, 0, 0, 15},
      {750, ScriptAction::key_up, "#", 0, 0, 0, 0, 15},
      {750, ScriptAction::wheel, "", 0, 0, 0, 1, 16},
      {750, ScriptAction::wheel, "", 0, 0, 0, -3, 17},
      {750, ScriptAction::shot, "pictures/one.png", 0, 0, 0, 0, 18},
      {750, ScriptAction::close, "", 0, 0, 0, 0, 19},
  };
  // This must stop the test on a mismatch, since the loop runs over the script's events and would
  // read past the end of the expected ones if there were more.
  ASSERT_EQ(script.events.size(), std::size(expected));
  for (std::size_t i = 0; i < script.events.size(); ++i) {
    const auto& e = script.events[i];
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(e.time_ms, expected[i].time_ms);
    EXPECT_EQ(e.action, expected[i].action);
    EXPECT_EQ(e.text, expected[i].text);
    EXPECT_EQ(e.x, expected[i].x);
    EXPECT_EQ(e.y, expected[i].y);
    EXPECT_EQ(e.button, expected[i].button);
    EXPECT_EQ(e.notches, expected[i].notches);
    EXPECT_EQ(e.line, expected[i].line);
  }
  // The last wait counts: the script ends 2.5 s after the close.
  EXPECT_EQ(script.end_ms, 3250);
}

TEST(InputScript, AnEmptyScriptEndsAtOnce) {
  const auto script = parse_input_script("", "empty.txt");
  EXPECT_TRUE(script.events.empty());
  EXPECT_EQ(script.end_ms, 0);
}

TEST(InputScript, ABadLineIsNamedByFileAndLine) {
  struct Case {
    const char* line;
    const char* message;
  };
  // A number can be whole and still be refused for its range, as 40000 is for a position and 101
  // for the notches. A carriage return inside a line does not end it: it stays part of the word
  // and is quoted as \x0D.
  const Case cases[] = {
      {"jump", "unknown command 'jump'"},
      {"wait", "'wait' needs one whole number of milliseconds"},
      {"wait -5", "'wait' needs one whole number of milliseconds"},
      {"wait 1.5", "'wait' needs one whole number of milliseconds"},
      {"wait 100 200", "'wait' needs one whole number of milliseconds"},
      {"wait 99999999999999999999", "'wait' needs one whole number of milliseconds"},
      // The whole script lasts a day at most: with the 10 ms before, this wait goes past it.
      {"wait 86399991",
       "the script's waits come to 86400001 ms, more than a day (86400000 ms) of virtual time"},
      {"key \x9b", "unknown key name '\\x9B'"},
      {"key", "'key' needs one key name"},
      {"key Escape", "unknown key name 'Escape'"},
      {"keydown a b", "'keydown' needs one key name"},
      {"move 10", "'move' needs X and Y"},
      {"move ten 20", "'move' needs whole numbers for X and Y"},
      {"move 10 40000", "'move' needs whole numbers for X and Y"},
      {"press middle", "'press' needs left or right"},
      {"release", "'release' needs left or right"},
      {"click left 10", "'click' needs left or right, then X and Y if it moves"},
      {"click left 10 x", "'click' needs whole numbers for X and Y"},
      {"wheel", "'wheel' needs up or down, then how many notches (1..100) if more than one"},
      {"wheel left", "'wheel' needs up or down"},
      {"wheel down 0", "'wheel' needs up or down"},
      {"wheel down 101", "'wheel' needs up or down"},
      {"wheel up 2 3", "'wheel' needs up or down"},
      {"shot", "'shot' needs one file name"},
      {"close now", "'close' takes nothing after it"},
      // Control bytes quoted from the line are shown, so that the message stays one line.
      {"key a\x1b[2J", "unknown key name 'a\\x1B[2J'"},
      {"jump\rnow", "unknown command 'jump\\x0Dnow'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      // Reaching the next statement means that nothing was thrown; the failure is recorded without
      // leaving the loop, so the remaining cases still run.
      parse_input_script(std::string("wait 10\n# fine so far\n") + c.line + "\nclose\n", "s.txt");
      ADD_FAILURE() << "accepted";
    } catch (const machine::ScriptError& error) {
      const std::string what = error.what();
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // message begins with the expected text. What follows it is left open, and a short
      // expectation also accepts a longer message that starts the same way.
      EXPECT_EQ(what.rfind(std::string("s.txt:3: ") + c.message, 0), 0u) << what;
    }
  }
}

TEST(InputScript, AScriptLastsADayAtMost) {
  EXPECT_EQ(parse_input_script("wait 86400000\n", "s.txt").end_ms, 86400000);
  EXPECT_EQ(parse_input_script("wait 43200000\nkey a\nwait 43200000\n", "s.txt").end_ms, 86400000);
  try {
    parse_input_script("wait 43200000\nkey a\nwait 43200000\nwait 1\n", "s.txt");
    ADD_FAILURE() << "accepted";
  } catch (const machine::ScriptError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("s.txt:4: the script's waits come to 86400001 ms", 0),
              0u)
        << error.what();
  }
}

TEST(InputScript, AFileIsReadWholeOrNamedWhenItCannotBe) {
  const std::string dir = testing_support::make_scratch_directory("input-script-file");
  // The temporary stream is closed at the end of this statement, so the whole text is in the file
  // before it is read.
  std::ofstream(dir + "/tour.txt") << "wait 20\nkey Enter";
  const auto script = machine::read_input_script(dir + "/tour.txt");
  EXPECT_EQ(script.events.size(), 2u);
  EXPECT_EQ(script.end_ms, 20);
  // A directory exists but cannot be read as a script, so it must give the same error as a missing
  // file.
  for (const std::string& path : {dir + "/missing.txt", dir}) {
    try {
      machine::read_input_script(path);
      ADD_FAILURE() << path << " accepted";
    } catch (const machine::ScriptError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("cannot read the script " + path, 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
