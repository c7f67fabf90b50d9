// The ground every fuzz target stands on: the emulated machine on a virtual-time host, and a
// private folder laid out as a reader's folder is: the issue, files of the user's beside it, and
// the working files the reader makes.
//
// The folder is made on the first input: <temp>/quintral-fuzz-XXXXXX, where <temp> is $TMPDIR
// (or /tmp), holding
//   work/  the current folder: the issue quintra2.dat, the working files the reader makes, and
//          the user's own files beside the issue: a file named like an entry of the issue
//          (Help.txt), a picture a link may name that the archive lacks (myphoto.pcx), a
//          symbolic link to a picture of the user's (Linked.pcx), one to a file that is not there
//          (missing.pcx), a hard link to a file of the user's (notes.txt), and with every issue a
//          hard link to it (backup.dat);
//   user/  the user's folder beside it, which those links reach.
// It is removed again when the fuzzer ends normally. Paths given to a fuzzer on its command line
// must be absolute: libFuzzer reads its seeds and writes its findings after the first input
// made work/ the current folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive.h"
#include "platform/machine.h"

namespace fuzz_support {

// Starts one input: the working folder current, with the user's files as they were and nothing
// else, a fresh machine of the default profile on the virtual host, the program's tables
// allocated, standard output (the reader's text screen) silenced.
void begin_input();

// Makes these bytes the issue the reader reads, quintra2.dat (with its hard link backup.dat);
// check_nothing_else_touched() then finds it unchanged after the input.
void place_issue(const std::vector<std::uint8_t>& archive);
// The issue of these entries (stored names).
void place_issue(const std::vector<archive_tools::Entry>& entries);
// Inputs as the reader gets every file of the issue: entries of the issue, each extracted into
// its working file (its stored name) with extract_entry. A fault when one is not there after.
void extract_inputs(const std::vector<archive_tools::Entry>& entries);

// Writes a file of these bytes into the working folder, as a user writes a file the host reads
// (an input script).
void write_file(const std::string& name, const std::uint8_t* data, std::size_t size);
// The whole file of the working folder; empty when it is missing.
std::vector<std::uint8_t> read_file(const std::string& name);
// The files of the working folder that are neither the issue nor the user's, sorted: the
// working files of the run.
std::vector<std::string> working_files();
// Removes a file of the working folder, when it is there.
void remove_file(const std::string& name);
// True when the DOS name reaches the issue or a file of the user's in the working folder
// (letter case aside): a working file of that name must not be made.
bool names_a_file_not_the_runs(std::string_view dos_name);

// Makes the virtual host a reader who presses a key whenever the program waits for one (a linked
// picture waits for a key), for the rest of this input.
void press_keys_when_waited_for();

// What must hold after every input: nothing but the working folder and the user's folder in the
// private folder, no folder made in the working folder, the issue and every file of the user's
// as it was (names, bytes, inodes, link targets), nothing added to the user's folder. A fault
// otherwise, its line beginning with after ("after extracting 'x'") when given.
void check_nothing_else_touched(std::string_view after = {});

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

// The shutdown's last line as the program set it (common/state.h).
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
