// The emulated PC beneath the operation headers: its profile, its display, its clock and the
// host that gives it a window (or none). Only the platform's own files include this header;
// the program sees svga.h, dos.h and vga_ports.h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "formats/printable.h"

namespace machine {

// --- Profile: the PC the program believes it runs on ------------------------------------------

struct Profile {
  int chipset = 16;        // what svga_detect_chipset answers; 0 = no SuperVGA
  int vram_kb = 1024;      // video memory
  int xms_kb = 16384;      // largest free extended-memory block; 0 = no driver
  int xms_handles = 32;    // free extended-memory handles
  long farmem = 520000;    // free far memory seen by the memory check
  int mouse = 1;           // 1 = a mouse driver answers
  int mode640 = 1;         // 0 makes the 640x480 switch fail
  int mode320 = 1;         // 0 makes the 320x200 switch fail
  // Fault injection for tests: the n-th call of that kind fails (0 = never).
  int xms_fail_alloc = 0;
  int xms_fail_copy = 0;   // svga_xms_put, svga_xms_get and the block and screen saves'
                           // copies in and out, counted together
  int xms_fail_free = 0;
};

// Applies "k=v,k=v" (keys as in the README: chipset, vram, xms, xms-handles, farmem, mouse,
// mode640, mode320, xms-fail-alloc, xms-fail-copy, xms-fail-free). Throws std::invalid_argument
// naming the bad item.
void apply_profile_settings(Profile& profile, std::string_view settings);

// --- Display ----------------------------------------------------------------------------------

enum class VideoMode { text, vga640x480, vga320x200 };

struct Display {
  VideoMode mode = VideoMode::text;
  int width = 0;   // pixels of the current graphics mode, 0 in text mode
  int height = 0;
  // The framebuffer of the current mode, width x height bytes row by row (stride = width).
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 480);
  // The DAC's colour table: 6-bit components, red, green, blue per colour.
  std::array<std::uint8_t, 768> colours{};
  bool blanked = false;
  // Set by every change of pixels, colours or blanking; cleared when the host has shown it.
  bool changed = true;
};

// The display itself, reached through display() (in place: every drawing operation asks).
inline Display current_display;
inline Display& display() { return current_display; }
// 6-bit DAC component to the 8 bits of a modern display: the DAC has six bits, so the top two
// are repeated into the bottom.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}
// Switches the display to a mode: clears the framebuffer, loads the VGA's default colours for
// the 256-colour modes, tells the host. The kit's own state (clip window, mouse) is reset by the
// kit's mode operations, not here.
void set_video_mode(VideoMode mode);

// --- Time ---------------------------------------------------------------------------------------

