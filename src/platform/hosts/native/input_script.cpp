// The headless input script reader.
#include "platform/hosts/native/input_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/ascii_case.h"
#include "platform/machine.h"
#include "platform/os/files.h"
#include "platform/os/path_text.h"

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

// A script being read: its events so far, its running time and the line at hand.
struct Reading {
  explicit Reading(const std::string& name) : file_name(name) {}

  const std::string& file_name;
  InputScript script;
  std::int64_t now_ms = 0;
  int line_number = 0;
  std::string command;     // the line's command in lower case, as its messages name it
  std::string_view needs;  // what the command's arguments must be (Command::needs)

  [[noreturn]] void fail(const std::string& what) const {
    throw ScriptError(printable(file_name + ":" + std::to_string(line_number) + ": " + what));
  }
  // The arguments are not what the command needs.
  [[noreturn]] void fail_arguments() const { fail("'" + command + "' " + std::string(needs)); }
  ScriptEvent event(ScriptAction action) const {
    ScriptEvent e;
    e.time_ms = now_ms;
    e.action = action;
    e.line = line_number;
    return e;
  }
  void add(const ScriptEvent& e) { script.events.push_back(e); }
  void add_move(std::string_view xw, std::string_view yw) {
    std::int64_t x = 0, y = 0;
    if (!parse_number(xw, -32768, 32767, x) || !parse_number(yw, -32768, 32767, y))
      fail("'" + command + "' needs whole numbers for X and Y, not '" + std::string(xw) + " " +
           std::string(yw) + "'");
    ScriptEvent e = event(ScriptAction::move);
    e.x = static_cast<int>(x);
    e.y = static_cast<int>(y);
    add(e);
  }
  void add_button(ScriptAction action, int button) {
    ScriptEvent e = event(action);
    e.button = button;
    add(e);
  }
  void add_key(std::string_view name, bool down, bool up) {
    const std::string key = key_string_for_name(name);
    if (key.empty()) fail("unknown key name '" + std::string(name) + "'");
    ScriptEvent e = event(ScriptAction::key_down);
    e.text = key;
    if (down) add(e);
    e.action = ScriptAction::key_up;
    if (up) add(e);
  }
};

using Arguments = const std::vector<std::string_view>&;

void wait(Reading& r, Arguments a) {
  std::int64_t ms = 0;
  if (!parse_number(a[0], 0, longest_wait_ms, ms)) r.fail_arguments();
  if (r.now_ms + ms > longest_script_ms)
    r.fail("the script's waits come to " + std::to_string(r.now_ms + ms) +
           " ms, more than a day (" + std::to_string(longest_script_ms) + " ms) of virtual time");
  r.now_ms += ms;
}
void key(Reading& r, Arguments a) { r.add_key(a[0], true, true); }
void key_down(Reading& r, Arguments a) { r.add_key(a[0], true, false); }
void key_up(Reading& r, Arguments a) { r.add_key(a[0], false, true); }
void move(Reading& r, Arguments a) { r.add_move(a[0], a[1]); }
void press_or_release(Reading& r, Arguments a, ScriptAction action) {
  const int button = parse_button(a[0]);
  if (button == 0) r.fail_arguments();
  r.add_button(action, button);
}
void press(Reading& r, Arguments a) { press_or_release(r, a, ScriptAction::press); }
void release(Reading& r, Arguments a) { press_or_release(r, a, ScriptAction::release); }
void click(Reading& r, Arguments a) {
  const int button = a.size() != 2 ? parse_button(a[0]) : 0;
  if (button == 0) r.fail_arguments();
  if (a.size() == 3) r.add_move(a[1], a[2]);
  r.add_button(ScriptAction::press, button);
  r.add_button(ScriptAction::release, button);
}
void wheel(Reading& r, Arguments a) {
  const std::string way = lower(a[0]);
  std::int64_t notches = 1;
  if ((way != "up" && way != "down") || (a.size() == 2 && !parse_number(a[1], 1, 100, notches)))
    r.fail_arguments();
  ScriptEvent e = r.event(ScriptAction::wheel);
  e.notches = static_cast<int>(way == "down" ? notches : -notches);
  r.add(e);
}
void shot(Reading& r, Arguments a) {
  ScriptEvent e = r.event(ScriptAction::shot);
  e.text = std::string(a[0]);
  r.add(e);
}
void close(Reading& r, Arguments) { r.add(r.event(ScriptAction::close)); }

