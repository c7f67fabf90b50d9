#include "support/trace.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::vector<TraceCall> read_trace(const std::string& path) {
  std::vector<TraceCall> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    TraceCall call;
    const auto blank = line.find(' ');
    call.ms = std::stod(line.substr(0, blank));
    call.text = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::istringstream words(call.text);
    words >> call.name;
    for (std::string word; words >> word;) call.args.push_back(word);
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace testing_support
