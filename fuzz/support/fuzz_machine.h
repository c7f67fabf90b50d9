// The ground every fuzz target stands on: the emulated machine on a virtual-time host, and a
// private working folder that is the current one, so that the readers find their files there
// exactly as in a run of the reader.
//
// The folder is made on the first input: <temp>/quintral-fuzz-XXXXXX/work, where <temp> is
// $TMPDIR (or /tmp). It is removed again when the fuzzer ends normally. Paths given to a fuzzer
// on its command line must therefore be absolute, or be read before the first input runs, as
// libFuzzer does with its corpus folders and the inputs it is asked to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace fuzz_support {

// Starts one input: the working folder current and emptied, a fresh machine of the default
// profile on the virtual host, the program's tables allocated, standard output (the reader's
// text screen) silenced.
void begin_input();

// Writes a file of these bytes into the working folder.
void write_file(const std::string& name, const std::uint8_t* data, std::size_t size);
void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes);
// The whole file of the working folder; empty when it is missing.
std::vector<std::uint8_t> read_file(const std::string& name);
// The names in the working folder, sorted.
std::vector<std::string> working_files();
// Removes a file of the working folder, when it is there.
void remove_file(const std::string& name);

// What must hold after every input: nothing but the working folder in the private folder, and
// no folder inside the working folder. A fault otherwise.
void check_nothing_outside();

// A property of the reader that does not hold: prints it and aborts, so that libFuzzer keeps
// the input.
[[noreturn]] void fault(const std::string& what);
inline void expect(bool holds, const std::string& what) {
  if (!holds) fault(what);
}

// A message the reader shows a person: one line of text without control bytes, not empty. A
// fault otherwise.
void check_clear_message(const std::string& message, std::string_view where);

// How a step of the reader ended.
enum class Ending { returned, program_end, run_time_failure };
struct Outcome {
  Ending ending = Ending::returned;
  int status = 0;       // program_end: the exit status
  std::string message;  // program_end: the shutdown's last line; run_time_failure: what()
};

// The shutdown's last line as the program set it (shell/state.h).
const std::string& program_exit_message();

// Runs a step of the reader and takes the two ways a run may end on bad input: the program's
// own end (dos_end_program, the shutdown) and a failure of the run time, whose message must be
// clear. Anything else that escapes (another exception, a crash, a sanitizer's report) is a
// fault that libFuzzer reports.
template <typename Step>
Outcome run_reader(Step step) {
  Outcome o;
  try {
    step();
  } catch (const machine::ProgramEnd& end) {
    o.ending = Ending::program_end;
    o.status = end.status;
    o.message = program_exit_message();
  } catch (const machine::RunTimeFailure& failure) {
    o.ending = Ending::run_time_failure;
    o.message = failure.what();
    check_clear_message(o.message, "the run time's failure");
  }
  return o;
}

}  // namespace fuzz_support
