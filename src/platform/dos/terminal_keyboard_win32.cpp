// The keyboard of the text screen on Windows: the console's keys, one at a time and without echo
// (the console's mode put back at the end), or plain bytes from a file or a pipe. Contract:
// terminal_keyboard.h.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos/terminal_keyboard.h"
#include "platform/machine.h"

namespace machine {
namespace {

bool in_use = false;
bool raw = false;
DWORD saved_mode = 0;
// The bytes of a key typed on the console that are still to be handed out (a letter outside
// ASCII is several bytes of UTF-8, as a terminal sends it).
std::string pending;
// A CR from a file or a pipe ends a line as LF does; the LF of a CR LF that follows is dropped.
bool after_cr = false;

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

void restore_console() {
  if (raw) SetConsoleMode(input(), saved_mode);
  raw = false;
}

// Keys one at a time, not echoed; Ctrl+C stays the console's (the run's own, os/interrupts.h).
void enter_raw_mode() {
  if (raw) return;
  const HANDLE in = input();
  if (!GetConsoleMode(in, &saved_mode)) return;
  const DWORD mode = (saved_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                     ENABLE_PROCESSED_INPUT;
  if (!SetConsoleMode(in, mode)) return;
  raw = true;
  static bool registered = false;
  if (!registered) {
    std::atexit(restore_console);
    registered = true;
  }
}

// A wait on the handle that a signal wakes (the host's wake, Host::interrupt_wake_fd, an event's
// handle on Windows): the machine then ends the run (or closes it through the break handler).
// True when the handle is ready.
bool wait_for(HANDLE handle, DWORD ms) {
  const int wake_number = interrupt_wake_fd();
  HANDLE handles[2] = {handle, reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(wake_number))};
  const DWORD count = wake_number != -1 ? 2 : 1;
  const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, ms);
  if (woke == WAIT_OBJECT_0 + 1) time_moved();
  return woke == WAIT_OBJECT_0;
}

// A pause of ms, which a signal ends at once.
void pause_for(DWORD ms) {
  const int wake_number = interrupt_wake_fd();
  if (wake_number == -1) {
    Sleep(ms);
    return;
  }
  if (WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(wake_number)), ms) ==
      WAIT_OBJECT_0)
    time_moved();
}

std::string extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// The key string of a key pressed on the console: its character, or for the cursor keys and
// F1..F4 their PC scan codes, as a terminal's escape sequences give them; another key that types
// nothing (F5, Insert) is an extended key of code 0. Empty for Shift, Ctrl and the like.
std::string console_key(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_UP: return extended(72);
    case VK_DOWN: return extended(80);
    case VK_RIGHT: return extended(77);
    case VK_LEFT: return extended(75);
    case VK_HOME: return extended(71);
    case VK_END: return extended(79);
    case VK_F1: return extended(59);
    case VK_F2: return extended(60);
    case VK_F3: return extended(61);
    case VK_F4: return extended(62);
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return {};
    default: break;
  }
  const wchar_t c = key.uChar.UnicodeChar;
  if (c == 0) return extended(0);
  if (c == L'\n') return std::string(1, '\r');
  if (c == 0x7F) return std::string(1, '\b');
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  char bytes[8];
  const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
  return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string{};
}

// The next key typed on the console, waiting for it; empty when the console has gone.
std::string read_console_key() {
  const HANDLE in = input();
  for (;;) {
    if (!wait_for(in, INFINITE)) continue;
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(in, &record, 1, &read)) return {};
    if (read != 1 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    std::string key = console_key(record.Event.KeyEvent);
    if (key.empty()) continue;
    const WORD repeats = record.Event.KeyEvent.wRepeatCount;
    std::string all;
    for (WORD i = 0; i < (repeats > 0 ? repeats : 1); ++i) all += key;
    return all;
  }
}

// The next byte of a file or a pipe, or -1 at its end. A pipe is polled, so that a signal still
// ends the wait; one that cannot be looked into (a pipe of the host system under Wine) is read,
// waiting.
int read_byte() {
  const HANDLE in = input();
  bool peek = GetFileType(in) == FILE_TYPE_PIPE;
  for (;;) {
    DWORD ready = 0;
    if (peek && !PeekNamedPipe(in, nullptr, 0, nullptr, &ready, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return -1;
      peek = false;
    } else if (peek && ready == 0) {
      pause_for(10);
      continue;
    }
    unsigned char c = 0;
    DWORD read = 0;
    if (!ReadFile(in, &c, 1, &read, nullptr) || read == 0) return -1;
    return c;
  }
}

}  // namespace

void use_terminal_keyboard(bool on) { in_use = on; }
void restore_terminal_keyboard() { restore_console(); }
bool terminal_keyboard_in_use() { return in_use; }

std::string terminal_read_key() {
  enter_raw_mode();
  if (pending.empty() && raw) {
    pending = read_console_key();
  }
  if (pending.empty() && !raw) {
    for (;;) {
      const int c = read_byte();
      if (c < 0) break;
      const bool lf_after_cr = c == '\n' && after_cr;
      after_cr = c == '\r';
      if (lf_after_cr) continue;
      pending = c == '\n'   ? std::string(1, '\r')
                : c == 0x7F ? std::string(1, '\b')
                            : std::string(1, static_cast<char>(c));
      break;
    }
  }
  if (pending.empty()) {
    restore_console();
    run_time_failure("read a key from", "standard input", "the input has ended");
  }
  // An extended key's two bytes go together.
  const std::size_t take = pending[0] == '\0' && pending.size() >= 2 ? 2 : 1;
  std::string key = pending.substr(0, take);
  pending.erase(0, take);
  return key;
}

}  // namespace machine
