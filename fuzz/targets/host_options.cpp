// The host options: the input is a command line, its words separated by zero bytes (which no
// real word can hold). The options are only read, as the reader reads them before anything
// else: a bad command line gives one clear line. Running the run it describes is left out: its
// files (--trace, --audio-out, --shots) are where the person who typed it asked for them.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "platform/hosts/launcher/run.h"

using namespace fuzz_support;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"quintral"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const std::string problem = host_options_problem(static_cast<int>(words.size()), argv.data());
  if (!problem.empty()) check_clear_message(problem, "the host options' error");
  return 0;
}
