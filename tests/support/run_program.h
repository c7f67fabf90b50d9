// Runs the real reader (build/quintral) as a child process, the way end-to-end tests do.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// What the reader prints on the text screen before its graphics on the default machine: the
// card, the extended memory, the mouse. (Defined here, so that a file's own constants built
// from it are made after it.)
inline const std::string startup_report =
    "VESA compatible video detected, 1024 kb SVGA memory.\n"
    "16384 kb extended memory detected.\n"
    "Microsoft Mouse detected.\n";

struct ProgramResult {
  int status = -1;      // exit status, or -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, 0 when it exited
  bool killed = false;  // it did not end in time and was killed
  std::string out;      // standard output (the text screen)
  std::string err;      // standard error
};

// Runs QUINTRAL_BINARY with the arguments in the directory, with extra environment settings
// ("NAME=value"; the variables ULTRASND and BLASTER are removed unless given here) and
// standard input from the given text.
ProgramResult run_program(const std::vector<std::string>& arguments, const std::string& directory,
                          const std::vector<std::string>& environment = {},
                          const std::string& input = {});

// How to start a child for a test that acts on it while it runs.
struct Launch {
  std::vector<std::string> arguments;
  std::string directory;
  std::vector<std::string> environment;  // as for run_program
  std::string input;                     // written to its standard input
  // Standard input stays open after the input (so that a read for a key waits) until the end.
  bool keep_input_open = false;
  // When not -1: standard input is this descriptor instead (a terminal, say).
  int input_fd = -1;
  // Run as the user and group nobody (65534); only for a test that runs as root.
  bool as_nobody = false;
  std::string binary = QUINTRAL_BINARY;
};

// The child runs from the constructor on, with the signals it would have by default (a test run
// started in the background may ignore Ctrl+C, and a child would inherit that). Its output is
// collected while a test waits. The destructor kills a child that is still running.
class RunningProgram {
 public:
  explicit RunningProgram(const Launch& launch);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Collects output until condition() holds (checked between reads), the child closes its
  // output, or the seconds have passed; whether the condition held.
  bool wait_until(const std::function<bool()>& condition, double seconds);
  // Until the standard output holds the text.
  bool wait_for_output(const std::string& text, double seconds);
  const std::string& out() const { return result_.out; }
  void send(int signal_number);
  // Collects everything until the child ends; kills it when it has not ended within the seconds
  // (0: waits as long as it takes).
  ProgramResult finish(double seconds = 0);

 private:
  bool collect(int timeout_ms);  // one round of reading and writing; false once all is closed
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string input_;
  std::size_t written_ = 0;
  bool keep_input_open_ = false;
  ProgramResult result_;
};

// An input script for one test, written beside the scratch directories (not inside one, so that
// it is not taken for a file the program left); its path.
std::string write_script(const std::string& name, const std::string& text);
// A fresh empty directory under the build folder for one test case; its path.
std::string make_scratch_directory(const std::string& name);
// Makes a folder the current one for as long as it lives, then goes back.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string previous_;
};

// The lines of a text.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace testing_support
