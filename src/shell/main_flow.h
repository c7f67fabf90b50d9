// The program's one flow of control, from the memory check to the shutdown.
#pragma once

// Runs the whole program; never returns (every run ends in dos_end_program).
[[noreturn]] void main_flow();
