#include "platform/os/interrupts.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace os {
namespace {

// Those with a number of their own on every system; the real-time ones are counted at run time.
constexpr int caught_signals[] = {
    SIGINT,    SIGQUIT,   SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXFSZ, SIGXCPU,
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
// The watch's pipe (InterruptWatch): made by the first watch, kept for the life of the process, so
// that the handler never writes to a descriptor that was closed meanwhile; -1 until then.
int watch_pipe[2] = {-1, -1};
std::atomic<int> watch_write{-1};

void on_signal(int signal_number) {
  const int saved_errno = errno;
  last_signal.store(signal_number);
  arrived.fetch_add(1);
  const char byte = 1;
  // A full pipe already wakes its reader: nothing is lost when this write fails.
  [[maybe_unused]] const ssize_t ignored = ::write(wake[1], &byte, 1);
  if (const int watch = watch_write.load(); watch >= 0) {
    [[maybe_unused]] const ssize_t also_ignored = ::write(watch, &byte, 1);
  }
  errno = saved_errno;
}

void drain(int fd) {
  if (fd < 0) return;
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

void drain_wake_pipe() { drain(wake[0]); }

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

InterruptWatch::InterruptWatch(void (*wake_up)()) : wake_up_(wake_up) {
  if (watch_pipe[0] < 0 && ::pipe2(watch_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    watch_pipe[0] = watch_pipe[1] = -1;
  if (watch_pipe[0] < 0 || ::pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  drain(watch_pipe[0]);
  watch_write.store(watch_pipe[1]);
  thread_ = std::thread([this] { watch(); });
}

InterruptWatch::~InterruptWatch() {
  watch_write.store(-1);
  if (thread_.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(stop_[1], &byte, 1);
    thread_.join();
  }
  for (const int fd : stop_)
    if (fd >= 0) ::close(fd);
}

void InterruptWatch::watch() {
  // A signal that came before the watch began is news too.
  if (interrupt_pending()) wake_up_();
  for (;;) {
    pollfd fds[2] = {{watch_pipe[0], POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      drain(watch_pipe[0]);
      wake_up_();
    }
  }
}

}  // namespace os
