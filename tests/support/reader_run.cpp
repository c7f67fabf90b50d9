#include "support/reader_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/issue_copy.h"

namespace testing_support {

namespace fs = std::filesystem;


std::string ReaderRun::last_line() const {
  const auto lines = split_lines(result.out);
  return lines.empty() ? std::string("<nothing>") : lines.back();
}

std::vector<std::string> ReaderRun::files_left() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(work)) {
    const std::string name = e.path().filename().string();
    if (name != "quintra2.dat") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

ReaderRun run_reader(const std::string& name, const ReaderSetup& setup) {
  const fs::path base = make_scratch_directory("reader-" + name);
  ReaderRun run;
  run.work = (base / "work").string();
  run.shots = (base / "shots").string();
  fs::create_directories(run.work);
  copy_issue(run.work, setup.change, setup.extra);
  {
    std::ofstream script(base / "script.txt");
    if (setup.skip) script << tour::skip_intro_script();
    script << setup.script;
  }
  std::vector<std::string> args{"--headless", "--script", (base / "script.txt").string(), "--trace",
                                (base / "trace.txt").string(), "--shots", run.shots};
  if (!setup.machine.empty()) args.insert(args.end(), {"--machine", setup.machine});
  args.insert(args.end(), setup.options.begin(), setup.options.end());
  if (!setup.sound) args.push_back("NOSOUND");
  std::vector<std::string> environment;
  if (setup.sound) environment.push_back("ULTRASND=240,1,1,11,7");
  run.result = run_program(args, run.work, environment);
  run.calls = read_trace((base / "trace.txt").string());
  return run;
}

archive_tools::Bytes article_text(const std::vector<std::string>& lines) {
  archive_tools::Bytes bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

}  // namespace testing_support
