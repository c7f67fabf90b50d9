// The folders and files of one test case, and the lines of a text: the helpers of run_program.h
// that start no process, which the Windows build's unit tests use too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_program.h"

namespace testing_support {
namespace {

// ctest runs every test case as a process of its own, side by side: a file or folder of a case
// carries the case's name, so that two cases never share one.
std::string of_this_case(const std::string& name) {
  std::string unique = name;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    unique += std::string("@") + info->test_suite_name() + "." + info->name();
    for (char& c : unique)
      if (c == '/') c = '_';
  }
  return unique;
}

}  // namespace

std::string make_scratch_directory(const std::string& name) {
  const std::string unique = of_this_case(name);
  const std::filesystem::path dir =
      std::filesystem::path(QUINTRAL_BUILD_DIR) / "test-scratch" / unique;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string write_script(const std::string& name, const std::string& text) {
  const std::filesystem::path dir =
      std::filesystem::path(QUINTRAL_BUILD_DIR) / "test-scratch" / "scripts";
  std::filesystem::create_directories(dir);
  const std::string unique = of_this_case(name);
  const std::filesystem::path path = dir / (unique + ".txt");
  std::ofstream(path) << text;
  return path.string();
}

InDirectory::InDirectory(const std::string& directory)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(directory);
}

InDirectory::~InDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
