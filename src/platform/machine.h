// The emulated PC beneath the operation headers: the profile of the PC the program believes it
// runs on, its power-on reset, and what passes between it and the host above it (the host's
// input, the drawing watch). Its parts have headers of their own, which this one brings together:
// the display (machine/display.h), the Host contract (machine/host.h), time (machine/clock.h),
// the trace (machine/trace.h) and the end of a run (machine/run_end.h). Only the platform's own
// files include it; the program sees svga.h, dos.h, vga_ports.h, snd.h and cpu.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/display.h"
#include "platform/machine/host.h"
#include "platform/machine/run_end.h"
#include "platform/machine/trace.h"

namespace machine {

// --- Profile: the PC the program believes it runs on ------------------------------------------

struct Profile {
  int chipset = 16;      // what svga_detect_chipset answers; 0 = no SuperVGA
  int vram_kb = 1024;    // video memory
  int xms_kb = 16384;    // largest free extended-memory block; 0 = no driver
  int xms_handles = 32;  // free extended-memory handles
  long farmem = 520000;  // free far memory seen by the memory check
  int mouse = 1;         // 1 = a mouse driver answers
  int mode640 = 1;       // 0 makes the 640x480 switch fail
  int mode320 = 1;       // 0 makes the 320x200 switch fail
  // Fault injection for tests: the n-th call of that kind fails (0 = never).
  int xms_fail_alloc = 0;
  int xms_fail_copy = 0;  // svga_xms_put, svga_xms_get and the block and screen saves'
                          // copies in and out, counted together
  int xms_fail_free = 0;
};

// Applies "k=v,k=v" (keys as in the README: chipset, vram, xms, xms-handles, farmem, mouse,
// mode640, mode320, xms-fail-alloc, xms-fail-copy, xms-fail-free). Throws std::invalid_argument
// naming the bad item.
void apply_profile_settings(Profile& profile, std::string_view settings);

// --- Reset ---------------------------------------------------------------------------------------

// Puts every device back into its power-on state for this profile, with the given command line
// words. Called once per run, and by tests between cases.
void reset(const Profile& profile, std::vector<std::string> command_words = {});
const Profile& profile();
const std::vector<std::string>& command_words();

// --- What each device gives the machine ----------------------------------------------------------

// Each device's own power-on reset, called by reset() in this order; each is defined beside its
// device.
void reset_kit();       // the graphics kit: detection answers, clip window, text font
void reset_xms();       // the extended-memory store
void reset_mouse();     // the mouse: driver, handling, software pointer
void reset_dac();       // the colour registers: index register and component counter
void reset_keyboard();  // the keyboard: buffer, held keys, typematic setting
void reset_files();     // the DOS files: open files (closes them)
void reset_dos();       // the DOS services: memory
void reset_sound();     // the sound engine: driver, module, output

// Each device's part of next_change (machine/clock.h), for the polls of that device.
double keyboard_next_change(double t);
double mouse_status_next_change(double t);
double mouse_releases_next_change(int button, double t);  // button 1 or 2
double clock_next_change(double t);                       // the DOS clock
double music_next_change(double t);                       // the sound engine
// The keyboard runs the typematic repeat up to the present time (time_moved calls it).
void keyboard_time_moved(double t);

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
// The mouse wheel turned by notches (toward the person positive, away negative): each notch is
// three Down (Up) keys in the buffer, as a reader scrolls with the arrow keys.
void wheel_turned(int notches);
// Types these key strings for the reader, as a person would, to bring it to a place named from
// outside (hosts/observers/deep_link.h): one each time the program has looked for a key and found
// none; while the reader's screens are not up yet (no mouse handling), the key that skips the
// intro instead; nothing on the text screen. A person's key, button press or wheel ends it.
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