// Seconds since the run began: real time in the window host, virtual time in the headless one.
double now();
// Vertical retrace: 60 Hz in 640x480, 70 Hz in 320x200 and text mode.
double retrace_period();
// The time at which the n-th retrace from now ends (n >= 1).
double retrace_end(int n);
// Lets time pass until t: input is delivered, the display is shown at each retrace.
void wait_until(double t);
// A poll found nothing new: the host sleeps until the next input event or until something the
// program waits on can change without one (next_change); the headless host moves its clock to
// the next scripted event or the next retrace. An unnamed poll counts as one whose answer may
// change at every retrace.
enum class Poll { unnamed, keyboard, mouse_status, left_releases, right_releases, clock, music };
void idle();
void idle(Poll poll);
// The earliest time at which an answer of the polls the program made lately can change without
// new input: at once when a key, mouse news or a new row of the music is already waiting, the
// next typematic repeat, the clock's next tick, the music's next row (the next retrace when the
// host is not woken by the mix), the next retrace for an unnamed poll; also
// the next retrace while a changed picture waits to be shown; now when the poll before this
// idle gave news. Infinity when only input can change anything. A kind of poll not made in the
// last few polls no longer counts, so that a loop that stopped polling the clock long ago does
// not wake the host at each tick.
double next_change();
// True while polls of that kind count for next_change (one was made in the last few polls).
bool polled_lately(Poll poll);
// The period with which the kinds of the program's last sixteen idles repeat (1 for a loop that
// polls one thing, 2 for one that polls the keyboard and the mouse in turn; at most 4), 0 when
// they do not repeat or fewer were made. While nothing can change, a loop that polls finds the
// same at every pass; the headless host skips whole passes of it.
int idle_loop_period();
// A poll handed the program news (a key, a moved mouse, a release): the program acts on it,
// and may poll something else first (the mouse after the key), so the next idle does not sleep.
void poll_gave_news(Poll poll);
// Each device's part of next_change, for the polls of that device (defined beside them).
double keyboard_next_change(double t);               // key_buffer.cpp
double mouse_status_next_change(double t);           // mouse.cpp
double mouse_releases_next_change(int button, double t);  // mouse.cpp: button 1 or 2
double clock_next_change(double t);                  // dos_services.cpp
double music_next_change(double t);                  // snd_engine.cpp
// Delivers pending input without letting time pass.
void pump();
// Called by the hosts whenever time has moved: acts on a signal that arrived, runs the
// typematic repeat, shows the display when a retrace has passed since it was last shown, and
// runs the break handler when a close was asked for.
void time_moved();

// --- Audio ----------------------------------------------------------------------------------------

// The output of the sound device in use: 16-bit signed samples, interleaved when stereo.
struct AudioFormat {
  int rate = 44100;
  int channels = 2;  // 1 mono, 2 stereo
  int bits = 16;     // 8 or 16: an 8-bit device's samples keep only their top 8 bits
};
// Mixes the next frames of music into samples (frames * channels values), silence when nothing
// plays. Safe to call from a host's audio thread: the engine's state is behind one lock.
void render_audio(std::int16_t* samples, int frames);
// The sound engine calls music_due before it looks at where the music is (its row, its order,
// its next change), so that a host that mixes music nobody hears only when it must has mixed
// what is due; and music_dropped when the music playing is dropped (stopped, started again,
// replaced, unloaded), whose mixing nobody can then tell. From the program's flow, outside the
// engine's lock.
void music_due();
void music_dropped();
// True once after a mix in which the music went on to another row. A host that mixes on an audio
// thread of its own and wakes its idle with this (set_music_row_signals(true)) spares a program
// that polls the row a wake at every retrace.
bool take_music_row_moved();
void set_music_row_signals(bool on);

// --- Hosts ----------------------------------------------------------------------------------------

class Host {
 public:
  virtual ~Host() = default;
  virtual double now() = 0;
  virtual void wait_until(double t) = 0;
  virtual void idle() = 0;
  virtual void pump() = 0;
  // The display changed mode (the window host opens, resizes or hides its window).
  virtual void mode_changed(const Display& display) = 0;
  // Shows the framebuffer through the colour table (black while blanked).
  virtual void show(const Display& display) = 0;
  // Seconds since midnight at now() == 0.
  virtual double time_of_day_at_start() = 0;
  // The sound engine starts its output in this format: from then on the host pulls frames
  // with render_audio, from its audio thread (window) or in step with virtual time
  // (headless), until stop_audio. A host without audio does nothing.
  virtual void start_audio(const AudioFormat& format) { (void)format; }
  virtual void stop_audio() {}
  // A host that mixes music nobody hears only when it must (the headless host without a WAV
  // file): mix_due_audio mixes what is due by now, as it would have been mixed while time moved;
  // drop_due_audio forgets what is due, never to be mixed, once the music it was for is dropped.
  virtual void mix_due_audio() {}
  virtual void drop_due_audio() {}
};

// The host in use; a test host is installed by tests. The machine does not own it.
Host& host();
void set_host(Host* host);