// The commands: a command's name (in any letter case), how many words may follow it, what its
// messages say it needs when they do not fit, and what it does with them. A command whose name
// is literal takes its first word as it stands, so that "key #" presses '#'; elsewhere a word
// beginning with '#' starts a comment.
struct Command {
  std::string_view name;
  std::size_t fewest, most;
  std::string_view needs;
  void (*act)(Reading&, Arguments);
  bool literal = false;
};
static_assert(longest_wait_ms == 86400000, "the wait's message names the longest wait");
constexpr Command commands[] = {
    {"wait", 1, 1, "needs one whole number of milliseconds, 0..86400000", wait},
    {"key", 1, 1, "needs one key name", key, true},
    {"keydown", 1, 1, "needs one key name", key_down, true},
    {"keyup", 1, 1, "needs one key name", key_up, true},
    {"move", 2, 2, "needs X and Y", move},
    {"press", 1, 1, "needs left or right", press},
    {"release", 1, 1, "needs left or right", release},
    {"click", 1, 3, "needs left or right, then X and Y if it moves", click},
    {"wheel", 1, 2, "needs up or down, then how many notches (1..100) if more than one", wheel},
    {"shot", 1, 1, "needs one file name", shot},
    {"close", 0, 0, "takes nothing after it", close},
};

const Command* find_command(std::string_view lower_name) {
  for (const Command& c : commands)
    if (c.name == lower_name) return &c;
  return nullptr;
}

// The next line of text, taken off it, without its line end.
std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Acts on one line of the script: a command and its words up to a comment.
void read_line(Reading& r, std::string_view line) {
  std::vector<std::string_view> words = split_words(line);
  if (words.empty() || words[0][0] == '#') return;
  r.command = lower(words[0]);
  const Command* command = find_command(r.command);
  for (std::size_t i = command != nullptr && command->literal ? 2 : 1; i < words.size(); ++i)
    if (words[i][0] == '#') {
      words.resize(i);
      break;
    }
  if (command == nullptr) r.fail("unknown command '" + std::string(words[0]) + "'");
  r.needs = command->needs;
  words.erase(words.begin());
  if (words.size() < command->fewest || words.size() > command->most) r.fail_arguments();
  command->act(r, words);
}

}  // namespace

InputScript parse_input_script(std::string_view text, const std::string& file_name) {
  Reading reading(file_name);
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    ++reading.line_number;
    read_line(reading, line);
  }
  reading.script.end_ms = reading.now_ms;
  return std::move(reading.script);
}

std::string shot_path(const std::string& shots_dir, const std::string& name) {
  std::filesystem::path path = os::path_of(name);
  if (path.is_relative()) path = os::path_of(shots_dir) / path;
  return os::text_of(path);
}

InputScript read_input_script(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(os::path_of(path), error))
    throw ScriptError(printable("cannot read the script " + path + ": it is a directory"));
  // Through stdio: a file stream would bring the iostreams into the web page's download.
  std::FILE* in = os::open_stream(path, "rb");
  if (!in)
    throw ScriptError(printable("cannot read the script " + path + ": " + std::strerror(errno)));
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
  const bool bad = std::ferror(in) != 0;
  std::fclose(in);
  if (bad) throw ScriptError(printable("cannot read the script " + path));
  return parse_input_script(text, path);
}

}  // namespace machine
