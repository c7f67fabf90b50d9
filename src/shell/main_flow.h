// The program's one flow of control, from the memory check to the shutdown.
#pragma once

#include <string_view>

// Runs the whole program; never returns (every run ends in dos_end_program).
[[noreturn]] void main_flow();

// The exit of the text-mode steps before the graphics mode: prints the line on the text screen
// and ends the program at once.
[[noreturn]] void end_before_graphics(std::string_view line);
