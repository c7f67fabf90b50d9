// The common end of every run that has entered the graphics mode.
#pragma once

#include <string_view>

// Gives the mouse back, returns the display to text mode, releases the browser's blocks of the
// off-screen store, prints exit_message as the last line and ends the program. The exit status
// is 0, or 1 when the run came here through fail().
[[noreturn]] void shut_down();

// The error exit from the graphics mode on: exit_message := message, then the shutdown.
[[noreturn]] void fail(std::string_view message);
// The same for the errors that leave exit_message as it is, so that its line is printed.
[[noreturn]] void fail_keeping_message();
