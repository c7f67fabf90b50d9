// The one writer of every output (os/output_file.h) against what a folder may hold at the target
// and beside it: a link is replaced, never followed; a trap at the name it is about to take is
// neither followed nor removed; a failure leaves the target and its folder as they were; a file
// only read is never written, by any name; a device or a FIFO is written in place and never
// removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/output_file.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;
using testing_support::names_in;
using testing_support::tree_state;

void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Place {
  std::string folder;   // the target's
  std::string outside;  // a folder beside it, holding victim.txt
  std::string target;
};

Place make_place(const std::string& name) {
  const std::string base = testing_support::make_scratch_directory("output-file-" + name);
  Place p{base + "/out", base + "/outside", base + "/out/result.txt"};
  fs::create_directories(p.folder);
  fs::create_directories(p.outside);
  put(p.outside + "/victim.txt", "the user's own");
  return p;
}

bool write(const std::string& path, const std::string& text, std::string& error) {
  return os::write_file(path, text, error);
}

TEST(OutputFile, ALinkAtTheTargetIsReplacedNeverFollowed) {
  struct Case {
    const char* name;
    void (*make)(const Place&);
  };
  const Case cases[] = {
      {"to a file",
       [](const Place& p) { fs::create_symlink(p.outside + "/victim.txt", p.target); }},
      {"dangling",
       [](const Place& p) { fs::create_symlink(p.outside + "/nothing.txt", p.target); }},
      {"to a folder", [](const Place& p) { fs::create_directory_symlink(p.outside, p.target); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Place p = make_place(std::string("link-") + c.name);
    c.make(p);
    const auto outside = tree_state(p.outside);
    std::string error;
    ASSERT_TRUE(write(p.target, "new", error)) << error;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p.target)));
    EXPECT_EQ(file_text(p.target), "new");
    EXPECT_EQ(names_in(p.folder), std::vector<std::string>{"result.txt"});
    EXPECT_EQ(tree_state(p.outside), outside);
  }
}

TEST(OutputFile, ATrapAtTheNameItTakesIsNeitherFollowedNorRemoved) {
  const Place p = make_place("trap");
  // The names a writer of old took, and the very name this one is about to take.
  const std::vector<std::string> traps = {p.target + ".part", p.target + ".tmp",
                                          p.folder + "/.result.txt.TRAPTRAP00.tmp"};
  for (const std::string& trap : traps) fs::create_symlink(p.outside + "/victim.txt", trap);
  const auto folder = tree_state(p.folder);
  const auto outside = tree_state(p.outside);
  os::take_temporary_part_once("TRAPTRAP00");
  std::string error;
  ASSERT_TRUE(write(p.target, "new", error)) << error;
  EXPECT_EQ(file_text(p.target), "new");
  EXPECT_EQ(tree_state(p.outside), outside);
  // Every trap is still the link it was; only the target is new.
  std::vector<std::string> now = tree_state(p.folder);
  std::erase_if(now, [](const std::string& line) { return line.rfind("result.txt ", 0) == 0; });
  EXPECT_EQ(now, folder);
}

