// Every writer of the tree against hostile outputs, run as a user would run it: the reader's
// trace, music file and shots; quintral-dat's extract, pack and edition; the issue build
// (quintral-stage issue and texts, quintral-dat build: the articles, the pictures and modules it
// imports, the drawn pictures, the fonts and the driver file); the song composer, the fonts and the
// driver file made on their own; the kit's font, the manual page and the icon. At the target: a
// link to a file outside (replaced, never followed), links at the names writers once wrote first
// (left as they are), the issue, the archive or a source of the issue being read (by its name, a
// link, another hard link: refused), a device that fails, a folder that cannot be written to.
// Whatever happens, nothing outside the target's folder changes, and where the write does not
// happen the folder stays as it was. quintral-dat new, whose target is a folder, has a table of
// its own below.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "archive.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Launch;
using testing_support::tree_state;

// Where a case runs: base/out is the target's folder, base/outside a folder beside it, base/issues
// the issue (or archive, or folder of sources) the writer reads, base/tmp the reader's TMPDIR.
struct Scene {
  std::string base, out, outside, issues, tmp;
  std::string target;  // out/<the writer's target name>
  std::string issue;  // the issue, archive or folder of sources the writer reads, when it reads one
};

// What a writer reads: sources is an issue's folder of sources (quintral-dat new's template).
enum class Reads { nothing, issue, archive, sources };

struct Writer {
  const char* name;
  const char* target_name;
  Reads reads;
  int refused_status;  // when the target is what it reads
  int failed_status;   // when the write fails
  std::function<Launch(const Scene&)> launch;
};

std::string build(const std::string& path) { return std::string(QUINTRAL_BUILD_DIR) + "/" + path; }

// The file of what the writer reads that the read-only cases make the target: the issue or the
// archive, or the table of contents of the folder of sources.
std::string read_file_of(Reads reads, const Scene& s) {
  return reads == Reads::sources ? s.issue + "/toc.txt" : s.issue;
}
std::string source(const std::string& path) {
  return std::string(QUINTRAL_SOURCE_DIR) + "/" + path;
}

Launch reader(const Scene& s, std::vector<std::string> options, const std::string& script,
              std::vector<std::string> environment = {}) {
  Launch l;
  l.arguments = {"--headless", "--issue", s.issue, "--script",
                 testing_support::write_script("outputs", script)};
  l.arguments.insert(l.arguments.end(), options.begin(), options.end());
  l.directory = s.base;
  l.environment = std::move(environment);
  l.environment.push_back("TMPDIR=" + s.tmp);
  return l;
}

Launch tool(const char* binary, std::vector<std::string> arguments, const std::string& directory) {
  Launch l;
  l.binary = binary;
  l.arguments = std::move(arguments);
  l.directory = directory;
  return l;
}

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"trace", "trace.txt", Reads::issue, 2, 3,
       [](const Scene& s) {
         return reader(s, {"--trace", s.target, "NOSOUND"}, "wait 100\n");
       }},
      {"audio", "music.wav", Reads::issue, 2, 3,
       [](const Scene& s) {
         return reader(s, {"--audio-out", s.target}, "wait 100\n", {"ULTRASND=240,1,1,11,7"});
       }},
      {"shot", "s.png", Reads::issue, 2, 3,
       [](const Scene& s) {
         return reader(s, {"--shots", s.out, "NOSOUND"}, "wait 100\nshot s.png\n");
       }},
      {"extract", "HELP.TXT", Reads::archive, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_QUINTRAL_DAT, {"extract", s.issue, "HELP.TXT"}, s.out);
       }},
      {"pack", "new.dat", Reads::nothing, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_QUINTRAL_DAT, {"pack", s.base + "/stage", s.target}, s.base);
       }},
      {"edition", "style.css", Reads::archive, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_QUINTRAL_DAT, {"edition", s.issue, s.out}, s.base);
       }},
      {"compose", "SBOMB.GDM", Reads::nothing, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_QUINTRAL_COMPOSE,
                     {source("content/music/sbomb.song"), s.target}, s.base);
       }},
      {"stage", "issue.dat", Reads::sources, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_QUINTRAL_STAGE,
                     {"issue", s.issue, s.base + "/staged", s.target}, s.base);
       }},
      // Its other outputs go beside the target, the page's two in a folder of their own.
      {"stage_texts", "issue_texts.inc", Reads::sources, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_QUINTRAL_STAGE, {"texts", s.issue, s.out}, s.base);
       }},
      {"build", "issue.dat", Reads::sources, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_QUINTRAL_DAT, {"build", s.issue, s.target}, s.base);
       }},
      {"kit_font", "kit_font_8x14.inc", Reads::nothing, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_MAKE_KIT_FONT, {QUINTRAL_KIT_FONT_TTF, s.target}, s.base);
       }},
      {"head_font", "HEAD.FNT", Reads::nothing, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_MAKE_HEAD_FONT, {QUINTRAL_HEAD_FONT_TTF, "20", s.target},
                     s.base);
       }},
      {"sound_drv", "SOUND.DRV", Reads::nothing, 1, 1,
       [](const Scene& s) { return tool(QUINTRAL_WRITER_MAKE_SOUND_DRV, {s.target}, s.base); }},
      {"man_page", "quintral.6", Reads::nothing, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_MAKE_MAN_PAGE,
                     {source("README.md"), "0.1.0", "a reader", s.target, "Reading=DESCRIPTION"},
                     s.base);
       }},
      {"icon", "quintral.png", Reads::nothing, 1, 1,
       [](const Scene& s) {
         return tool(QUINTRAL_WRITER_MAKE_ICON, {build("issue-stage/QUINTRA2.PCX"), "32", s.target},
                     s.base);
       }},
  };
  return all;
}

