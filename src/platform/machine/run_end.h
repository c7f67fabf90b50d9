// The end of a run: how the program's end, a failure of the run time, a close and a signal leave
// the program's flow for the place where the run began (hosts/launcher/run.h), and what the run's
// end then says. Only the platform's own files include it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/printable.h"

namespace machine {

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

// A person closed the window: the break handler runs at the next point where time moves.
void request_close();
bool close_requested();
// True once the break handler ran because of a close (the window, the script, a signal).
bool ended_by_close();

// Thrown where time moves, or where a wait on the terminal wakes, when a signal that ends a process
// arrived (Ctrl+C, Ctrl+\, SIGTERM, SIGHUP, SIGUSR1 and the others of os/interrupts.h) and there
// is no break handler to end through (the text screen, or a second signal during the shutdown);
// caught where the run began, which ends the process by that signal.
struct Interrupted {
  int signal;
};
// Acts on a signal that the host heard (Host::take_interrupt): with a break handler set it asks
// for a close, as closing the window does; otherwise it throws Interrupted. Does nothing when none
// arrived. time_moved() calls it.
void check_interrupts();

// Why the last failed call of a kit failed ("cannot draw the picture X: ..."), for a run that the
// program ends with a non-zero status and no message of its own (an empty last line): the run's
// end prints it on standard error. Empty when nothing failed since the reset.
void note_failed_call(std::string why);
const std::string& failed_call_note();
// True when the program's last line on the text screen was empty, or it printed none.
bool last_text_line_empty();
// That line, as the program printed it (empty when it printed none).
const std::string& last_text_line();
void note_text_line(std::string_view line);  // by the DOS services, for every line they print

// A failure that does not end the run (a screenshot that cannot be written, the music file that
// cannot be finished): its line goes to standard error at once as "quintral: <what>", and the
// run's exit status is 3 where it would have been 0.
void report_failure(const std::string& what);
bool failures_reported();

}  // namespace machine