// A person closed the window: the break handler runs at the next point where time moves.
void request_close();
bool close_requested();
// True once the break handler ran because of a close (the window, the script, a signal).
bool ended_by_close();

// Thrown where time moves, or where a wait on the terminal wakes, when a signal that ends a process
// arrived (Ctrl+C, Ctrl+\, SIGTERM, SIGHUP, SIGUSR1 and the others of hosts/interrupts.h) and there
// is no break handler to end through (the text screen, or a second signal during the shutdown);
// caught where the run began, which ends the process by that signal.
struct Interrupted {
  int signal;
};
// Acts on a signal that arrived (hosts/interrupts.h): with a break handler set it asks for a
// close, as closing the window does; otherwise it throws Interrupted. Does nothing when none
// arrived. time_moved() calls it.
void check_interrupts();

// --- The end of a run -----------------------------------------------------------------------------

// Thrown by dos_end_program; caught where the run began.
struct ProgramEnd {
  int status;
};
// Thrown by the run time for a failure no Part handles; caught where the run began, which prints
// "quintral: <what>" on standard error after the window is gone.
struct RunTimeFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void run_time_failure(std::string_view operation, std::string_view file,
                                   std::string_view reason);
// The text with every byte outside printable ASCII shown as \xNN, so that a message quoting
// outside input stays one line and moves no cursor (formats/printable.h).
using safe_text::printable;

// Why the last failed call of a kit failed ("cannot draw the picture X: ..."), for a run that the
// program ends with a non-zero status and no message of its own (an empty last line): the run's
// end prints it on standard error. Empty when nothing failed since the reset.
void note_failed_call(std::string why);
const std::string& failed_call_note();
// True when the program's last line on the text screen was empty, or it printed none.
bool last_text_line_empty();
void note_text_line(std::string_view line);  // dos_services.cpp, for every line it prints

// A failure that does not end the run (a screenshot that cannot be written, the music file that
// cannot be finished): its line goes to standard error at once as "quintral: <what>", and the
// run's exit status is 3 where it would have been 0.
void report_failure(const std::string& what);
bool failures_reported();

// --- Reset ----------------------------------------------------------------------------------------

// Puts every device back into its power-on state for this profile, with the given command line
// words. Called once per run, and by tests between cases.
void reset(const Profile& profile, std::vector<std::string> command_words = {});
const Profile& profile();
const std::vector<std::string>& command_words();

// Each device's own power-on reset, called by reset() in this order.
void reset_kit();          // svga_kit.cpp: detection answers, clip window, text font
void reset_xms();          // xms_store.cpp
void reset_mouse();        // mouse.cpp: driver, handling, software pointer
void reset_dac();          // vga_dac.cpp: index register and component counter
void reset_keyboard();     // key_buffer.cpp: buffer, held keys, typematic setting
void reset_files();        // dos_files.cpp: open files (closes them)
void reset_dos();          // dos_services.cpp: memory
void reset_sound();        // snd_engine.cpp: driver, module, output

// --- Trace ------------------------------------------------------------------------------------

// When a trace file is open, every operation of the platform writes one line:
// "<virtual ms> <name> <arguments...>", each handed to the file system as it is made, so that
// a run that crashes leaves its trace up to the crash. The file is made as every output is
// (os/output_file.h, Publish::at_once): a link at its path is replaced, never followed, and a
// device or a descriptor (/dev/stderr) is written in place. open_trace throws RunTimeFailure when the
// file cannot be made; a line that cannot be written (a full disk) closes the trace and throws
// RunTimeFailure naming the file, which ends the run.
void open_trace(const std::string& path);
void close_trace();
// Whether a trace file is open: asked by every operation of the platform, so it is a plain flag
// read in place, set by open_trace and cleared by close_trace.
inline bool trace_open = false;
inline bool tracing() { return trace_open; }
void write_trace_line(std::string line);

