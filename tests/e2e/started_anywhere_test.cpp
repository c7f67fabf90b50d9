// The reader started anywhere: it finds the issue, works in a private folder of its own, reads
// nothing of the user's but the issue, changes nothing and leaves nothing behind but what the
// user asked for. Each case has a start folder (where the reader is started) and a temporary
// folder of its own (TMPDIR), and both are looked at after the run.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "issue_texts.inc"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "tour.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;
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
  const auto result =
      testing_support::run_program({"--headless", "--issue", "../issues/quintra2.dat", "--script",
                                    whole_run_script("elsewhere", "wait 3000\nshot s.png\n"),
                                    "--trace", "trace.txt", "--shots", "shots", "NOSOUND"},
                                   p.start, {"TMPDIR=" + p.tmp});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, report + caption);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(everything_in(p.start),
            (std::vector<std::string>{"shots", "shots/s.png", "trace.txt"}));
  EXPECT_TRUE(everything_in(p.tmp).empty());
  // The run did read the issue and make its working files (in the private folder).
  EXPECT_NE(file_text(p.start + "/trace.txt").find("dos_delete \"head.fnt\""), std::string::npos);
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
  testing_support::copy_issue(p.base + "/issues",
                              [](const std::string& name, archive_tools::Bytes& data) {
                                if (name == "FONTN1.PCX")
                                  data.resize(100);  // cut inside its header
                              });
  const auto result = testing_support::run_program(
      {"--headless", "--issue", p.issue, "--script", whole_run_script("failing"), "NOSOUND"},
      p.start, {"TMPDIR=" + p.tmp});
  EXPECT_EQ(result.out, report + "Font data load error.\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(everything_in(p.start).empty());
  EXPECT_TRUE(everything_in(p.tmp).empty());
}

TEST(StartedAnywhere, AMissingOrUnreadableIssueIsOneLineThatSaysWhereItLooked) {
  // The installed places: beside the reader, the XDG folders (the case's own, empty), the
  // build's prefix.
  const std::string installed =
      (fs::canonical(QUINTRAL_BINARY).parent_path() / "../share/quintral/quintra2.dat")
          .lexically_normal()
          .string() +
      ", %/xdg-home/quintral/quintra2.dat, %/xdg-a/quintral/quintra2.dat, "
      "%/xdg-b/quintral/quintra2.dat, " QUINTRAL_INSTALLED_ISSUE;
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* folder_in_start;  // a folder made in the start folder first, or nullptr
    int status;
    std::string err;  // "@" stands for the start folder
  };
  const Case cases[] = {
      {"missing",
       {"--issue", "missing.dat"},
       nullptr,
       2,
       "quintral: cannot read the issue @/missing.dat: No such file or directory\n"},
      {"a_folder",
       {"--issue", "issues"},
       "issues",
       2,
       "quintral: cannot read the issue @/issues: a folder, not a file\n"},
      // A folder that stands where the issue should be ends the search there.
      {"folder_here",
       {},
       "quintra2.dat",
       3,
       "quintral: cannot read the issue @/quintra2.dat: a folder, not a file\n"},
      {"nowhere",
       {},
       nullptr,
       3,
       "quintral: cannot find the issue quintra2.dat: not in the current folder (@) nor at " +
           installed + "; name it with --issue FILE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "nowhere" &&
        (fs::exists(QUINTRAL_INSTALLED_ISSUE) ||
         fs::exists(installed.substr(0, installed.find(','))))) {
      std::cout
          << "The reader is installed for this build's prefix or beside it, so a run finds an "
             "issue anywhere: the case 'nowhere' is not run.\n";
      continue;
    }
    const Place p = make_place(std::string("missing-") + c.name);
    if (c.folder_in_start != nullptr) fs::create_directory(p.start + "/" + c.folder_in_start);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--headless");
    const auto result =
        testing_support::run_program(arguments, p.start,
                                     {"TMPDIR=" + p.tmp, "XDG_DATA_HOME=" + p.base + "/xdg-home",
                                      "XDG_DATA_DIRS=" + p.base + "/xdg-a:" + p.base + "/xdg-b"});
    std::string err = c.err;
    err.replace(err.find('@'), 1, p.start);
    for (auto at = err.find('%'); at != std::string::npos; at = err.find('%', at + p.base.size()))
      err.replace(at, 1, p.base);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(everything_in(p.start).size(), c.folder_in_start != nullptr ? 1u : 0u);
    EXPECT_TRUE(everything_in(p.tmp).empty());
  }
}

// --- Nothing of the user's -----------------------------------------------------------------

// What a path is: the file itself (a link is not followed), and what it holds or points to.
struct Seen {
  ino_t inode = 0;
  std::string bytes;  // or a link's target
};

bool operator==(const Seen& a, const Seen& b) { return a.inode == b.inode && a.bytes == b.bytes; }
void PrintTo(const Seen& s, std::ostream* out) {
  *out << "inode " << s.inode << ", " << s.bytes.size() << " bytes";
}