enum class Outcome { written, refused, failed };

struct Hostile {
  const char* name;
  Outcome outcome;
  bool only_for_readers;  // the target is what the writer reads
  // Lays it out; the reason when this system cannot (the case is then left out, saying so).
  std::function<std::string(const Writer&, Scene&)> make;
  bool folder_read_only = false;
  bool traps = false;  // links laid beside the target, which must stay as they are
};

// The issue, archive or folder of sources the writer reads, at the path given.
void put_input(const Writer& w, const std::string& path) {
  if (w.reads == Reads::sources) {
    if (std::string(QUINTRAL_WRITER_QUINTRAL_DAT).empty()) return;
    const auto made =
        testing_support::RunningProgram(tool(QUINTRAL_WRITER_QUINTRAL_DAT, {"new", path}, "/"))
            .finish(60);
    ASSERT_EQ(made.status, 0) << made.err;
  } else if (w.reads == Reads::issue) {
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(testing_support::shipped_archive_path(), path,
                  fs::copy_options::overwrite_existing);
  } else if (w.reads == Reads::archive) {
    std::string error;
    ASSERT_TRUE(
        archive_tools::write_archive(path, {{"HELP.TXT", {'H', 'e', 'l', 'p', '\r', '\n'}}}, error))
        << error;
  }
}

