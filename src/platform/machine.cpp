// The emulated PC: profile, display, clock and host, the break handler and the trace.
#include "platform/machine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/dos.h"
#include "platform/os/interrupts.h"
#include "platform/os/output_file.h"

namespace machine {
namespace {

Profile current_profile;
std::vector<std::string> current_command_words;
Host* current_host = nullptr;

// Retraces are counted from the last mode switch: retrace k ends at epoch + k * period.
double retrace_epoch = 0.0;
long long last_shown_retrace = -1;

// The polls the program made lately: the number of polls so far at the last poll of each kind.
constexpr std::size_t poll_kinds = 7;
constexpr long long recent_polls = 8;
constexpr double never = std::numeric_limits<double>::infinity();
static_assert(static_cast<std::size_t>(Poll::music) + 1 == poll_kinds);
long long poll_count = 0;
std::array<long long, poll_kinds> last_poll_of{};
// The kinds of the program's last idles, newest at (idles_made - 1) % idle_history.
constexpr std::size_t idle_history = 16;
constexpr int longest_idle_loop = 4;
std::array<Poll, idle_history> recent_idles{};
long long idles_made = 0;
// A poll gave news since the last idle; the idle in progress came right after news.
bool news_given = false;
bool acting_on_news = false;

bool close_pending = false;
bool handler_ran_for_close = false;
void (*break_handler)() = nullptr;

// The trace file; closed while none is open (trace_open, read in place by every operation, says
// whether one is).
os::OutputFile trace_file;

std::string failed_call;
bool text_line_empty = true;
std::string last_text_line_said;
bool failure_reported = false;

long long retrace_index(double t) {
  // The small bias keeps a time that lies exactly on a retrace (as one computed from the epoch
  // does) from being taken for the moment just before it.
  return static_cast<long long>(std::floor((t - retrace_epoch) / retrace_period() + 1e-9));
}

// The colours a VGA BIOS loads with a 256-colour mode: the 16 text colours, a 16-step grey
// ramp, then 9 groups of 24 hues (three brightnesses, each at three saturations), and 8 black.
std::array<std::uint8_t, 768> vga_default_colours() {
  std::array<std::uint8_t, 768> c{};
  static constexpr std::uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static constexpr std::uint8_t greys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                             28, 32, 36, 40, 45, 50, 56, 63};
  // Component levels (low, three middles, high) of each brightness and saturation.
  static constexpr std::uint8_t levels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue wheel from blue over magenta, red, yellow, green and cyan back to blue, as indices
  // into a level row.
  static constexpr std::uint8_t wheel[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) c[3 * i + k] = ega[i][k];
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) c[3 * (16 + i) + k] = greys[i];
  for (int g = 0; g < 9; ++g)
    for (int h = 0; h < 24; ++h)
      for (int k = 0; k < 3; ++k) c[3 * (32 + 24 * g + h) + k] = levels[g][wheel[h][k]];
  return c;
}

}  // namespace

// --- Profile ------------------------------------------------------------------------------------

