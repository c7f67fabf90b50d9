// The signals that end a process by default, during a run: Ctrl+C and Ctrl+\ in the terminal, a
// kill, a closed terminal (SIGINT, SIGQUIT, SIGTERM, SIGHUP), and every other that would end it
// with its private folder left behind: SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXFSZ (a
// file-size limit: the write that passes it then fails and says so), SIGXCPU, SIGPOLL, SIGPWR,
// SIGSTKFLT and the real-time signals. The handler only counts the signal and wakes a pipe; the
// machine hears it through its host (Host::take_interrupt, machine/host.h) and acts on it where
// time moves (check_interrupts, machine/run_end.h). The faults of the process itself (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) are crashes, left to the system (the next
// start removes the folder); SIGKILL and SIGSTOP cannot be caught. A closed pipe (SIGPIPE) is not
// a signal of the run at all: it is ignored, so that a write to it fails and the writer says so.
// The launcher catches them for the length of a run (hosts/launcher/run.cpp).
//
// On Windows (interrupts_win32.cpp) the console's events are the signals: Ctrl+C (SIGINT),
// Ctrl+Break (SIGBREAK), and the console window closed, a logoff and a shutdown (SIGTERM), which
// end the run as its quit does. Windows ends the process when the handler of the last three
// returns: it waits until the run is over first. The wake is an event's handle, which a wait of
// Win32 takes (a Win32 handle fits in an int).
#pragma once

#include <csignal>
#include <thread>

namespace os {

// Catches those signals and ignores SIGPIPE for as long as it lives, then puts back what was
// there before. A signal that was ignored when the run began (a reader started in the
// background by a script, under nohup) stays ignored. Signals that arrived before it are
// forgotten.
class InterruptSignals {
 public:
  InterruptSignals();
  ~InterruptSignals();
  InterruptSignals(const InterruptSignals&) = delete;
  InterruptSignals& operator=(const InterruptSignals&) = delete;

 private:
#ifdef _WIN32
  bool installed_ = false;
#else
  static constexpr int most = 64;  // room for every signal number the system has
  int count_ = 0;
  int signals_[most] = {};
  struct sigaction saved_[most] = {};
  bool installed_[most] = {};
  struct sigaction saved_pipe_ = {};
  bool pipe_ignored_ = false;
#endif
};

// True when a signal arrived that take_interrupt has not handed out yet. Cheap: one load.
bool interrupt_pending();
// Hands out the signals that arrived since the last call: false when none did; otherwise true
// with the number of the last one.
bool take_interrupt(int& signal_number);
// Becomes readable when a signal arrives, so that a wait on other input (the terminal's keys)
// wakes at once; -1 while no signals are caught. take_interrupt empties it.
int interrupt_wake_fd();

// For a wait that watches no descriptor of the run's (a window system's own event wait): calls
// wake_up on a thread of its own whenever a signal arrives while it lives (and at once when one
// arrived that take_interrupt has not handed out yet), so that wake_up can hand the news on to the
// waiting thread (an event posted to it). It takes nothing from interrupt_pending and
// take_interrupt. One at a time. The POSIX form: a pipe of its own that the handler writes too,
// which its thread polls; on Windows the console's handler, on a thread of its own already, calls
// wake_up itself (on_interrupt).
class InterruptWatch {
 public:
  explicit InterruptWatch(void (*wake_up)());
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  void watch();
  void (*wake_up_)();
  int stop_[2] = {-1, -1};
  std::thread thread_;
};
#ifdef _WIN32
// A session that ends (a logoff, a shutdown) tells a program without a console through its
// windows (WM_ENDSESSION), and ends the process as soon as they have answered: the window host
// calls end_session_now() then, which runs at once what the run set with on_session_end to clear
// itself away (its working files and folder), as its end would have.
void on_session_end(void (*clear_away)());
void end_session_now();
// What wakes a wait that the wake's handle cannot end (the window's, on its messages): called on
// the thread Windows starts for the event, once it is counted. nullptr for nothing.
void on_interrupt(void (*wake_up)());
#endif

}  // namespace os