const std::vector<Hostile>& hostiles() {
  static const std::vector<Hostile> all = {
      {"a link to a file outside", Outcome::written, false,
       [](const Writer&, Scene& s) {
         fs::create_symlink(s.outside + "/victim.txt", s.target);
         return std::string();
       }},
      {"links at the names writers once wrote first", Outcome::written, false,
       [](const Writer&, Scene& s) {
         for (const char* suffix : {".part", ".tmp"})
           fs::create_symlink(s.outside + "/victim.txt", s.target + suffix);
         return std::string();
       },
       false, true},
      {"the issue itself", Outcome::refused, true,
       [](const Writer& w, Scene& s) {
         if (w.reads == Reads::sources) {
           // The sources beside the outputs, whose table is the target (and is the page's table of
           // the texts step, which it writes in the folder "issue" of its outputs' folder).
           s.issue = s.out + "/issue";
           put_input(w, s.issue);
           s.target = read_file_of(w.reads, s);
         } else {
           s.issue = s.target;
           put_input(w, s.issue);
         }
         return std::string();
       }},
      {"a link to the issue", Outcome::refused, true,
       [](const Writer& w, Scene& s) {
         fs::create_symlink(read_file_of(w.reads, s), s.target);
         return std::string();
       }},
      {"a hard link of the issue", Outcome::refused, true,
       [](const Writer& w, Scene& s) {
         fs::create_hard_link(read_file_of(w.reads, s), s.target);
         return std::string();
       }},
      {"a device that fails", Outcome::failed, false,
       [](const Writer&, Scene& s) {
         // A node of the full device, of its own.
         if (::mknod(s.target.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
           return std::string("no device node can be made here: ") + std::strerror(errno);
         return std::string();
       }},
      {"a folder that cannot be written to", Outcome::failed, false,
       [](const Writer&, Scene& s) {
         // As root, the writer runs as nobody, to whom the folder is closed.
         ::chmod(s.out.c_str(), 0555);
         return std::string();
       },
       true},
  };
  return all;
}

Scene make_scene(const Writer& w, std::size_t index) {
  Scene s;
  s.base = testing_support::make_scratch_directory(std::string("outputs-") + w.name + "-" +
                                                   std::to_string(index));
  s.out = s.base + "/out";
  s.outside = s.base + "/outside";
  s.issues = s.base + "/issues";
  s.tmp = s.base + "/tmp";
  for (const std::string& folder : {s.out, s.outside, s.issues, s.tmp, s.base + "/stage"})
    fs::create_directories(folder);
  ::chmod(s.tmp.c_str(), 01777);
  std::ofstream(s.outside + "/victim.txt") << "the user's own";
  std::ofstream(s.base + "/stage/A.TXT") << "an entry";
  s.target = s.out + "/" + w.target_name;
  s.issue = s.issues + (w.reads == Reads::issue     ? "/quintra2.dat"
                        : w.reads == Reads::sources ? "/issue"
                                                    : "/issue.dat");
  put_input(w, s.issue);
  return s;
}

void PrintTo(const Writer& w, std::ostream* out) { *out << w.name; }

class Outputs : public ::testing::TestWithParam<Writer> {};

TEST_P(Outputs, EveryHostileTargetLeavesEverythingOutsideItsFolderAsItWas) {
  const Writer& w = GetParam();
  std::vector<std::string> left_out;
  for (std::size_t i = 0; i < hostiles().size(); ++i) {
    const Hostile& h = hostiles()[i];
    if (h.only_for_readers && w.reads == Reads::nothing) continue;
    SCOPED_TRACE(h.name);
    Scene s = make_scene(w, i);
    if (const std::string why = h.make(w, s); !why.empty()) {
      left_out.push_back(std::string(h.name) + " (" + why + ")");
      continue;
    }
    const auto out_before = tree_state(s.out), outside_before = tree_state(s.outside),
               issues_before = tree_state(s.issues);
    Launch launch = w.launch(s);
    if (launch.binary.empty()) GTEST_SKIP() << w.name << " is not built here";
    launch.as_nobody = h.folder_read_only && ::geteuid() == 0;
    const auto result = testing_support::RunningProgram(launch).finish(120);
    ASSERT_FALSE(result.killed);
    EXPECT_EQ(tree_state(s.outside), outside_before);
    EXPECT_EQ(tree_state(s.issues), issues_before);
    const std::string last_line =
        result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
    switch (h.outcome) {
      case Outcome::written: {
        EXPECT_EQ(result.status, 0) << result.err;
        struct stat info {};
        ASSERT_EQ(::lstat(s.target.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link was not replaced";
        if (h.traps) {
          for (const char* suffix : {".part", ".tmp"})
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(s.target + suffix))) << suffix;
        }
        break;
      }
      case Outcome::refused:
        EXPECT_EQ(result.status, w.refused_status) << result.err;
        EXPECT_NE(last_line.find(w.reads == Reads::issue ? "it is the issue, which is only read"
                                 : w.reads == Reads::sources
                                     ? "it is a source of the issue, which is only read"
                                     : "it is the archive being read"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(tree_state(s.out), out_before);
        break;
      case Outcome::failed:
        EXPECT_EQ(result.status, w.failed_status) << result.err;
        EXPECT_FALSE(last_line.empty());
        EXPECT_EQ(tree_state(s.out), out_before);
        break;
    }
    // What went wrong, if anything, in one line (the edition's notes on what a small archive
    // lacks come before it).
    if (std::string(w.name) != "edition") {
      EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    ::chmod(s.out.c_str(), 0755);
  }
  if (!left_out.empty()) {
    std::string text;
    for (const std::string& l : left_out) text += (text.empty() ? "" : "; ") + l;
    RecordProperty("left_out", text);
    std::printf("[  NOTE    ] %s: left out: %s\n", w.name, text.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, Outputs, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer>& p) {
                           return std::string(p.param.name);
                         });

// quintral-dat new FOLDER writes the template only into a new folder or an empty one. Anything
// else at FOLDER (a link to a file outside, a folder that holds something, a device) is refused
// and stays as it was, and where the template cannot be written (a folder closed to the writer)
// nothing of it is left. Each in one line; nothing outside the target's folder changes.
TEST(OutputsOfNew, TheTemplateGoesOnlyIntoANewOrAnEmptyFolder) {
  if (std::string(QUINTRAL_WRITER_QUINTRAL_DAT).empty())
    GTEST_SKIP() << "quintral-dat is not built here";
  struct Case {
    const char* name;
    bool written;
    std::function<std::string(const Scene&)> make;  // the reason when this system cannot
    bool folder_read_only = false;
  };
  const std::vector<Case> cases = {
      {"nothing there", true, [](const Scene&) { return std::string(); }},
      {"an empty folder", true,
       [](const Scene& s) {
         fs::create_directory(s.target);
         return std::string();
       }},
      {"a link to a file outside", false,
       [](const Scene& s) {
         fs::create_symlink(s.outside + "/victim.txt", s.target);
         return std::string();
       }},
      {"a link to a folder outside that holds a file", false,
       [](const Scene& s) {
         fs::create_symlink(s.outside, s.target);
         return std::string();
       }},
      {"a folder that holds a file", false,
       [](const Scene& s) {
         fs::create_directory(s.target);
         std::ofstream(s.target + "/toc.txt") << "the editor's own";
         return std::string();
       }},
      {"a device", false,
       [](const Scene& s) {
         if (::mknod(s.target.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
           return std::string("no device node can be made here: ") + std::strerror(errno);
         return std::string();
       }},
      {"a folder that cannot be written to", false,
       [](const Scene& s) {
         ::chmod(s.out.c_str(), 0555);
         return std::string();
       },
       true},
  };
  const Writer none{"new", "issue", Reads::nothing, 1, 1, nullptr};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Scene s = make_scene(none, 100 + i);
    if (const std::string why = c.make(s); !why.empty()) {
      std::printf("[  NOTE    ] new: left out: %s (%s)\n", c.name, why.c_str());
      continue;
    }
    const auto out_before = tree_state(s.out), outside_before = tree_state(s.outside);
    Launch launch = tool(QUINTRAL_WRITER_QUINTRAL_DAT, {"new", s.target}, s.base);
    launch.as_nobody = c.folder_read_only && ::geteuid() == 0;
    const auto result = testing_support::RunningProgram(launch).finish(60);
    ASSERT_FALSE(result.killed);
    EXPECT_EQ(tree_state(s.outside), outside_before);
    EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (c.written) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s.target + "/toc.txt")));
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(s.target + "/pictures/welcome.png")));
    } else {
      EXPECT_EQ(result.status, 1) << result.err;
      EXPECT_FALSE(result.err.empty());
      EXPECT_EQ(tree_state(s.out), out_before);
    }
    ::chmod(s.out.c_str(), 0755);
  }
}

// A device or a descriptor is a fair output: the trace to /dev/stderr goes where the shell sent
// standard error (here a pipe), and /dev/stderr is the link it was.
TEST(OutputsInPlace, TheTraceGoesToStandardErrorAsTheShellOpenedIt) {
  const std::string dir = testing_support::make_scratch_directory("outputs-stderr");
  testing_support::copy_issue(dir);
  const std::string before = fs::read_symlink("/dev/stderr").string();
  const auto result = testing_support::run_program(
      {"--headless", "--script", testing_support::write_script("outputs-stderr", "wait 100\n"),
       "--trace", "/dev/stderr", "NOSOUND"},
      dir);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find(" dos_set_break_handler 1\n"), std::string::npos)
      << result.err.substr(0, 200);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stderr")));
  EXPECT_EQ(fs::read_symlink("/dev/stderr").string(), before);
  EXPECT_EQ(testing_support::names_in(dir), std::vector<std::string>{"quintra2.dat"});
}

}  // namespace
