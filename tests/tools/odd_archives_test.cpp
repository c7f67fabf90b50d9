// quintral-dat given, in place of an archive (or of pack's folder), what is no archive file: a
// FIFO that no process writes, /dev/zero, a sparse file of 2 GB (one byte past the largest
// archive) and one of 2 GB less a byte, all zeros. Every command refuses it with one line, at once
// and within 64 MB: a child that hangs is killed after its time and fails the case; the memory is
// bounded by the child's address space (ulimit -v), except under AddressSanitizer, whose shadow
// memory alone reserves far more address space than that.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUINTRAL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUINTRAL_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

#ifdef QUINTRAL_ADDRESS_SANITIZER
constexpr bool limit_memory = false;
#else
constexpr bool limit_memory = true;
#endif

const std::string quintral_dat = std::string(QUINTRAL_BUILD_DIR) + "/quintral-dat";

TEST(OddArchives, EveryCommandRefusesWhatIsNoArchiveFileWithOneLineAtOnce) {
  const std::string dir = testing_support::make_scratch_directory("odd-archives");
  const std::string fifo = dir + "/fifo.dat", too_big = dir + "/too-big.dat",
                    zeros = dir + "/zeros.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Sparse: they take no room on the disk.
  for (const std::string& sparse : {too_big, zeros}) std::ofstream{sparse};
  fs::resize_file(too_big, 2147483648u);
  fs::resize_file(zeros, 2147483647u);
  fs::create_directories(dir + "/out");
  if (!limit_memory)
    std::printf(
        "[  NOTE    ] the children's memory is not bounded: AddressSanitizer reserves more address "
        "space than the bound\n");

  struct Input {
    std::string path;
    std::string reason;  // a part of the line
  };
  const Input inputs[] = {
      {fifo, "not a plain file"},
      {"/dev/zero", "not a plain file"},
      {too_big, "larger than any archive"},
      {zeros, "the entry count is 0"},
  };
  for (const Input& input : inputs) {
    const std::vector<std::vector<std::string>> commands = {
        {"list", input.path},
        {"check", input.path},
        {"extract", input.path, "HELP.TXT"},
        {"edition", input.path, dir + "/out"},
        {"pack", input.path, dir + "/out/new.dat"},
    };
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0] + " " + input.path);
      testing_support::Launch launch;
      launch.binary = "/bin/sh";
      launch.arguments = {
          "-c", std::string(limit_memory ? "ulimit -v 65536 && " : "") + "exec \"$0\" \"$@\"",
          quintral_dat};
      launch.arguments.insert(launch.arguments.end(), command.begin(), command.end());
      launch.directory = dir + "/out";
      const auto result = testing_support::RunningProgram(launch).finish(30);
      ASSERT_FALSE(result.killed) << "it hung";
      EXPECT_EQ(result.signal, 0) << result.err;
      EXPECT_EQ(result.status, 1) << result.err;
      const std::string said = result.out + result.err;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      // pack's folder is refused as a folder; every other command names the reason.
      EXPECT_NE(said.find(command[0] == "pack" ? "not a folder" : input.reason), std::string::npos)
          << said;
    }
  }
  EXPECT_TRUE(testing_support::names_in(dir + "/out").empty());
}

}  // namespace
