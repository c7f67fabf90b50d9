// The headless input script reader.
#include "platform/hosts/native/input_script.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "formats/ascii_case.h"
#include "platform/machine.h"

namespace machine {
namespace {

// The longest single wait, and the longest whole script: one day of virtual time.
constexpr std::int64_t longest_wait_ms = 86400000;
constexpr std::int64_t longest_script_ms = 86400000;

std::string lower(std::string_view word) { return ascii::to_lower(word); }

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole decimal number in min..max, optionally negative; false for anything else.
bool parse_number(std::string_view word, std::int64_t min, std::int64_t max, std::int64_t& value) {
  std::size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (negative) i = 1;
  if (i >= word.size() || word.size() - i > 12) return false;
  std::int64_t v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
  }
  if (negative) v = -v;
  if (v < min || v > max) return false;
  value = v;
  return true;
}

int parse_button(std::string_view word) {
  const std::string w = lower(word);
  if (w == "left") return 1;
  if (w == "right") return 2;
  return 0;
}

}  // namespace

InputScript parse_input_script(std::string_view text, const std::string& file_name) {
  InputScript script;
  std::int64_t now_ms = 0;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    auto fail = [&](const std::string& what) {
      throw ScriptError(printable(file_name + ":" + std::to_string(line_number) + ": " + what));
    };
    std::vector<std::string_view> words = split_words(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string command = lower(words[0]);
    // The key commands take their name as it stands, so that "key #" presses '#'; elsewhere a
    // word beginning with '#' starts a comment.
    const bool literal_first = command == "key" || command == "keydown" || command == "keyup";
    for (std::size_t i = literal_first ? 2 : 1; i < words.size(); ++i)
      if (words[i][0] == '#') {
        words.resize(i);
        break;
      }
    const std::size_t arguments = words.size() - 1;

    auto event = [&](ScriptAction action) {
      ScriptEvent e;
      e.time_ms = now_ms;
      e.action = action;
      e.line = line_number;
      return e;
    };
    auto add_move = [&](std::string_view xw, std::string_view yw) {
      std::int64_t x = 0, y = 0;
      if (!parse_number(xw, -32768, 32767, x) || !parse_number(yw, -32768, 32767, y))
        fail("'" + command + "' needs whole numbers for X and Y, not '" + std::string(xw) + " " +
             std::string(yw) + "'");
      ScriptEvent e = event(ScriptAction::move);
      e.x = static_cast<int>(x);
      e.y = static_cast<int>(y);
      script.events.push_back(e);
    };
    auto add_button = [&](ScriptAction action, int button) {
      ScriptEvent e = event(action);
      e.button = button;
      script.events.push_back(e);
    };

    if (command == "wait") {
      std::int64_t ms = 0;
      if (arguments != 1 || !parse_number(words[1], 0, longest_wait_ms, ms))
        fail("'wait' needs one whole number of milliseconds, 0.." + std::to_string(longest_wait_ms));
      if (now_ms + ms > longest_script_ms)
        fail("the script's waits come to " + std::to_string(now_ms + ms) + " ms, more than a day (" +
             std::to_string(longest_script_ms) + " ms) of virtual time");
      now_ms += ms;
    } else if (literal_first) {
      if (arguments != 1) fail("'" + command + "' needs one key name");
      const std::string key = key_string_for_name(words[1]);
      if (key.empty()) fail("unknown key name '" + std::string(words[1]) + "'");
      ScriptEvent e = event(ScriptAction::key_down);
      e.text = key;
      if (command != "keyup") script.events.push_back(e);
      e.action = ScriptAction::key_up;
      if (command != "keydown") script.events.push_back(e);
    } else if (command == "move") {
      if (arguments != 2) fail("'move' needs X and Y");
      add_move(words[1], words[2]);
    } else if (command == "press" || command == "release") {
      const int button = arguments == 1 ? parse_button(words[1]) : 0;
      if (button == 0) fail("'" + command + "' needs left or right");
      add_button(command == "press" ? ScriptAction::press : ScriptAction::release, button);
    } else if (command == "click") {
      const int button = arguments == 1 || arguments == 3 ? parse_button(words[1]) : 0;
      if (button == 0) fail("'click' needs left or right, then X and Y if it moves");
      if (arguments == 3) add_move(words[2], words[3]);
      add_button(ScriptAction::press, button);
      add_button(ScriptAction::release, button);
    } else if (command == "wheel") {
      const std::string way = arguments >= 1 ? lower(words[1]) : std::string{};
      std::int64_t notches = 1;
      if (arguments < 1 || arguments > 2 || (way != "up" && way != "down") ||
          (arguments == 2 && !parse_number(words[2], 1, 100, notches)))
        fail("'wheel' needs up or down, then how many notches (1..100) if more than one");
      ScriptEvent e = event(ScriptAction::wheel);
      e.notches = static_cast<int>(way == "down" ? notches : -notches);
      script.events.push_back(e);
    } else if (command == "shot") {
      if (arguments != 1) fail("'shot' needs one file name");
      ScriptEvent e = event(ScriptAction::shot);
      e.text = std::string(words[1]);
      script.events.push_back(e);
    } else if (command == "close") {
      if (arguments != 0) fail("'close' takes nothing after it");
      script.events.push_back(event(ScriptAction::close));
    } else {
      fail("unknown command '" + std::string(words[0]) + "'");
    }
  }
  script.end_ms = now_ms;
  return script;
}

std::string shot_path(const std::string& shots_dir, const std::string& name) {
  std::filesystem::path path(name);
  if (path.is_relative()) path = std::filesystem::path(shots_dir) / path;
  return path.string();
}

InputScript read_input_script(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    throw ScriptError(printable("cannot read the script " + path + ": it is a directory"));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError(printable("cannot read the script " + path + ": " + std::strerror(errno)));
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw ScriptError(printable("cannot read the script " + path));
  return parse_input_script(text, path);
}

}  // namespace machine