std::map<std::string, Seen> everything_seen(const std::vector<std::string>& dirs) {
  std::map<std::string, Seen> seen;
  for (const std::string& dir : dirs)
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      Seen s;
      struct stat info {};
      ::lstat(e.path().c_str(), &info);
      s.inode = info.st_ino;
      if (e.is_symlink()) {
        s.bytes = "-> " + fs::read_symlink(e.path()).string();
      } else if (e.is_regular_file()) {
        s.bytes = file_text(e.path());
      }
      seen[e.path().string()] = s;
    }
  return seen;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The folder of the issue as `make run` has it (the reader started in it), with the user's own
// files beside the issue, some named like the issue's entries, links among them; and a folder
// outside it where links point. The reader reads the help (F1) and the first article, then its
// quit dialog ends it. Nothing in either folder is read, changed, made or removed: the same
// files with the same bytes, the issue among them, and the reader reads the issue as it is.
TEST(StartedAnywhere, InTheIssuesOwnFolderNothingOfTheUsersIsTouched) {
  struct Case {
    const char* name;
    std::function<void(const std::string& start, const std::string& outside)> make;
  };
  const Case cases[] = {
      {"files_named_like_entries",
       [](const std::string& start, const std::string&) {
         write(start + "/Help.txt", "my own help");
         write(start + "/intro.txt", "my own intro");
         write(start + "/HEAD.FNT", "not a font");
         write(start + "/sound.drv", "mine");
       }},
      {"links_named_like_entries",
       [](const std::string& start, const std::string& outside) {
         fs::create_symlink(outside + "/target.txt", start + "/HEAD.FNT");
         fs::create_symlink(outside + "/not-there.pcx", start + "/QUIN2MS1.PCX");
         fs::create_symlink("quintra2.dat", start + "/fontn1.pcx");
         fs::create_hard_link(start + "/quintra2.dat", start + "/FONTN0.PCX");
         fs::create_hard_link(outside + "/target.txt", start + "/help.txt");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Place p = make_place(std::string("users-") + c.name);
    const std::string outside = p.base + "/outside";
    fs::create_directories(outside);
    write(outside + "/target.txt", "the user's file elsewhere");
    testing_support::copy_issue(p.start);
    c.make(p.start, outside);
    const auto before = everything_seen({p.start, outside});
    const std::string script = whole_run_script(
        std::string("users-") + c.name,
        tour::skip_intro_script() + "key F1\nwait 2000\nkey Esc\nwait 300\nkey 1\nwait 2000\n" +
            "key Esc\nwait 300\nkey Esc\nwait 300\nkey y\n");
    const auto result = testing_support::run_program(
        {"--headless", "--script", script, "--trace", p.base + "/trace.txt", "NOSOUND"}, p.start,
        {"TMPDIR=" + p.tmp});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, report + caption);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(everything_seen({p.start, outside}), before);
    EXPECT_TRUE(everything_in(p.tmp).empty());
    // It did read the help and the first article, from the issue.
    const std::string text = file_text(p.base + "/trace.txt");
    EXPECT_NE(text.find("dos_delete \"help.txt\""), std::string::npos);
    EXPECT_NE(text.find("dos_delete \"intro.txt\""), std::string::npos);
  }
}

TEST(StartedAnywhere, TwoReadersInOneFolderBothReadToTheQuitDialog) {
  const Place p = make_place("two");
  testing_support::copy_issue(p.start);
  const std::string script = whole_run_script(
      "two",
      tour::skip_intro_script() +
          "key 2\nwait 2000\nkey Enter\nwait 2000\nkey Esc\nwait 300\nkey Esc\nwait 300\nkey y\n");
  std::vector<std::unique_ptr<testing_support::RunningProgram>> readers;
  for (const char* trace : {"one.txt", "two.txt"}) {
    testing_support::Launch launch;
    launch.arguments = {"--headless", "--script",           script,
                        "--trace",    p.base + "/" + trace, "NOSOUND"};
    launch.directory = p.start;
    launch.environment = {"TMPDIR=" + p.tmp};
    readers.push_back(std::make_unique<testing_support::RunningProgram>(launch));
  }
  for (const auto& reader : readers) {
    const auto result = reader->finish(240);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, report + caption);
    EXPECT_EQ(result.status, 0);
  }
  for (const char* trace : {"one.txt", "two.txt"}) {
    EXPECT_NE(file_text(p.base + "/" + trace).find("dos_delete \"metaball.txt\""),
              std::string::npos)
        << trace;
  }
  EXPECT_EQ(everything_in(p.start), std::vector<std::string>{"quintra2.dat"});
  EXPECT_TRUE(everything_in(p.tmp).empty());
}

