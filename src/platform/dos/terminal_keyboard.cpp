#include "platform/dos/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/machine.h"

namespace machine {
namespace {

bool in_use = false;
bool raw = false;
termios saved{};

void restore_terminal() {
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  raw = false;
}

// Raw mode on a terminal: keys arrive one at a time and are not echoed. Put back at exit, and by
// the run when it ends after Ctrl+C, Ctrl+\, SIGTERM or SIGHUP (those are the run's own, see
// os/interrupts.h).
void enter_raw_mode() {
  if (raw || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios t = saved;
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
  raw = true;
  static bool registered = false;
  if (!registered) {
    std::atexit(restore_terminal);
    registered = true;
  }
}

// The next byte of standard input, or -1 at its end. While it waits, a signal wakes it (the
// host's wake, Host::interrupt_wake_fd): the machine then ends the run (or closes it through the
// break handler) with the terminal put back.
int read_byte() {
  unsigned char c = 0;
  for (;;) {
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {interrupt_wake_fd(), POLLIN, 0}};
    if (poll(p, p[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return -1;
    // The run puts the terminal back however it ends.
    if (p[1].fd >= 0 && p[1].revents != 0) time_moved();
    if (p[0].revents == 0) continue;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n == 0) return -1;
    if (errno != EINTR && errno != EAGAIN) return -1;  // a terminal that went away
  }
}

// A byte that follows within 50 ms belongs to the same escape sequence.
int read_byte_soon() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 50) <= 0) return -1;
  return read_byte();
}

std::string extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// The scan codes of the keys that terminals send as "ESC [ x" or "ESC O x" (xterm and the
// Linux console), as the PC keyboard reports them.
std::string escape_sequence() {
  const int second = read_byte_soon();
  if (second < 0) return std::string(1, '\x1B');
  if (second != '[' && second != 'O') return extended(0);  // Alt+key: not a key of the reader
  const int third = read_byte_soon();
  switch (third) {
    case 'A': return extended(72);
    case 'B': return extended(80);
    case 'C': return extended(77);
    case 'D': return extended(75);
    case 'H': return extended(71);
    case 'F': return extended(79);
    case 'P': return extended(59);
    case 'Q': return extended(60);
    case 'R': return extended(61);
    case 'S': return extended(62);
    default: break;
  }
  // "ESC [ n ~" and the like: read to the end of the sequence; an extended key in any case.
  int c = third;
  while (c >= 0 && !(c >= 0x40 && c <= 0x7E)) c = read_byte_soon();
  return extended(0);
}

}  // namespace

void use_terminal_keyboard(bool on) { in_use = on; }
void restore_terminal_keyboard() { restore_terminal(); }
bool terminal_keyboard_in_use() { return in_use; }

std::string terminal_read_key() {
  enter_raw_mode();
  const int c = read_byte();
  if (c < 0) {
    restore_terminal();
    run_time_failure("read a key from", "standard input", "the input has ended");
  }
  if (c == 0x1B && raw) return escape_sequence();
  if (c == '\n') return std::string(1, '\r');
  if (c == 0x7F) return std::string(1, '\b');
  return std::string(1, static_cast<char>(c));
}

}  // namespace machine
