// A new pseudo-terminal for a test: the controller's end (what a person's terminal would show)
// and the terminal's own end (what a program reads and writes), both closed when it ends.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace testing_support {

struct Terminal {
  int controller = -1;
  int terminal = -1;  // -1 when no pseudo-terminal could be made

  Terminal() {
    controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) return;
    const char* name = ::ptsname(controller);
    if (name != nullptr) terminal = ::open(name, O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    if (terminal >= 0) ::close(terminal);
    if (controller >= 0) ::close(controller);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The terminal reads whole lines and echoes them, as a shell leaves it.
  bool line_mode() const {
    termios t{};
    return ::tcgetattr(terminal, &t) == 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
  }
};

}  // namespace testing_support
