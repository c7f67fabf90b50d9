// The shipped issue's resources as the real program loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/issue_copy.h"
#include "support/run_program.h"

namespace {

using testing_support::copy_issue;
using testing_support::make_scratch_directory;
using testing_support::run_program;

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string& report = testing_support::startup_report;

TEST(ShippedIssue, ADamagedFontPictureEndsTheRunAndLeavesItsWorkingFiles) {
  const std::string dir = make_scratch_directory("resources-damaged-fontn1");
  copy_issue(dir, [](const std::string& name, archive_tools::Bytes& data) {
    if (name == "FONTN1.PCX") data.resize(100);  // cut inside its header
  });
  // The interface is loaded after the intro.
  const auto result = run_program(
      {"--headless", "--script", testing_support::write_script("resources", "wait 60000\n"), "NOSOUND"}, dir);
  EXPECT_EQ(result.out, report + "Font data load error.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"FONTN0.PCX", "FONTN1.PCX", "quintra2.dat"}));
}

TEST(ShippedIssue, AFontFileWithoutItsMarkerEndsTheRun) {
  const std::string dir = make_scratch_directory("resources-bad-marker");
  copy_issue(dir, [](const std::string& name, archive_tools::Bytes& data) {
    if (name == "HEAD.FNT") data[0] = 'm';
  });
  const auto result = run_program({"--headless", "NOSOUND"}, dir);
  EXPECT_EQ(result.out, report + "Invalid Vantor FNT file\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"HEAD.FNT", "quintra2.dat"}));
}

}  // namespace