// A file the user named that cannot be written ends the run with one line naming it, status 3:
// on a full disk, where a small one can be made (a tmpfs, as root). The trace is written as the
// run goes, so it holds what fitted.
TEST(StartedAnywhere, AFileThatCannotBeWrittenOnAFullDiskIsOneLineAndStatus3) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // "@" stands for the full disk
    bool filled_first;                   // the disk full before the run begins
    std::string err;
    std::uintmax_t written_at_least;  // of the file
  };
  const Case cases[] = {
      {"trace",
       {"--trace", "@/trace.txt", "NOSOUND"},
       false,
       "cannot write the trace file @/trace.txt: No space left on device",
       60000},
      {"audio",
       {"--audio-out", "@/music.wav"},
       false,
       "cannot write the audio file @/music.wav: No space left on device",
       0},
      {"shot",
       {"--shots", "@", "NOSOUND"},
       true,
       "cannot write the picture @/s.png: No space left on device",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Place p = make_place(std::string("full-disk-") + c.name);
    const std::string disk = p.base + "/disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "no small disk to fill: mounting a tmpfs failed (" << std::strerror(errno)
                   << ")";
    if (c.filled_first) {
      std::ofstream filler(disk + "/filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    }
    std::vector<std::string> arguments = {
        "--headless", "--issue", p.issue, "--script",
        whole_run_script(std::string("full-disk-") + c.name, "wait 3000\nshot s.png\n")};
    for (std::string a : c.arguments) arguments.push_back(a[0] == '@' ? disk + a.substr(1) : a);
    const auto result = testing_support::run_program(arguments, p.start,
                                                     {"TMPDIR=" + p.tmp, "ULTRASND=240,1,1,11,7"});
    std::string err = "quintral: " + c.err + "\n";
    err.replace(err.find('@'), 1, disk);
    const std::string file =
        c.err.substr(c.err.find('@') + 1, c.err.find(':') - c.err.find('@') - 1);
    const std::uintmax_t written = fs::exists(disk + file) ? fs::file_size(disk + file) : 0;
    ::umount(disk.c_str());
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(result.status, 3);
    EXPECT_GE(written, c.written_at_least);
    EXPECT_TRUE(everything_in(p.start).empty());
    EXPECT_TRUE(everything_in(p.tmp).empty());
  }
}

// A file-size limit (ulimit -f) that the first working file passes: the write fails, and its line
// names the working folder, where the trouble is; the run ends with that one line and status 3,
// its folder gone. (The limit's signal, SIGXFSZ, does not end the run before it can say so.)
TEST(StartedAnywhere, AWorkingFileThatCannotBeWrittenNamesTheWorkingFolder) {
  const Place p = make_place("file-size-limit");
  testing_support::Launch launch;
  launch.binary = "/bin/sh";
  launch.arguments = {"-c",
                      "ulimit -f 8 && exec \"$0\" \"$@\"",
                      QUINTRAL_BINARY,
                      "--headless",
                      "--issue",
                      p.issue,
                      "--script",
                      whole_run_script("file-size-limit")};
  launch.directory = p.start;
  launch.environment = {"TMPDIR=" + p.tmp, "ULTRASND=240,1,1,11,7"};
  const auto result = testing_support::RunningProgram(launch).finish(120);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 3);
  const std::string start =
      "quintral: cannot write SOUND.DRV in the working folder " + p.tmp + "/quintral-";
  EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with(": File too large\n")) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(everything_in(p.tmp).empty());
  EXPECT_TRUE(everything_in(p.start).empty());
}

// A TMPDIR that cannot be used (it names no folder, or a file) is one line, and the run works in
// the session's runtime folder instead, else in the system's temporary folder; it ends as usual
// and leaves nothing there. Outside text in a line of the run time, the TMPDIR or a path the
// user typed, shows every byte outside printable ASCII as \xNN: an escape sequence in it reaches
// no terminal.
TEST(StartedAnywhere, AnUnusableTmpdirIsOneLineAndThePathsItQuotesAreShownEscaped) {
  const Place p = make_place("escaped");
  const std::string odd_tmp = p.base + "/no\x1B[31m-such", runtime = p.base + "/runtime";
  fs::create_directories(runtime);
  std::ofstream(p.base + "/a-file") << "x";
  const std::string script = whole_run_script("escaped");
  struct Case {
    std::string tmpdir, runtime, shown, used;
  };
  const Case cases[] = {
      {odd_tmp, runtime, p.base + "/no\\x1B[31m-such: No such file or directory", runtime},
      {p.base + "/a-file", runtime, p.base + "/a-file: Not a directory", runtime},
      {odd_tmp, "", p.base + "/no\\x1B[31m-such: No such file or directory", "/tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir + " " + c.runtime);
    const auto result = testing_support::run_program(
        {"--headless", "--issue", p.issue, "--script", script, "NOSOUND"}, p.start,
        {"TMPDIR=" + c.tmpdir, "XDG_RUNTIME_DIR=" + c.runtime});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "quintral: cannot make the working folder in " + c.shown +
                              "; it is made in " + c.used + " instead\n");
    EXPECT_EQ(result.out, report + caption);
    EXPECT_TRUE(everything_in(runtime).empty());
    EXPECT_TRUE(everything_in(p.start).empty());
  }
  auto result = testing_support::run_program({"--headless", "--issue", p.issue, "--trace",
                                              p.base + "/caf\xC3\xA9\x9B/trace.txt", "NOSOUND"},
                                             p.start, {"TMPDIR=" + p.tmp});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "quintral: cannot write the trace file " + p.base +
                            "/caf\\xC3\\xA9\\x9B/trace.txt: No such file or directory\n");
}

}  // namespace
