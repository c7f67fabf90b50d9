// Runs the real reader (build/quintral) as a child process, the way end-to-end tests do.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int status = -1;       // exit status, or -1 when it did not exit normally
  std::string out;       // standard output (the text screen)
  std::string err;       // standard error
};

// Runs QUINTRAL_BINARY with the arguments in the directory, with extra environment settings
// ("NAME=value"; the variables ULTRASND and BLASTER are removed unless given here) and
// standard input from the given text.
ProgramResult run_program(const std::vector<std::string>& arguments, const std::string& directory,
                          const std::vector<std::string>& environment = {},
                          const std::string& input = {});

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
