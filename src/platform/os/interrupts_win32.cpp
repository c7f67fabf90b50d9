// The console's events that end a run, on Windows. Contract: interrupts.h.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>

#include "platform/os/interrupts.h"

namespace os {
namespace {

// Written by the handler, on the thread Windows starts for it.
std::atomic<int> arrived{0};
std::atomic<int> last_signal{0};
// Read by the program's flow only.
int handed_out = 0;
// Set when an event arrives (manual reset: take_interrupt resets it); made once.
HANDLE wake = nullptr;
// Set when the run that catches the events is over.
HANDLE run_over = nullptr;
std::atomic<bool> catching{false};
void (*session_clear_away)() = nullptr;
std::atomic<void (*)()> wake_up_hook{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
  int signal_number = 0;
  switch (event) {
    case CTRL_C_EVENT: signal_number = SIGINT; break;
    case CTRL_BREAK_EVENT: signal_number = SIGBREAK; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: signal_number = SIGTERM; break;
    default: return FALSE;
  }
  last_signal.store(signal_number);
  arrived.fetch_add(1);
  SetEvent(wake);
  if (const auto wake_up = wake_up_hook.load()) wake_up();
  // Windows ends the process when this returns (or some seconds after the event, whichever is
  // first): the run ends first, its working folder gone, as its quit ends it.
  if (signal_number == SIGTERM) WaitForSingleObject(run_over, INFINITE);
  return TRUE;
}

}  // namespace

InterruptSignals::InterruptSignals() {
  if (wake == nullptr) wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (run_over == nullptr) run_over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(wake);
  ResetEvent(run_over);
  handed_out = arrived.load();
  installed_ =
      wake != nullptr && run_over != nullptr && SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  catching = true;
}

InterruptSignals::~InterruptSignals() {
  catching = false;
  if (installed_) SetConsoleCtrlHandler(on_console_event, FALSE);
  if (run_over != nullptr) SetEvent(run_over);
}

bool interrupt_pending() { return arrived.load(std::memory_order_relaxed) != handed_out; }

bool take_interrupt(int& signal_number) {
  // Reset first: an event that lands after this sets it again for the next wait.
  if (wake != nullptr) ResetEvent(wake);
  const int now_arrived = arrived.load();
  if (now_arrived == handed_out) return false;
  handed_out = now_arrived;
  signal_number = last_signal.load();
  return true;
}

int interrupt_wake_fd() {
  return catching && wake != nullptr ? static_cast<int>(reinterpret_cast<std::intptr_t>(wake)) : -1;
}

void on_session_end(void (*clear_away)()) { session_clear_away = clear_away; }

void on_interrupt(void (*wake_up)()) { wake_up_hook.store(wake_up); }

// The console's handler already runs on a thread Windows starts for it: the watch hands wake_up
// to it, and wakes at once for an event that came before it began.
InterruptWatch::InterruptWatch(void (*wake_up)()) : wake_up_(wake_up) {
  on_interrupt(wake_up);
  if (interrupt_pending()) wake_up_();
}

InterruptWatch::~InterruptWatch() { on_interrupt(nullptr); }

void end_session_now() {
  if (session_clear_away != nullptr) session_clear_away();
  session_clear_away = nullptr;
}

}  // namespace os