TEST(OutputFile, AFailureLeavesTheTargetAndItsFolderAsTheyWere) {
  const Place p = make_place("failure");
  put(p.target, "the old one");
  const auto folder = tree_state(p.folder);
  // A file-size limit of 100 bytes in a child: the write past it fails.
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = write(p.target, std::string(1000, 'x'), error);
    ::_exit(!written && error == std::strerror(EFBIG) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the write did not fail as a full disk would";
  EXPECT_EQ(tree_state(p.folder), folder);

  // A folder that is not there, a folder at the target: nothing made.
  std::string error;
  EXPECT_FALSE(write(p.folder + "/no-such/result.txt", "x", error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  fs::create_directories(p.folder + "/sub");
  const auto with_sub = tree_state(p.folder);
  EXPECT_FALSE(write(p.folder + "/sub", "x", error));
  EXPECT_EQ(error, "it is a folder");
  EXPECT_EQ(tree_state(p.folder), with_sub);
}

TEST(OutputFile, AFileOnlyReadIsNeverWrittenByAnyName) {
  const Place p = make_place("read-only");
  const std::string input = p.outside + "/issue.dat";
  put(input, "the issue");
  fs::create_hard_link(input, p.folder + "/hard.dat");
  fs::create_symlink(input, p.folder + "/soft.dat");
  const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const auto folder = tree_state(p.folder), outside = tree_state(p.outside);
  {
    const os::ReadOnlyInput guard(fd, "it is the issue, which is only read");
    for (const std::string& name : {input, p.folder + "/hard.dat", p.folder + "/soft.dat",
                                    p.folder + "/../outside/./issue.dat"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(os::read_only_reason(name), "it is the issue, which is only read");
      std::string error;
      EXPECT_FALSE(write(name, "over it", error));
      EXPECT_EQ(error, "it is the issue, which is only read");
      os::OutputFile at_once;
      EXPECT_FALSE(at_once.open(name, os::Publish::at_once, error));
    }
    // The descriptor of the issue itself, by its descriptor name.
    EXPECT_EQ(os::read_only_reason("/dev/fd/" + std::to_string(fd)),
              "it is the issue, which is only read");
    EXPECT_EQ(os::read_only_reason(p.target), "");
  }
  EXPECT_EQ(tree_state(p.folder), folder);
  EXPECT_EQ(tree_state(p.outside), outside);
  // Once the guard is gone, the file is an output like any other.
  EXPECT_EQ(os::read_only_reason(input), "");
  ::close(fd);
}

TEST(OutputFile, ADeviceIsWrittenInPlaceAndNeverRemoved) {
  const Place p = make_place("device");
  // A node of its own where one can be made, else the system's.
  std::string full = p.folder + "/full";
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) full = "/dev/full";
  std::string null = p.folder + "/null";
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) null = "/dev/null";
  const auto folder = tree_state(p.folder);
  std::string error;
  EXPECT_TRUE(write(null, "into nothing", error)) << error;
  EXPECT_FALSE(write(full, std::string(100000, 'x'), error));
  EXPECT_EQ(error, std::strerror(ENOSPC));
  // The trace's way: put in place at once; its failure leaves the device too.
  os::OutputFile trace;
  ASSERT_TRUE(trace.open(full, os::Publish::at_once, error)) << error;
  EXPECT_FALSE(trace.seekable());
  EXPECT_FALSE(trace.write("x", 1, error) && trace.commit(error));
  trace.abandon();
  struct stat info {};
  ASSERT_EQ(::lstat(full.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(tree_state(p.folder), folder);
}

TEST(OutputFile, AFifoIsWrittenInPlaceOnlyWhileAProcessReadsIt) {
  const Place p = make_place("fifo");
  const std::string fifo = p.folder + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  // No reader: refused at once, not waited on.
  EXPECT_FALSE(write(fifo, "lost", error));
  EXPECT_EQ(error, "it is a FIFO that no process reads");
  // A reader: the bytes go through it, and it stays a FIFO.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(write(fifo, "through", error)) << error;
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(OutputFile, ADescriptorNameWritesToThatDescriptorAsTheShellOpenedIt) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::string error;
  for (const std::string& name : {"/dev/fd/" + std::to_string(pipe_ends[1]),
                                  "/proc/self/fd/" + std::to_string(pipe_ends[1])}) {
    SCOPED_TRACE(name);
    os::OutputFile out;
    ASSERT_TRUE(out.open(name, os::Publish::at_once, error)) << error;
    EXPECT_FALSE(out.seekable());
    EXPECT_TRUE(out.write("line\n", 5, error));
    EXPECT_TRUE(out.commit(error));
    char got[8] = {};
    EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 5);
  }
  // The reading end is not one to write to.
  EXPECT_FALSE(write("/dev/fd/" + std::to_string(pipe_ends[0]), "x", error));
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST(OutputFile, TheNewFileIsInPlaceOnlyWhenCompleteOrAtOnceForALog) {
  const Place p = make_place("publish");
  put(p.target, "the old one");
  ::chmod(p.target.c_str(), 0600);
  std::string error;
  {
    os::OutputFile out;
    ASSERT_TRUE(out.open(p.target, os::Publish::when_complete, error)) << error;
    ASSERT_TRUE(out.write("new", 3, error));
    EXPECT_EQ(file_text(p.target), "the old one");
    EXPECT_EQ(names_in(p.folder).size(), 2u) << "the new file beside it";
    ASSERT_TRUE(out.write_at(0, "N", 1, error));
    ASSERT_TRUE(out.commit(error)) << error;
  }
  EXPECT_EQ(file_text(p.target), "New");
  EXPECT_EQ(fs::status(p.target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write)
      << "a private file stays private";
  {
    os::OutputFile abandoned;
    ASSERT_TRUE(abandoned.open(p.target, os::Publish::when_complete, error));
    ASSERT_TRUE(abandoned.write("lost", 4, error));
  }
  EXPECT_EQ(file_text(p.target), "New");
  EXPECT_EQ(names_in(p.folder), std::vector<std::string>{"result.txt"});
  {
    os::OutputFile log;
    ASSERT_TRUE(log.open(p.target, os::Publish::at_once, error));
    ASSERT_TRUE(log.write("first line\n", 11, error));
    EXPECT_EQ(file_text(p.target), "first line\n") << "a log is there as it is written";
    EXPECT_EQ(names_in(p.folder), std::vector<std::string>{"result.txt"});
  }
  EXPECT_EQ(file_text(p.target), "first line\n") << "and stays, whatever ends it";
}

}  // namespace
