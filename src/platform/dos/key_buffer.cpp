// The keyboard: the BIOS's 16-key type-ahead buffer, the typematic repeat of the held key and
// dos_read_key, which takes one key without waiting.
//
// The repeat is made here from the held key, not taken from the host, so that it follows the
// MODE CON setting and is the same in real and in virtual time: a key pressed at time p enters
// the buffer at once, and again at each time p + delay + k / rate (k = 0, 1, 2, ...) while it is
// held. Only the last key pressed repeats, as on the PC keyboard.
#include "platform/dos/key_buffer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/terminal_keyboard.h"
#include "platform/graphics/kit_state.h"
#include "platform/machine.h"

namespace machine {
namespace {

// The BIOS buffer holds 16 keys; a key typed while it is full is lost (the PC beeps).
constexpr std::size_t buffer_capacity = 16;
// The keyboard's power-on setting: half a second, then about 10.9 repeats a second.
constexpr double default_delay = 0.5;
constexpr double default_rate = 10.9;
// A repeat due exactly now must not be taken for one just after now.
constexpr double time_slack = 1e-9;

std::deque<std::string> buffer;
long long empty_reads = 0;
double delay_seconds = default_delay;
double repeats_per_second = default_rate;

// The key held down, with the setting it repeats by and the repeats made so far.
struct HeldKey {
  bool down = false;
  std::string key;
  double pressed_at = 0.0;
  double delay = default_delay;
  double rate = default_rate;
  long long repeats_made = 0;
};
HeldKey held;

// Keys typed for the reader (type_for_reader): the next one goes in when the program looks for a
// key and finds none.
// Only the intro's skip key, until the reader's screens are up, when until_screens is set.
struct TypedKeys {
  std::vector<std::string> keys;
  std::size_t next = 0;
  bool until_screens = false;
  bool active() const { return next < keys.size() || (until_screens && !mouse_handling_active()); }
};
TypedKeys typed;

// The key that skips the intro's holds while the reader's screens are not up yet (the mouse
// handling is entered after the intro): the reader's own screens do nothing with it.
constexpr const char* intro_skip_key = " ";

// Puts a key string at the end of the buffer; false when it is full and the key is lost.
bool enter_key(const std::string& key) {
  if (buffer.size() >= buffer_capacity) return false;
  buffer.push_back(key);
  return true;
}

// The number of repeats of the held key due at time t (those at or before t).
long long repeats_due(double t) {
  const double since_first = t - (held.pressed_at + held.delay);
  if (since_first < -time_slack) return 0;
  return static_cast<long long>(std::floor(since_first * held.rate + time_slack)) + 1;
}

std::string extended_key(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

}  // namespace

// --- Setting ------------------------------------------------------------------------------

void set_typematic(int rate_code_1_to_32, int delay_1_to_4) {
  delay_seconds = 0.25 * std::clamp(delay_1_to_4, 1, 4);
  repeats_per_second = std::clamp(rate_code_1_to_32, 2, 30);
}

double typematic_delay() { return delay_seconds; }
double typematic_rate() { return repeats_per_second; }

// --- Input from the hosts -----------------------------------------------------------------

void key_down(std::string_view key) {
  if (key.empty()) return;
  stop_typing_for_reader();
  const double t = now();
  keyboard_time_moved(t);
  // A host's own repeat of the key already held is not a new press.
  if (held.down && held.key == key) return;
  held = HeldKey{true, std::string(key), t, delay_seconds, repeats_per_second, 0};
  enter_key(held.key);
}

void key_up(std::string_view key) {
  if (!held.down || held.key != key) return;
  keyboard_time_moved(now());
  held = HeldKey{};
}

void keyboard_time_moved(double t) {
  if (!held.down) return;
  const long long due = repeats_due(t);
  if (due <= held.repeats_made) return;
  // Repeats beyond the buffer's room are lost all at once, so a key held for hours costs no
  // more than one held for a second.
  const long long room = static_cast<long long>(buffer_capacity - buffer.size());
  const long long entered = std::min(due - held.repeats_made, room);
  for (long long i = 0; i < entered; ++i) enter_key(held.key);
  held.repeats_made = due;
}

double keyboard_next_change(double t) {
  // A key typed for the reader goes in at the program's next look (not on the text screen).
  if (!buffer.empty() || (typed.active() && display().mode != VideoMode::text)) return t;
  if (!held.down) return std::numeric_limits<double>::infinity();
  return held.pressed_at + held.delay + static_cast<double>(held.repeats_made) / held.rate;
}

bool take_buffered_key(std::string& key) {
  if (buffer.empty()) return false;
  key = std::move(buffer.front());
  buffer.pop_front();
  return true;
}

long long empty_key_reads() { return empty_reads; }

void type_for_reader(std::vector<std::string> key_strings) {
  typed = TypedKeys{std::move(key_strings), 0};
}

void skip_intro_for_reader() { typed = TypedKeys{{}, 0, true}; }

bool typing_for_reader() { return typed.active(); }

void wheel_turned(int notches) {
  if (notches == 0) return;
  stop_typing_for_reader();
  keyboard_time_moved(now());
  const std::string key = extended_key(notches > 0 ? 80 : 72);  // Down, Up
  for (long long i = 0; i < 3LL * std::abs(static_cast<long long>(notches)); ++i)
    if (!enter_key(key)) break;
}

void stop_typing_for_reader() { typed = TypedKeys{}; }

// Key names of the input scripts to key strings. Extended keys are 0 and the scan code that
// the PC BIOS reports for them (INT 16h; F11 and F12 as the enhanced keyboard reports them).
std::string key_string_for_name(std::string_view name) {
  struct Named {
    const char* name;
    int code;  // the character, or the scan code of an extended key
    bool extended;
  };
  static constexpr Named names[] = {
      {"Esc", 27, false},      {"Enter", 13, false}, {"Space", ' ', false}, {"Tab", 9, false},
      {"Backspace", 8, false}, {"F1", 59, true},     {"F2", 60, true},      {"F3", 61, true},
      {"F4", 62, true},        {"F5", 63, true},     {"F6", 64, true},      {"F7", 65, true},
      {"F8", 66, true},        {"F9", 67, true},     {"F10", 68, true},     {"F11", 133, true},
      {"F12", 134, true},      {"Home", 71, true},   {"Up", 72, true},      {"PgUp", 73, true},
      {"Left", 75, true},      {"Right", 77, true},  {"End", 79, true},     {"Down", 80, true},
      {"PgDn", 81, true},      {"Ins", 82, true},    {"Del", 83, true},
  };
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    return c >= 0x20 && c < 0x7F ? std::string(name) : std::string{};
  }
  for (const Named& n : names) {
    if (!same_ignoring_case(name, n.name)) continue;
    return n.extended ? extended_key(n.code) : std::string(1, static_cast<char>(n.code));
  }
  return {};
}

// The program looked for a key and found none: the next key typed for it goes in, found at its
// next look; while the reader's screens are not up yet, the key that skips the intro instead.
void type_next_key_for_reader() {
  if (!typed.active() || display().mode == VideoMode::text) return;
  const std::string key = mouse_handling_active() ? typed.keys[typed.next++] : intro_skip_key;
  trace("typed_key", key);
  enter_key(key);
}

// --- Reset --------------------------------------------------------------------------------

void reset_keyboard() {
  buffer.clear();
  empty_reads = 0;
  held = HeldKey{};
  typed = TypedKeys{};
  delay_seconds = default_delay;
  repeats_per_second = default_rate;
}

}  // namespace machine

// Each call is one poll. Its sources are checked in turn (the key buffer is the only one in
// the graphics modes); when none has a key, the host idles once so that a loop that polls lets
// time pass, and the call returns empty without looking again.
std::string dos_read_key() {
  machine::trace("dos_read_key");
  // On the text screen the keyboard is the terminal's (the set-up menu reads it there).
  if (machine::terminal_keyboard_in_use() && machine::display().mode == machine::VideoMode::text)
    return machine::terminal_read_key();
  machine::keyboard_time_moved(machine::now());
  std::string key;
  if (machine::take_buffered_key(key)) {
    machine::poll_gave_news(machine::Poll::keyboard);
    return key;
  }
  ++machine::empty_reads;
  machine::type_next_key_for_reader();
  machine::idle(machine::Poll::keyboard);
  return {};
}
