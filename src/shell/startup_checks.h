// The start-up hardware checks, on the text screen before any sound or graphics work.
#pragma once

// Prints the report lines (video card and memory, extended memory, mouse), reserves the
// intro's 320 KB extended-memory block in intro_xms_handle, and ends the program with a line
// when the machine lacks a known SuperVGA, 512 KB of video memory or extended memory.
void startup_checks();
