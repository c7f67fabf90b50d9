// The trace that a run writes with --trace: one line a platform call,
// "<virtual ms> <name> <arguments...>", texts in double quotes.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct TraceCall {
  double ms = 0;
  std::string text;  // the call as written: name and arguments
  std::string name;
  std::vector<std::string> args;  // split at blanks

  long number(std::size_t i) const { return std::stol(args.at(i)); }
};

// The calls of a trace file in their order; none when it cannot be read.
std::vector<TraceCall> read_trace(const std::string& path);

// The working files that the program made and did not delete, by its calls: the names it opened
// for writing, less those it deleted since, in upper case, sorted. (The run's end removes them.)
std::vector<std::string> working_files_not_deleted(const std::vector<TraceCall>& calls);

}  // namespace testing_support
