// Where a run finds its issue and the folder it works in: the search with the installed places
// given by the test (the --issue file alone when given, else the current folder's quintra2.dat
// in any letter case, else each installed place; a file that is there but is no plain file
// ends the search with its reason), the installed places from the executable and the XDG
// variables, and the private folder with the removal of those that runs left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/launcher/issue_place.h"
#include "platform/hosts/launcher/private_folder.h"
#include "platform/machine.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::names_in;

// One search to set up and its outcome. A success has a path in found and status 0; a failure has
// an empty found, the status the error must carry and a piece of its message. The real folders are
// known only when the test runs, so the texts hold "@" until with() fills it in.
struct SearchCase {
  const char* name;
  // Runs before the search and fills the two folders, which already exist and are empty.
  std::function<void(const std::string& here, const std::string& elsewhere)> make;
  std::string option;                  // "@" stands for the other folder, "." for the current one
  std::vector<std::string> installed;  // the installed places, "@" as above
  std::string found;                   // the path found ("" when the search fails), "@" as above
  int status;                          // of the failure
  std::string reason;                  // a part of its line
};

void file(const std::string& path) { std::ofstream(path) << "issue"; }

// The search resumes after the inserted text, so an '@' within the folder's own path is not
// replaced again and the loop ends. With "/t/other", "@/a, @/b" becomes "/t/other/a, /t/other/b".
std::string with(std::string text, const std::string& other) {
  for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + other.size()))
    text.replace(at, 1, other);
  return text;
}

