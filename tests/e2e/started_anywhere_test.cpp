// The reader started outside the folder of its issue: it finds the issue, works in a private
// folder of its own when the current one is not its issue's or may not be written, and leaves
// nothing behind but what the user asked for. Each case has a start folder (where the reader is
// started) and a temporary folder of its own (TMPDIR), and both are looked at after the run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "issue_texts.inc"
#include "support/issue_copy.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::make_scratch_directory;

const std::string& report = testing_support::startup_report;
const std::string caption = std::string(issue_caption) + "\n";

// Every file and folder under dir, as paths relative to it, sorted.
std::vector<std::string> everything_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Place {
  std::string base;   // the case's scratch folder
  std::string start;  // where the reader is started
  std::string tmp;    // its TMPDIR
  std::string issue;  // a copy of the shipped issue outside the start folder
};

Place make_place(const std::string& name) {
  Place p;
  p.base = make_scratch_directory("anywhere-" + name);
  p.start = p.base + "/start";
  p.tmp = p.base + "/tmp";
  p.issue = p.base + "/issues/quintra2.dat";
  fs::create_directories(p.start);
  fs::create_directories(p.tmp);
  fs::create_directories(p.base + "/issues");
  testing_support::copy_issue(p.base + "/issues");
  return p;
}

std::string whole_run_script(const std::string& name, const std::string& extra = {}) {
  return testing_support::write_script("anywhere-" + name, extra + "wait 60000\n");
}

TEST(StartedAnywhere, FromAnotherFolderItWorksInAPrivateOneAndTheHostPathsStayWhereItStarted) {
  const Place p = make_place("elsewhere");
  // The issue named relative to the start folder; the trace and the shots too.
  const auto result = testing_support::run_program(
      {"--headless", "--issue", "../issues/quintra2.dat", "--script",
       whole_run_script("elsewhere", "wait 3000\nshot s.png\n"), "--trace", "trace.txt", "--shots",
       "shots", "NOSOUND"},
      p.start, {"TMPDIR=" + p.tmp});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, report + caption);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(everything_in(p.start), (std::vector<std::string>{"shots", "shots/s.png", "trace.txt"}));
  EXPECT_TRUE(everything_in(p.tmp).empty());
  // The run did read the issue and make its working files (in the private folder).
  std::ifstream trace(p.start + "/trace.txt");
  const std::string text{std::istreambuf_iterator<char>(trace), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("dos_delete \"head.fnt\""), std::string::npos);
}

// Whether a user other than the owner can reach the path: every folder above it searchable by
// others, and the path itself with the given permissions for others.
bool others_can_reach(const fs::path& path, fs::perms wanted) {
  const fs::path full = fs::absolute(path);
  for (fs::path up = full.parent_path(); up != up.root_path(); up = up.parent_path())
    if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
  return (fs::status(full).permissions() & wanted) == wanted;
}

TEST(StartedAnywhere, AnIssueInAFolderItMayNotWriteInIsReadThereAndTheFolderIsLeftAsItWas) {
  Place p = make_place("read-only");
  testing_support::Launch launch;
  std::string script = whole_run_script("read-only");
  // Root may write in any folder, so as root the reader runs as nobody, for whom the start
  // folder (root's, mode 0755) is not writable; the temporary folder is open to everyone.
  // Anyone else gets a start folder without write permission.
  const bool root = ::geteuid() == 0;
  std::string staged;  // as root, when nobody cannot reach the build tree: a copy under /tmp
  if (root && !(others_can_reach(launch.binary, fs::perms::others_exec) &&
                others_can_reach(script, fs::perms::others_read) &&
                others_can_reach(p.start, fs::perms::others_exec))) {
    std::string pattern = "/tmp/quintral-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    staged = pattern;
    fs::permissions(staged, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(launch.binary, staged + "/quintral");
    fs::copy_file(script, staged + "/script.txt");
    fs::copy_file(p.issue, staged + "/quintra2.dat");
    launch.binary = staged + "/quintral";
    script = staged + "/script.txt";
    p.start = staged + "/start";
    p.tmp = staged + "/tmp";
    p.issue = staged + "/quintra2.dat";
    fs::create_directories(p.start);
    fs::create_directories(p.tmp);
  }
  fs::copy_file(p.issue, p.start + "/quintra2.dat");
  launch.arguments = {"--headless", "--script", script, "NOSOUND"};
  launch.directory = p.start;
  launch.environment = {"TMPDIR=" + p.tmp};
  if (root) {
    launch.as_nobody = true;
    fs::permissions(p.tmp, fs::perms::all);
  } else {
    fs::permissions(p.start, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto result = testing_support::RunningProgram(launch).finish(240);
  if (!root) fs::permissions(p.start, fs::perms::owner_all);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, report + caption);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(everything_in(p.start), (std::vector<std::string>{"quintra2.dat"}));
  EXPECT_TRUE(everything_in(p.tmp).empty());
  if (!staged.empty()) fs::remove_all(staged);
}

TEST(StartedAnywhere, AFailingRunTakesItsWorkingFilesAwayWithThePrivateFolder) {
  const Place p = make_place("failing");
  testing_support::copy_issue(p.base + "/issues", [](const std::string& name, archive_tools::Bytes& data) {
    if (name == "FONTN1.PCX") data.resize(100);  // cut inside its header
  });
  const auto result = testing_support::run_program(
      {"--headless", "--issue", p.issue, "--script", whole_run_script("failing"), "NOSOUND"}, p.start,
      {"TMPDIR=" + p.tmp});
  EXPECT_EQ(result.out, report + "Font data load error.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(everything_in(p.start).empty());
  EXPECT_TRUE(everything_in(p.tmp).empty());
}

TEST(StartedAnywhere, AMissingOrUnreadableIssueIsOneLineThatSaysWhereItLooked) {
  const std::string installed = QUINTRAL_INSTALLED_ISSUE;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* folder_in_start;  // a folder made in the start folder first, or nullptr
    int status;
    std::string err;  // "@" stands for the start folder
  };
  const Case cases[] = {
      {"missing", {"--issue", "missing.dat"}, nullptr, 2,
       "quintral: cannot read the issue @/missing.dat: No such file or directory\n"},
      {"a_folder", {"--issue", "issues"}, "issues", 2,
       "quintral: cannot read the issue @/issues: a folder, not a file\n"},
      // A folder that stands where the issue should be ends the search there.
      {"folder_here", {}, "quintra2.dat", 3,
       "quintral: cannot read the issue @/quintra2.dat: a folder, not a file\n"},
      {"nowhere", {}, nullptr, 3,
       "quintral: cannot find the issue quintra2.dat: not in the current folder (@) nor at " + installed +
           "; name it with --issue FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "nowhere" && fs::exists(installed)) {
      std::cout << "The reader is installed for this build's prefix (" << installed
                << "), so a run finds an issue anywhere: the case 'nowhere' is not run.\n";
      continue;
    }
    const Place p = make_place(std::string("missing-") + c.name);
    if (c.folder_in_start != nullptr) fs::create_directory(p.start + "/" + c.folder_in_start);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--headless");
    const auto result = testing_support::run_program(arguments, p.start, {"TMPDIR=" + p.tmp});
    std::string err = c.err;
    err.replace(err.find('@'), 1, p.start);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(everything_in(p.start).size(), c.folder_in_start != nullptr ? 1u : 0u);
    EXPECT_TRUE(everything_in(p.tmp).empty());
  }
}

}  // namespace
