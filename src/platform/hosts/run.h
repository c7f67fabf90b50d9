// Where a run of the program begins: the host options are taken off the command line, the
// machine is set up with its profile and host, and the program's flow runs until it ends.
#pragma once

// Parses the host options (see the README), installs the host they choose (make_host.h), runs
// program() and returns the process exit status: the status given to dos_end_program, 2 for a
// bad host option, 3 for a failure of the run time (its line goes to standard error once the
// window is gone).
int platform_run(int argc, char** argv, void (*program)());