TEST(IssueSearch, LooksInItsOrderAndSaysWhyWhenItFindsNone) {
  const std::vector<std::string> one = {"@/installed.dat"};
  const std::vector<std::string> three = {"@/none/quintra2.dat", "@/installed.dat", "@/later.dat"};
  const SearchCase cases[] = {
      {"here_in_another_case", [](auto& here, auto&) { file(here + "/QUINTRA2.DAT"); }, "", one,
       "QUINTRA2.DAT", 0, ""},
      {"installed", [](auto&, auto& other) { file(other + "/installed.dat"); }, "", one,
       "@/installed.dat", 0, ""},
      {"the_first_installed_place_that_holds_one",
       [](auto&, auto& other) {
         file(other + "/installed.dat");
         file(other + "/later.dat");
       },
       "", three, "@/installed.dat", 0, ""},
      {"option_before_here",
       [](auto& here, auto& other) {
         file(here + "/quintra2.dat");
         file(other + "/mine.dat");
       },
       "@/mine.dat", one, "@/mine.dat", 0, ""},
      {"option_naming_here",
       [](auto& here, auto&) { file(here + "/quintra2.dat"); },
       "./quintra2.dat",
       {},
       "./quintra2.dat",
       0,
       ""},
      {"option_missing_though_here_has_one",
       [](auto& here, auto&) { file(here + "/quintra2.dat"); }, "@/gone.dat", one, "", 2,
       "/gone.dat: No such file or directory"},
      {"option_a_pipe", [](auto&, auto& other) { ::mkfifo((other + "/pipe").c_str(), 0600); },
       "@/pipe", one, "", 2, "/pipe: not a plain file"},
      {"folder_here",
       [](auto& here, auto& other) {
         fs::create_directory(here + "/quintra2.dat");
         file(other + "/installed.dat");
       },
       "", one, "", 3, "/quintra2.dat: a folder, not a file"},
      {"a_folder_at_an_installed_place_ends_the_search",
       [](auto&, auto& other) {
         fs::create_directories(other + "/none/quintra2.dat");
         file(other + "/installed.dat");
       },
       "", three, "", 3, "@/none/quintra2.dat: a folder, not a file"},
      {"nowhere", [](auto&, auto&) {}, "", three, "", 3,
       "nor at @/none/quintra2.dat, @/installed.dat, @/later.dat; name it with --issue FILE"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base =
        testing_support::make_scratch_directory(std::string("issue-search-") + c.name);
    const std::string here = base + "/here", other = base + "/other";
    fs::create_directories(here);
    fs::create_directories(other);
    c.make(here, other);
    std::vector<std::string> installed;
    for (const std::string& place : c.installed) installed.push_back(with(place, other));
    const testing_support::InDirectory in_here(here);
    try {
      const machine::FoundIssue found = machine::find_issue(with(c.option, other), installed);
      EXPECT_EQ(found.path(), with(c.found, other));
      EXPECT_EQ(c.status, 0);
      // The descriptor reads the file found.
      struct stat by_fd {
      }, by_path{};
      ASSERT_EQ(::fstat(found.fd(), &by_fd), 0);
      ASSERT_EQ(::stat(found.path().c_str(), &by_path), 0);
      EXPECT_EQ(by_fd.st_ino, by_path.st_ino);
      EXPECT_EQ(::fcntl(found.fd(), F_GETFL) & O_ACCMODE, O_RDONLY);
    } catch (const machine::IssueError& error) {
      EXPECT_EQ(error.status, c.status);
      EXPECT_TRUE(c.found.empty()) << error.what();
      EXPECT_NE(std::string(error.what()).find(with(c.reason, other)), std::string::npos)
          << error.what();
    }
  }
}

// Sets environment variables for as long as it lives (nullptr: unset), then puts them back.
class Environment {
 public:
  // Each old value is copied before the change, since the pointer from getenv may not outlast a
  // setenv. Give each name once: values go back in the order they were saved, so a repeated name
  // would end with its first new value.
  Environment(std::initializer_list<std::pair<const char*, const char*>> settings) {
    for (const auto& [name, value] : settings) {
      const char* old = std::getenv(name);
      // An empty optional means the variable was unset, which is kept apart from one set to an
      // empty string.
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      if (value != nullptr) ::setenv(name, value, 1);
      else ::unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(IssueSearch, TheInstalledPlacesAreBesideTheReaderThenTheXdgFoldersThenTheBuildsPrefix) {
  const std::string prefix = QUINTRAL_INSTALLED_ISSUE;
  struct Case {
    const char* name;
    const char* executable;
    const char* data_home;  // nullptr: unset
    const char* data_dirs;
    std::vector<std::string> places;  // before the build's prefix
  };
  const Case cases[] = {
      {"set",
       "/opt/q/bin/quintral",
       "/home/u/data",
       "/a:/b/",
       {"/opt/q/share/quintral/quintra2.dat", "/home/u/data/quintral/quintra2.dat",
        "/a/quintral/quintra2.dat", "/b/quintral/quintra2.dat"}},
      {"unset",
       "/opt/q/bin/quintral",
       nullptr,
       nullptr,
       {"/opt/q/share/quintral/quintra2.dat", "/home/u/.local/share/quintral/quintra2.dat",
        "/usr/local/share/quintral/quintra2.dat", "/usr/share/quintral/quintra2.dat"}},
      {"empty",
       "/opt/q/bin/quintral",
       "",
       "",
       {"/opt/q/share/quintral/quintra2.dat", "/home/u/.local/share/quintral/quintra2.dat",
        "/usr/local/share/quintral/quintra2.dat", "/usr/share/quintral/quintra2.dat"}},
      // Relative folders are not used; a place is looked at once.
      {"relative_and_twice",
       "/usr/bin/quintral",
       "data",
       "rel:/usr/share::/usr/share",
       {"/usr/share/quintral/quintra2.dat", "/home/u/.local/share/quintral/quintra2.dat"}},
      {"no_executable", "", "/h", "/d", {"/h/quintral/quintra2.dat", "/d/quintral/quintra2.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Environment environment{
        {"HOME", "/home/u"}, {"XDG_DATA_HOME", c.data_home}, {"XDG_DATA_DIRS", c.data_dirs}};
    std::vector<std::string> expected = c.places;
    if (std::find(expected.begin(), expected.end(), prefix) == expected.end())
      expected.push_back(prefix);
    EXPECT_EQ(machine::installed_issue_places(c.executable), expected);
  }
  EXPECT_EQ(fs::path(machine::running_executable()).filename(), "test_platform");
}

// --- The private folder ---------------------------------------------------------------------

TEST(PrivateFolder, IsMadeFreshAndPrivateIsTheCurrentFolderAndGoesWithEverythingInIt) {
  const std::string base = testing_support::make_scratch_directory("private-folder");
  const std::string start = base + "/start", tmp = base + "/tmp", outside = base + "/outside.txt";
  fs::create_directories(start);
  fs::create_directories(tmp);
  file(outside);
  const Environment environment{{"TMPDIR", tmp.c_str()}};
  const testing_support::InDirectory in_start(start);
  {
    machine::PrivateFolder folder;
    const fs::path made = folder.path();
    EXPECT_EQ(made.parent_path(), fs::path(tmp));
    EXPECT_EQ(made.filename().string().rfind("quintral-" + std::to_string(::getpid()) + "-", 0), 0u)
        << made;
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(fs::current_path(), made);
    // What a run leaves in it: files, and a link to a file outside.
    file("HEAD.FNT");
    file("SOUND.DRV");
    fs::create_symlink(outside, "LINK.PCX");
    folder.leave();
    EXPECT_EQ(fs::current_path(), fs::path(start));
    EXPECT_FALSE(fs::exists(made));
    folder.leave();  // once
  }
  EXPECT_TRUE(names_in(tmp).empty());
  EXPECT_TRUE(names_in(start).empty());
  EXPECT_TRUE(fs::exists(outside)) << "a link is removed, never what it points to";
}

TEST(PrivateFolder, AFolderPutInsideItIsNeverGoneIntoAndTheFolderStaysSayingSo) {
  const std::string base = testing_support::make_scratch_directory("private-folder-tree");
  const std::string start = base + "/start", tmp = base + "/tmp";
  fs::create_directories(start);
  fs::create_directories(tmp);
  const Environment environment{{"TMPDIR", tmp.c_str()}};
  const testing_support::InDirectory in_start(start);
  std::string made;
  {
    machine::PrivateFolder folder;
    made = folder.path();
    file("HEAD.FNT");
    fs::create_directories("SUB/DEEPER");
    file("SUB/DEEPER/X");
    testing::internal::CaptureStderr();
    folder.leave();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("quintral: cannot remove the working folder " + made + ": ", 0), 0u)
        << said;
  }
  EXPECT_EQ(names_in(made), std::vector<std::string>{"SUB"});
  EXPECT_TRUE(fs::exists(made + "/SUB/DEEPER/X"));
  machine::reset(machine::Profile{});  // the failure reported
}

// A process id that no process has: a child's, once it has ended.
pid_t ended_process() {
  const pid_t child = ::fork();
  // Leaves without running exit handlers or flushing the buffers copied from the parent, which
  // would repeat its output.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The id is free only after the wait above, since an ended child keeps it until it is collected.
  return child;
}

TEST(PrivateFolder, TheFoldersThatEndedRunsLeftAreRemovedAndNoOthers) {
  const std::string base = testing_support::make_scratch_directory("private-folder-stale");
  const std::string tmp = base + "/tmp", outside = base + "/outside";
  fs::create_directories(tmp);
  fs::create_directories(outside);
  file(outside + "/keep.txt");
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  const bool root = ::geteuid() == 0;

  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
    bool removed;
  };
  // What a run leaves: regular files directly inside its folder, nothing else.
  auto working_files = [&](const std::string& path) {
    fs::create_directories(path);
    file(path + "/HEAD.FNT");
    file(path + "/SOUND.DRV");
  };
  // Anything else makes a folder not one of ours: it stays whole.
  auto with = [&](std::function<void(const std::string& path)> extra) {
    return [&, extra](const std::string& path) {
      working_files(path);
      extra(path);
    };
  };
  int held = -1;  // a lock of a run that goes on
  const std::vector<Case> cases = {
      {"quintral-" + dead + "-aB3xYz", working_files, true},
      {"quintral-" + dead + "-empty0",
       [](const std::string& path) { fs::create_directories(path); }, true},
      {"quintral-" + alive + "-aB3xYz", working_files, false},
      {"quintral-" + dead + "-locked",
       [&](const std::string& path) {
         working_files(path);
         held = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
         ::flock(held, LOCK_EX);
       },
       false},
      {"quintral-" + dead + "-nobody",
       [&](const std::string& path) {
         working_files(path);
         if (root) {
           ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         }
       },
       !root},
      {"quintral-" + dead + "-subfld", with([](const std::string& path) {
         fs::create_directories(path + "/SUB/A/B/C/D/E/F/G/H/I");
         file(path + "/SUB/X");
         file(path + "/SUB/A/B/C/D/E/F/G/H/I/Y");
       }),
       false},
      {"quintral-" + dead + "-linkfl", with([&](const std::string& path) {
         fs::create_symlink(outside + "/keep.txt", path + "/LINK.PCX");
       }),
       false},
      {"quintral-" + dead + "-linkdr", with([&](const std::string& path) {
         fs::create_directory_symlink(outside, path + "/FOLDER");
       }),
       false},
      {"quintral-" + dead + "-afifo0", with([](const std::string& path) {
         ASSERT_EQ(::mkfifo((path + "/PIPE").c_str(), 0600), 0);
       }),
       false},
      {"quintral-" + dead + "-linked",
       [&](const std::string& path) { fs::create_directory_symlink(outside, path); }, false},
      {"quintral-" + dead + "-afile1", [](const std::string& path) { file(path); }, false},
      {"quintral-" + dead + "-toolong", working_files, false},
      {"quintral-x" + dead + "-aB3xYz", working_files, false},
      {"other-" + dead + "-aB3xYz", working_files, false},
  };
  std::vector<std::vector<std::string>> before;
  for (const Case& c : cases) {
    c.make(tmp + "/" + c.name);
    before.push_back(testing_support::tree_state(tmp + "/" + c.name));
  }
  machine::remove_stale_private_folders(tmp);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!fs::exists(fs::symlink_status(tmp + "/" + c.name)), c.removed);
    // One that stays is left as it was, every file of it.
    if (!c.removed) {
      EXPECT_EQ(testing_support::tree_state(tmp + "/" + c.name), before[i]);
    }
  }
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"keep.txt"});
  if (held >= 0) ::close(held);
}

