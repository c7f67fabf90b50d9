// The process among the system's: the words it was started with, its own program file, the
// folders the system keeps for it and the console its lines go to.
//
// The reader for Windows is a program of the window subsystem: started from the Start menu or
// Explorer it opens no console window, and Windows gives it none. Started from a console (cmd,
// PowerShell) it takes its parent's for the standard streams it was given nothing for (a
// redirection to a file or a pipe stays as it is), its output read as UTF-8; the text-mode set-up,
// which needs a keyboard on a text screen, gets a console of its own when there is none to take.
// On POSIX the terminal, if any, is there already and these do nothing.
//
// POSIX lives in process_posix.cpp, Win32 in process_win32.cpp.
#pragma once

#include <string>
#include <vector>

namespace os {

// The command line's words, UTF-8: argv itself on POSIX; on Windows the wide command line's (the
// C run time's argv is in the ANSI code page, which may not hold every letter of a name).
std::vector<std::string> command_line(int argc, char** argv);

// The program file the process runs (/proc/self/exe; on Windows its module's file); empty when
// the system cannot tell.
std::string running_executable();

// The user's folder for programs' own data on this machine: %LOCALAPPDATA% on Windows; empty on
// POSIX, whose places are XDG's.
std::string local_app_data();

// The standard streams that have nowhere to go are given the console of the process that started
// this one, when it has one. Once, before anything is written.
void use_parent_console();
// The same with a console of the process's own when there is no parent's to take (the set-up's
// text screen from the Start menu); its window closes with the process.
void use_own_console();

}  // namespace os
