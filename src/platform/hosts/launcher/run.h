// Where a run of the program begins: the host options are taken off the command line, the
// machine is set up with its profile and host, and the program's flow runs until it ends.
#pragma once

#include <string>

// Parses the host options (see the README), finds the issue (issue_place.h) and checks it
// (issue_check.h), makes the folder to work in (private_folder.h), installs the host they choose
// (make_host.h), runs program() and returns the process exit status: the status given to
// dos_end_program, 2 for a bad host option, 3 for a damaged issue or a failure of the run time
// (its line goes to standard error once the window is gone), also one that did not end the run
// (report_failure, machine/run_end.h). A run that the program ends with a non-zero status and no
// message of its own gets a line that says what failed. However the run ends, its working files
// and its folder are gone; a run that a signal ended before the program could close through its
// break handler then ends the process by that signal, once the terminal is put back.
int platform_run(int argc, char** argv, void (*program)());

// Only reads the host options of the command line, as platform_run does before anything else:
// empty when they are good, otherwise the line platform_run reports for them. Nothing is read,
// written or run.
std::string host_options_problem(int argc, char** argv);
