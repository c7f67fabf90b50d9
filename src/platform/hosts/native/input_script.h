// Headless input scripts: one command a line, '#' starts a comment, times in milliseconds of
// virtual time, each line acting after the one before, the whole script within one day of
// virtual time (a wait that goes past it is a bad line). The whole script is read before the run
// begins, so a bad line stops the run before anything happens.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

enum class ScriptAction { key_down, key_up, move, press, release, wheel, shot, close };

// One input event at a moment of the script. "key NAME" gives a key_down and a key_up at the
// same moment, "click" a move (when it names a place), a press and a release.
struct ScriptEvent {
  std::int64_t time_ms = 0;
  ScriptAction action = ScriptAction::close;
  std::string text;  // key_down/key_up: the key string; shot: the file name as written
  int x = 0, y = 0;  // move: screen pixel
  int button = 0;    // press/release: 1 left, 2 right
  int notches = 0;   // wheel: notches turned, toward the person (down) positive
  int line = 0;      // the script line it came from
};

struct InputScript {
  std::vector<ScriptEvent> events;  // in the order of delivery, times never decreasing
  std::int64_t end_ms = 0;          // the running script time after its last line
};

// A bad script: what() is "<file>:<line>: <what is wrong>", or "cannot read the script ...";
// one printable line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where a shot goes: the file name as the script writes it, in shots_dir unless it is absolute.
std::string shot_path(const std::string& shots_dir, const std::string& name);

// Parses a whole script; file_name only names it in messages. Throws ScriptError at the first
// bad line.
InputScript parse_input_script(std::string_view text, const std::string& file_name);
// Reads and parses the script file. Throws ScriptError when it cannot be read or is bad.
InputScript read_input_script(const std::string& path);

}  // namespace machine
