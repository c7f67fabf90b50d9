// The search for the issue, with the installed copy's place given by the test: the --issue file
// alone when given, else the current folder's quintra2.dat in any letter case, else the
// installed copy; a file that is there but is no plain file ends the search with its reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/hosts/issue_place.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

struct SearchCase {
  const char* name;
  std::function<void(const std::string& here, const std::string& elsewhere)> make;
  std::string option;     // "@" stands for the other folder, "." for the current one
  bool installed_exists;  // the installed copy is elsewhere/installed.dat
  std::string found;      // the path found ("" when the search fails), with "@" as above
  bool in_current_folder;
  int status;             // of the failure
  std::string reason;     // a part of its line
};

void file(const std::string& path) { std::ofstream(path) << "issue"; }

TEST(IssueSearch, LooksInItsOrderAndSaysWhyWhenItFindsNone) {
  const SearchCase cases[] = {
      {"here_in_another_case", [](auto& here, auto&) { file(here + "/QUINTRA2.DAT"); }, "", true,
       "QUINTRA2.DAT", true, 0, ""},
      {"installed", [](auto&, auto&) {}, "", true, "@/installed.dat", false, 0, ""},
      {"option_before_here", [](auto& here, auto& other) { file(here + "/quintra2.dat"); file(other + "/mine.dat"); },
       "@/mine.dat", true, "@/mine.dat", false, 0, ""},
      {"option_naming_here", [](auto& here, auto&) { file(here + "/quintra2.dat"); }, "./quintra2.dat", false,
       "./quintra2.dat", true, 0, ""},
      {"option_missing_though_here_has_one", [](auto& here, auto&) { file(here + "/quintra2.dat"); },
       "@/gone.dat", true, "", false, 2, "/gone.dat: No such file or directory"},
      {"option_a_pipe", [](auto&, auto& other) { ::mkfifo((other + "/pipe").c_str(), 0600); }, "@/pipe", true, "",
       false, 2, "/pipe: not a plain file"},
      {"folder_here", [](auto& here, auto&) { fs::create_directory(here + "/quintra2.dat"); }, "", true, "",
       false, 3, "/quintra2.dat: a folder, not a file"},
      {"nowhere", [](auto&, auto&) {}, "", false, "", false, 3, "nor at @/installed.dat; name it with --issue FILE"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = testing_support::make_scratch_directory(std::string("issue-search-") + c.name);
    const std::string here = base + "/here", other = base + "/other";
    fs::create_directories(here);
    fs::create_directories(other);
    if (c.installed_exists) file(other + "/installed.dat");
    c.make(here, other);
    auto with_other = [&](std::string text) {
      if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, other);
      return text;
    };
    const testing_support::InDirectory in_here(here);
    try {
      const machine::FoundIssue found = machine::find_issue(with_other(c.option), other + "/installed.dat");
      EXPECT_EQ(found.path, with_other(c.found));
      EXPECT_EQ(found.in_current_folder, c.in_current_folder);
      EXPECT_EQ(c.status, 0);
    } catch (const machine::IssueError& error) {
      EXPECT_EQ(error.status, c.status);
      EXPECT_TRUE(c.found.empty()) << error.what();
      EXPECT_NE(std::string(error.what()).find(with_other(c.reason)), std::string::npos) << error.what();
    }
  }
}

}  // namespace
