/*
 * Turns each trace line into a call record, then replays the calls to find which files opened for
 * output were left. The check relies on the parser's splitting at blanks: it goes by call name,
 * argument count and argument position.
 */
#include "support/trace.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace testing_support {

std::vector<TraceCall> read_trace(const std::string& path) {
  std::vector<TraceCall> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    TraceCall call;
    const auto blank = line.find(' ');
    // A line that does not begin with a number, an empty one included, makes stod throw.
    call.ms = std::stod(line.substr(0, blank));
    call.text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::istringstream words(call.text);
    words >> call.name;
    for (std::string word; words >> word;) call.args.push_back(word);
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<std::string> working_files_not_deleted(const std::vector<TraceCall>& calls) {
  // A name as traced, "NAME" in quotes, in upper case.
  auto name_of = [](std::string quoted) {
    if (quoted.size() >= 2) quoted = quoted.substr(1, quoted.size() - 2);
    std::transform(quoted.begin(), quoted.end(), quoted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return quoted;
  };
  constexpr const char* output_mode = "2";
  std::set<std::string> left;
  // Order matters: open, delete, open again leaves the name in the set, while opening it twice
  // adds it once.
  for (const TraceCall& call : calls) {
    if (call.name == "dos_open" && call.args.size() == 3 && call.args[2] == output_mode)
      left.insert(name_of(call.args[1]));
    if (call.name == "dos_delete" && call.args.size() == 1) left.erase(name_of(call.args[0]));
  }
  return {left.begin(), left.end()};
}

}  // namespace testing_support