void apply_profile_settings(Profile& profile, std::string_view settings) {
  struct Key {
    const char* name;
    long min;
    long max;
    void (*set)(Profile&, long);
  };
  static const Key keys[] = {
      {"chipset", 0, 255, [](Profile& p, long v) { p.chipset = static_cast<int>(v); }},
      {"vram", 0, 32767, [](Profile& p, long v) { p.vram_kb = static_cast<int>(v); }},
      {"xms", 0, 32767, [](Profile& p, long v) { p.xms_kb = static_cast<int>(v); }},
      {"xms-handles", 0, 255, [](Profile& p, long v) { p.xms_handles = static_cast<int>(v); }},
      {"farmem", 0, 2147483647L, [](Profile& p, long v) { p.farmem = v; }},
      {"mouse", 0, 1, [](Profile& p, long v) { p.mouse = static_cast<int>(v); }},
      {"mode640", 0, 1, [](Profile& p, long v) { p.mode640 = static_cast<int>(v); }},
      {"mode320", 0, 1, [](Profile& p, long v) { p.mode320 = static_cast<int>(v); }},
      {"xms-fail-alloc", 0, 1000000,
       [](Profile& p, long v) { p.xms_fail_alloc = static_cast<int>(v); }},
      {"xms-fail-copy", 0, 1000000,
       [](Profile& p, long v) { p.xms_fail_copy = static_cast<int>(v); }},
      {"xms-fail-free", 0, 1000000,
       [](Profile& p, long v) { p.xms_fail_free = static_cast<int>(v); }},
  };
  while (!settings.empty()) {
    const auto comma = settings.find(',');
    const std::string_view item = settings.substr(0, comma);
    settings = comma == std::string_view::npos ? std::string_view{} : settings.substr(comma + 1);
    if (item.empty()) continue;
    const auto equals = item.find('=');
    if (equals == std::string_view::npos)
      throw std::invalid_argument("machine setting '" + std::string(item) + "' has no '='");
    const std::string_view name = item.substr(0, equals);
    const std::string value(item.substr(equals + 1));
    const Key* key = nullptr;
    for (const Key& k : keys)
      if (name == k.name) key = &k;
    if (key == nullptr)
      throw std::invalid_argument("unknown machine setting '" + std::string(name) + "'");
    std::size_t used = 0;
    long number = 0;
    try {
      number = std::stol(value, &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != value.size() || number < key->min || number > key->max)
      throw std::invalid_argument("machine setting '" + std::string(item) + "' needs a number in " +
                                  std::to_string(key->min) + ".." + std::to_string(key->max));
    key->set(profile, number);
  }
}

// --- Display ------------------------------------------------------------------------------------

void set_video_mode(VideoMode mode) {
  Display& d = current_display;
  d.mode = mode;
  switch (mode) {
    case VideoMode::text:
      d.width = 0;
      d.height = 0;
      break;
    case VideoMode::vga640x480:
      d.width = 640;
      d.height = 480;
      break;
    case VideoMode::vga320x200:
      d.width = 320;
      d.height = 200;
      break;
  }
  std::fill(d.pixels.begin(), d.pixels.end(), std::uint8_t{0});
  if (mode != VideoMode::text) d.colours = vga_default_colours();
  d.blanked = false;
  d.changed = true;
  retrace_epoch = now();
  last_shown_retrace = retrace_index(retrace_epoch);
  if (current_host != nullptr) current_host->mode_changed(d);
}

// --- Time ---------------------------------------------------------------------------------------

double now() { return current_host != nullptr ? current_host->now() : 0.0; }

double retrace_period() {
  return current_display.mode == VideoMode::vga640x480 ? 1.0 / 60.0 : 1.0 / 70.0;
}

double retrace_end(int n) {
  return retrace_epoch + static_cast<double>(retrace_index(now()) + n) * retrace_period();
}

void wait_until(double t) {
  if (current_host != nullptr) current_host->wait_until(t);
}
void idle() { idle(Poll::unnamed); }

void idle(Poll poll) {
  recent_idles[static_cast<std::size_t>(idles_made++) % idle_history] = poll;
  last_poll_of[static_cast<std::size_t>(poll)] = ++poll_count;
  acting_on_news = news_given;
  news_given = false;
  if (current_host != nullptr) current_host->idle();
}

void poll_gave_news(Poll poll) {
  last_poll_of[static_cast<std::size_t>(poll)] = ++poll_count;
  news_given = true;
}

bool polled_lately(Poll poll) {
  const long long last = last_poll_of[static_cast<std::size_t>(poll)];
  return last != 0 && poll_count - last <= recent_polls;
}

int idle_loop_period() {
  if (idles_made < static_cast<long long>(idle_history)) return 0;
  auto kind = [](long long i) { return recent_idles[static_cast<std::size_t>(i) % idle_history]; };
  for (int period = 1; period <= longest_idle_loop; ++period) {
    bool repeats = true;
    for (long long i = idles_made - static_cast<long long>(idle_history) + period;
         i < idles_made && repeats; ++i)
      repeats = kind(i) == kind(i - period);
    if (repeats) return period;
  }
  return 0;
}

double next_change() {
  const double t = now();
  if (acting_on_news) return t;
  double at = current_display.changed ? retrace_end(1) : never;
  for (std::size_t k = 0; k < poll_kinds; ++k) {
    if (!polled_lately(static_cast<Poll>(k))) continue;
    double change = never;
    switch (static_cast<Poll>(k)) {
      case Poll::unnamed: change = retrace_end(1); break;
      case Poll::music: change = music_next_change(t); break;
      case Poll::keyboard: change = keyboard_next_change(t); break;
      case Poll::mouse_status: change = mouse_status_next_change(t); break;
      case Poll::left_releases: change = mouse_releases_next_change(1, t); break;
      case Poll::right_releases: change = mouse_releases_next_change(2, t); break;
      case Poll::clock: change = clock_next_change(t); break;
    }
    at = std::min(at, change);
  }
  return at;
}
void pump() {
  if (current_host != nullptr) current_host->pump();
}

void music_due() {
  if (current_host != nullptr) current_host->mix_due_audio();
}
void music_dropped() {
  if (current_host != nullptr) current_host->drop_due_audio();
}

void time_moved() {
  if (current_host != nullptr && current_host->interrupt_pending()) check_interrupts();
  const double t = now();
  keyboard_time_moved(t);
  const long long k = retrace_index(t);
  if (k != last_shown_retrace) {
    last_shown_retrace = k;
    if (current_display.changed && current_host != nullptr) {
      current_display.changed = false;
      current_host->show(current_display);
    }
  }
  if (close_pending && break_handler != nullptr) {
    // The handler is the program's own end (it never returns); it is taken away first so that
    // the waits it makes cannot start it again.
    void (*handler)() = break_handler;
    break_handler = nullptr;
    handler_ran_for_close = true;
    handler();
  }
}

// --- Hosts --------------------------------------------------------------------------------------

Host& host() {
  if (current_host == nullptr) throw std::logic_error("no host installed");
  return *current_host;
}
void set_host(Host* h) { current_host = h; }

bool Host::interrupt_pending() { return os::interrupt_pending(); }
bool Host::take_interrupt(int& signal_number) { return os::take_interrupt(signal_number); }
int Host::interrupt_wake_fd() { return os::interrupt_wake_fd(); }

bool music_heard() { return current_host == nullptr || current_host->music_heard(); }
int interrupt_wake_fd() { return current_host != nullptr ? current_host->interrupt_wake_fd() : -1; }

void request_close() { close_pending = true; }
bool close_requested() { return close_pending; }
bool ended_by_close() { return handler_ran_for_close; }

void check_interrupts() {
  int signal_number = 0;
  if (current_host == nullptr || !current_host->take_interrupt(signal_number)) return;
  // With a handler set the signal is a close: the handler runs where time moves next. Once it
  // runs it is no longer set, so a second signal ends the run at once.
  if (break_handler != nullptr) {
    request_close();
    return;
  }
  throw Interrupted{signal_number};
}

// --- The end of a run ---------------------------------------------------------------------------

void run_time_failure(std::string_view operation, std::string_view file, std::string_view reason) {
  throw RunTimeFailure("cannot " + std::string(operation) + " " + std::string(file) + ": " +
                       std::string(reason));
}

void note_failed_call(std::string why) { failed_call = std::move(why); }
const std::string& failed_call_note() { return failed_call; }
bool last_text_line_empty() { return text_line_empty; }
void note_text_line(std::string_view line) {
  text_line_empty = line.empty();
  last_text_line_said = line;
}
const std::string& last_text_line() { return last_text_line_said; }

void report_failure(const std::string& what) {
  failure_reported = true;
  std::fflush(stdout);
  std::fprintf(stderr, "quintral: %s\n", printable(what).c_str());
  std::fflush(stderr);
}
bool failures_reported() { return failure_reported; }

// --- Reset --------------------------------------------------------------------------------------

void reset(const Profile& p, std::vector<std::string> command_words) {
  current_profile = p;
  current_command_words = std::move(command_words);
  current_display = Display{};
  retrace_epoch = now();
  last_shown_retrace = retrace_index(retrace_epoch);
  close_pending = false;
  handler_ran_for_close = false;
  break_handler = nullptr;
  poll_count = 0;
  last_poll_of = {};
  recent_idles = {};
  idles_made = 0;
  news_given = acting_on_news = false;
  failed_call.clear();
  text_line_empty = true;
  last_text_line_said.clear();
  failure_reported = false;
  reset_kit();
  reset_xms();
  reset_mouse();
  reset_dac();
  reset_keyboard();
  reset_files();
  reset_dos();
  reset_sound();
}

const Profile& profile() { return current_profile; }
const std::vector<std::string>& command_words() { return current_command_words; }

// --- Trace --------------------------------------------------------------------------------------

// The trace is put in place as soon as it is made and grows there, so that a run that crashes or
// is killed leaves every line up to its end (os::Publish::at_once).
void open_trace(const std::string& path) {
  close_trace();
  std::string error;
  if (!trace_file.open(path, os::Publish::at_once, error))
    run_time_failure("write the trace file", path, error);
  trace_open = true;
}

void close_trace() {
  if (!trace_file.is_open()) return;
  trace_open = false;
  std::string ignored;
  trace_file.commit(ignored);
}

void write_trace(const char* name, std::initializer_list<TraceArgument> arguments) {
  std::string line;
  char number[64];
  std::snprintf(number, sizeof number, "%.3f", now() * 1000.0);
  line += number;
  line += ' ';
  line += name;
  for (const TraceArgument& a : arguments) {
    switch (a.kind) {
      case TraceArgument::Kind::integer:
        std::snprintf(number, sizeof number, " %lld", a.integer);
        line += number;
        break;
      case TraceArgument::Kind::real:
        std::snprintf(number, sizeof number, " %.3f", a.real);
        line += number;
        break;
      case TraceArgument::Kind::text:
        line += " \"";
        for (const char c : a.text) {
          const auto byte = static_cast<unsigned char>(c);
          if (byte < 0x20 || c == '"' || c == '\\' || byte >= 0x7F) {
            std::snprintf(number, sizeof number, "\\x%02X", byte);
            line += number;
          } else {
            line += c;
          }
        }
        line += '"';
        break;
    }
  }
  write_trace_line(std::move(line));
}

// One write a line: nothing waits in the process for a later flush.
void write_trace_line(std::string line) {
  if (!trace_file.is_open()) return;
  line += '\n';
  std::string error;
  if (!trace_file.write(line.data(), line.size(), error)) {
    const std::string path = trace_file.path();
    trace_file.abandon();
    trace_open = false;
    run_time_failure("write the trace file", path, error);
  }
}

}  // namespace machine

void dos_set_break_handler(void (*handler)()) {
  machine::trace("dos_set_break_handler", handler != nullptr ? 1 : 0);
  machine::break_handler = handler;
}