// One argument of a trace line as the line shows it: a number (an integer, or a real with three
// decimals), or a text in double quotes, its control bytes, quotes, backslashes and bytes from
// 0x7F up written as \xNN.
struct TraceArgument {
  enum class Kind { integer, real, text };
  template <typename T>
    requires(std::is_integral_v<T> || (std::is_enum_v<T> && std::is_convertible_v<T, long long>))
  TraceArgument(T value) : kind(Kind::integer), integer(static_cast<long long>(value)) {}
  template <typename T>
    requires std::is_floating_point_v<T>
  TraceArgument(T value) : kind(Kind::real), real(static_cast<double>(value)) {}
  TraceArgument(std::string_view value) : kind(Kind::text), text(value) {}
  TraceArgument(const std::string& value) : kind(Kind::text), text(value) {}
  TraceArgument(const char* value) : kind(Kind::text), text(value) {}
  Kind kind;
  long long integer = 0;
  double real = 0;
  std::string_view text;
};
// Writes the line "<virtual ms> <name> <arguments...>" (the time with three decimals).
void write_trace(const char* name, std::initializer_list<TraceArgument> arguments);

// The line of an operation, kept out of the operation's own code: while no trace is open, the
// operation pays for one test of the flag.
template <typename... Args>
[[gnu::cold, gnu::noinline]] void write_trace_of(const char* name, const Args&... args) {
  write_trace(name, {TraceArgument(args)...});
}
template <typename... Args>
void trace(const char* name, const Args&... args) {
  if (tracing()) [[unlikely]] write_trace_of(name, args...);
}

// --- Drawing watch ---------------------------------------------------------------------------

// A host that follows what the kit draws (the web host: where the article's text stands) sets a
// watch: the kit tells it of every scroll of a rectangle and every block or sprite put, as it
// traces them, before it draws. Null: none (the default).
class DrawingWatch {
 public:
  virtual ~DrawingWatch() = default;
  virtual void scrolled(int x1, int y1, int x2, int y2, int rows, bool up) = 0;
  virtual void block_put(int x, int y) = 0;
  virtual void sprite_put(int x, int y) = 0;
};
inline DrawingWatch* current_drawing_watch = nullptr;
inline void watch_drawing(DrawingWatch* watch) { current_drawing_watch = watch; }
inline DrawingWatch* drawing_watch() { return current_drawing_watch; }

// --- Input from the hosts ---------------------------------------------------------------------

// A key went down or up. The key is named by its key string (one character, or 0 and the scan
// code); the keyboard makes the typematic repeat itself while a key is held.
void key_down(std::string_view key);
void key_up(std::string_view key);
// The key string of a key name of the input scripts ("y", "+", "Esc", "Enter", "F1", "PgDn"...);
// empty for an unknown name.
std::string key_string_for_name(std::string_view name);
// Runs the typematic repeat up to the present time (key_buffer.cpp).
void keyboard_time_moved(double t);
// The mouse wheel turned by notches (toward the person positive, away negative): each notch is
// three Down (Up) keys in the buffer, as a reader scrolls with the arrow keys.
void wheel_turned(int notches);
// Types these key strings for the reader, as a person would, to bring it to a place named from
// outside (hosts/deep_link.h): one each time the program has looked for a key and found none;
// while the reader's screens are not up yet (no mouse handling), the key that skips the intro
// instead; nothing on the text screen. A person's key, button press or wheel ends it.
void type_for_reader(std::vector<std::string> key_strings);
// Types only the key that skips the intro, as type_for_reader does, until the reader's screens
// are up (a visitor's "Skip the intro"); the reader is then left where the intro leaves it.
void skip_intro_for_reader();
bool typing_for_reader();

// The mouse moved to (x, y), in pixels of the current mode, the window's scaling taken out;
// the mouse clamps it to its movement range.
void mouse_moved(int x, int y);
// Button 1 (left) or 2 (right) went down or up at the current place.
void mouse_button(int button, bool down);

}  // namespace machine
