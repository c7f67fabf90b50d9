// The keyboard of the text screen: while the display is in text mode (the set-up menu), keys
// come from the terminal the reader was started from, one at a time and without echo, or as
// plain bytes from a pipe. Platform-internal.
#pragma once

#include <string>

namespace machine {

// Real runs read the text-mode keyboard from standard input; unit tests do not.
void use_terminal_keyboard(bool on);
bool terminal_keyboard_in_use();
// The next key from standard input, waiting for it: one character, or 0 and the scan code for
// the cursor and function keys a terminal sends as escape sequences. The end of the input is
// the run time's failure (a program waiting for a key would wait for ever).
std::string terminal_read_key();
// Puts the terminal back as it was before the first key was read (the run does this when it
// ends by a signal, where the exit handlers do not run).
void restore_terminal_keyboard();

}  // namespace machine