// A stale folder holding a mount: a folder mounted on a subfolder of it, or a file of the same
// file system mounted over one of its files. The sweep goes into neither and removes nothing of
// that folder. Run in a child with a mount namespace of its own (as root, or in a user namespace
// of its own), so that no mount outlives it; skipped where the system allows neither.
TEST(PrivateFolder, AStaleFolderHoldingAMountIsLeftWholeWithWhatIsMountedInIt) {
  const std::string base = testing_support::make_scratch_directory("private-folder-mount");
  const std::string tmp = base + "/tmp", outside = base + "/outside";
  fs::create_directories(outside);
  file(outside + "/keep.txt");
  const std::string dead = std::to_string(ended_process());
  const std::string on_folder = tmp + "/quintral-" + dead + "-mntdir",
                    on_file = tmp + "/quintral-" + dead + "-mntfil";
  for (const std::string& folder : {on_folder, on_file}) {
    fs::create_directories(folder);
    file(folder + "/HEAD.FNT");
    file(folder + "/SOUND.DRV");
  }
  fs::create_directories(on_folder + "/MNT");

  enum Exit { swept = 0, no_namespace = 10, no_mount = 11 };
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t child = ::fork();
  if (child == 0) {
    if (uid != 0) {
      // A user namespace of its own, its user the same one inside as outside.
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(no_namespace);
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << uid << ' ' << uid << " 1\n";
      std::ofstream("/proc/self/gid_map") << gid << ' ' << gid << " 1\n";
    } else if (::unshare(CLONE_NEWNS) != 0) {
      ::_exit(no_namespace);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(outside.c_str(), (on_folder + "/MNT").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount((outside + "/keep.txt").c_str(), (on_file + "/SOUND.DRV").c_str(), nullptr, MS_BIND,
                nullptr) != 0)
      ::_exit(no_mount);
    machine::remove_stale_private_folders(tmp);
    const bool whole =
        fs::exists(on_folder + "/HEAD.FNT") && fs::exists(on_folder + "/SOUND.DRV") &&
        fs::exists(on_folder + "/MNT/keep.txt") && fs::exists(on_file + "/HEAD.FNT") &&
        fs::exists(on_file + "/SOUND.DRV") && fs::exists(outside + "/keep.txt");
    ::_exit(whole ? swept : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == no_namespace)
    GTEST_SKIP()
        << "no mount namespace can be made here (neither root nor a user namespace allowed)";
  if (WEXITSTATUS(status) == no_mount) GTEST_SKIP() << "a bind mount cannot be made here";
  EXPECT_EQ(WEXITSTATUS(status), swept)
      << "the sweep removed something of a folder holding a mount";
  // Outside the child's namespace nothing is mounted: both folders are as they were made.
  EXPECT_EQ(names_in(on_folder), (std::vector<std::string>{"HEAD.FNT", "MNT", "SOUND.DRV"}));
  EXPECT_EQ(names_in(on_file), (std::vector<std::string>{"HEAD.FNT", "SOUND.DRV"}));
  EXPECT_EQ(names_in(outside), std::vector<std::string>{"keep.txt"});
}

}  // namespace
