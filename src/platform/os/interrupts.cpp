#include "platform/os/interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace os {
namespace {

// Those with a number of their own on every system; the real-time ones are counted at run time.
constexpr int caught_signals[] = {
    SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Written by the handler, on whichever thread the signal lands; lock-free, so safe there.
std::atomic<int> arrived{0};
std::atomic<int> last_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Read by the program's flow only.
int handed_out = 0;
// The wake pipe: made once, both ends non-blocking, kept for the life of the process.
int wake[2] = {-1, -1};
bool catching = false;

void on_signal(int signal_number) {
  const int saved_errno = errno;
  last_signal.store(signal_number);
  arrived.fetch_add(1);
  const char byte = 1;
  // A full pipe already wakes its reader: nothing is lost when this write fails.
  [[maybe_unused]] const ssize_t ignored = ::write(wake[1], &byte, 1);
  errno = saved_errno;
}

void drain_wake_pipe() {
  if (wake[0] < 0) return;
  char bytes[64];
  while (::read(wake[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

InterruptSignals::InterruptSignals() {
  if (wake[0] < 0 && ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  drain_wake_pipe();
  handed_out = arrived.load();
  for (const int signal_number : caught_signals) signals_[count_++] = signal_number;
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX && count_ < most; ++signal_number)
    signals_[count_++] = signal_number;
#endif
  for (int i = 0; i < count_; ++i) {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted writes and reads carry on; the waits that must end at once watch the pipe.
    action.sa_flags = SA_RESTART;
    if (::sigaction(signals_[i], nullptr, &saved_[i]) != 0) continue;
    if (saved_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = ::sigaction(signals_[i], &action, nullptr) == 0;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  pipe_ignored_ = ::sigaction(SIGPIPE, &ignore, &saved_pipe_) == 0;
  catching = true;
}

InterruptSignals::~InterruptSignals() {
  for (int i = 0; i < count_; ++i)
    if (installed_[i]) ::sigaction(signals_[i], &saved_[i], nullptr);
  if (pipe_ignored_) ::sigaction(SIGPIPE, &saved_pipe_, nullptr);
  catching = false;
}

bool interrupt_pending() { return arrived.load(std::memory_order_relaxed) != handed_out; }

bool take_interrupt(int& signal_number) {
  // Emptied first: a signal that lands after this leaves a byte for the next wait to see.
  drain_wake_pipe();
  const int now_arrived = arrived.load();
  if (now_arrived == handed_out) return false;
  handed_out = now_arrived;
  signal_number = last_signal.load();
  return true;
}

int interrupt_wake_fd() { return catching ? wake[0] : -1; }

}  // namespace os
