// The two ways a run ends, which every room of the program uses: before the graphics mode a line
// on the text screen and the end at once; from the graphics mode on the common shutdown.
#pragma once

#include <string_view>

// The exit of the text-mode steps before the graphics mode: prints the line on the text screen
// and ends the program at once.
[[noreturn]] void end_before_graphics(std::string_view line);

// The common end of every run that has entered the graphics mode: gives the mouse back, returns
// the display to text mode, releases the browser's blocks of the off-screen store, prints
// exit_message as the last line and ends the program. The exit status is 0, or 1 when the run
// came here through fail().
[[noreturn]] void shut_down();

// The error exit from the graphics mode on: exit_message := message, then the shutdown.
[[noreturn]] void fail(std::string_view message);
// The same for the errors that leave exit_message as it is, so that its line is printed.
[[noreturn]] void fail_keeping_message();
