// The DOS services other than files and the keyboard: far memory, the command line and the
// environment, the command interpreter (which knows one command), the clock, the text screen
// and the end of the program.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/ascii_case.h"
#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/machine.h"

namespace machine {
namespace {

// The PC's timer chip counts at 1193182 Hz and the BIOS clock ticks every 65536 counts.
constexpr double seconds_per_tick = 65536.0 / 1193182.0;

// Far memory given back to DOS since the reset.
long memory_released = 0;

// A line on the text screen. Output that cannot be written (a closed pipe, a full disk) ends the
// run with the run time's line, as any other file that cannot be written does.
void print_text_line(std::string_view line) {
  note_text_line(line);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    const int error = errno;
    std::clearerr(stdout);
    run_time_failure("write to", "standard output", std::strerror(error != 0 ? error : EIO));
  }
}

// The command split into words at blanks, in lower case, with the blanks around '=' taken out
// so that "rate = 30" is the word "rate=30".
std::vector<std::string> command_words_of(std::string_view command) {
  std::string joined;
  bool blank_before = false;
  for (const char c : command) {
    if (c == ' ' || c == '\t') {
      blank_before = true;
      continue;
    }
    if (blank_before && !joined.empty() && c != '=' && joined.back() != '=') joined += ' ';
    blank_before = false;
    joined += ascii::to_lower(c);
  }
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < joined.size()) {
    std::size_t end = joined.find(' ', start);
    if (end == std::string::npos) end = joined.size();
    if (end > start) words.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The number after "key=" in word when it lies in low..high.
bool setting_value(const std::string& word, std::string_view key, int low, int high, int& value) {
  if (word.size() <= key.size() + 1 || word.compare(0, key.size(), key) != 0 ||
      word[key.size()] != '=')
    return false;
  int number = 0;
  for (std::size_t i = key.size() + 1; i < word.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
    number = number * 10 + (word[i] - '0');
    if (number > high) return false;
  }
  if (number < low) return false;
  value = number;
  return true;
}

// "mode con rate=R delay=D" (either order of the settings): sets the typematic and answers
// true; false for anything else.
bool run_mode_con(std::string_view command) {
  const std::vector<std::string> words = command_words_of(command);
  if (words.size() != 4 || words[0] != "mode" || words[1] != "con") return false;
  int rate = 0;
  int delay = 0;
  const bool in_order =
      setting_value(words[2], "rate", 1, 32, rate) && setting_value(words[3], "delay", 1, 4, delay);
  const bool reversed = !in_order && setting_value(words[2], "delay", 1, 4, delay) &&
                        setting_value(words[3], "rate", 1, 32, rate);
  if (!in_order && !reversed) return false;
  set_typematic(rate, delay);
  return true;
}

}  // namespace

void reset_dos() { memory_released = 0; }

}  // namespace machine

// --- Memory ---------------------------------------------------------------------------------

std::int32_t dos_free_far_memory() {
  machine::trace("dos_free_far_memory");
  const long left = std::max(0L, machine::profile().farmem - machine::memory_released);
  return static_cast<std::int32_t>(std::min<long>(left, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t dos_release_memory(std::int32_t bytes) {
  machine::trace("dos_release_memory", bytes);
  if (bytes > 0) machine::memory_released += bytes;
  const long left = std::max(0L, machine::profile().farmem - machine::memory_released);
  return static_cast<std::int32_t>(std::min<long>(left, std::numeric_limits<std::int32_t>::max()));
}

// --- Command line, environment, command interpreter -----------------------------------------

std::string dos_command_line() {
  machine::trace("dos_command_line");
  std::string line;
  for (const std::string& word : machine::command_words()) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

std::string dos_environment(std::string_view name) {
  machine::trace("dos_environment", name);
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr ? std::string(value) : std::string{};
}

// Nothing is ever run on the host: the one command the program gives is carried out here, and
// every other one gets the interpreter's answer for a command it cannot find.
std::int16_t dos_shell(std::string_view command) {
  machine::trace("dos_shell", command);
  if (machine::run_mode_con(command)) return 0;
  machine::print_text_line("Bad command or file name");
  return 1;
}

// --- Clock ----------------------------------------------------------------------------------

// The time of day in whole BIOS clock ticks. The DOS clock wraps to 0 at midnight, which would
// keep a wait that spans midnight ("until the time is greater than start + D") waiting for
// ever; here the seconds go on counting past 86400 within a run, so such a wait ends.
// Each call is a poll of the clock: the time is read first, then the host idles once, so that a
// loop waiting for the clock to move lets (virtual) time pass.
float dos_time_of_day() {
  machine::trace("dos_time_of_day");
  const double seconds = machine::host().time_of_day_at_start() + machine::now();
  const double ticks = std::floor(seconds / machine::seconds_per_tick + 1e-9);
  const auto time = static_cast<float>(ticks * machine::seconds_per_tick);
  machine::idle(machine::Poll::clock);
  return time;
}

// The next tick of the clock after t, in the machine's time.
double machine::clock_next_change(double t) {
  const double start = host().time_of_day_at_start();
  const double ticks = std::floor((start + t) / seconds_per_tick + 1e-9);
  return (ticks + 1.0) * seconds_per_tick - start;
}

// --- Text screen ----------------------------------------------------------------------------

// The text screen is the terminal the reader was started from (or the file or pipe standard
// output goes to). Its clear is not sent there: what the person had on the terminal stays in
// its scrollback, and the reader's lines follow it. The web page's text panel is the reader's
// own screen and is cleared.
void dos_clear_text_screen() {
  machine::trace("dos_clear_text_screen");
#ifdef __EMSCRIPTEN__
  std::fputs("\x1b[H\x1b[2J", stdout);
  std::fflush(stdout);
#endif
}

void dos_print_line(std::string_view line) {
  machine::trace("dos_print_line", line);
  machine::print_text_line(line);
}

// --- End of the program ---------------------------------------------------------------------

void dos_end_program(int status) {
  machine::trace("dos_end_program", status);
  throw machine::ProgramEnd{status};
}
