// The DOS files: 1-based positions, text lines, names without letter case, refused names,
// file numbers and handles, and the run time's failures. Each test runs in a scratch directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "support/dos_calls.h"
#include "support/files.h"
#include "support/virtual_host.h"

namespace {

namespace fs = std::filesystem;
using testing_support::failure_of;
using testing_support::file_text;
using testing_support::get;
using testing_support::names_in;

// A fresh current directory inside a fresh parent, so that a test can see whether anything was
// written beside it.
class DosFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Kept before the change of directory, because TearDown needs a way back out of the scratch
    // directory.
    original_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "quintral-dos-files-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable string.
    // If it fails, the fatal assertion ends SetUp here and the test body is not run.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    parent_ = pattern;
    fs::create_directory(parent_ / "current");
    fs::current_path(parent_ / "current");
  }
  void TearDown() override {
    machine::reset_files();
    // Step out before the tree goes: with its current directory deleted, the process could not
    // answer the current_path() call of the next SetUp.
    fs::current_path(original_);
    fs::remove_all(parent_);
  }

  // Puts a file in place without the DOS calls, so the name keeps its letter case and the run does
  // not count the file as its own. Binary mode keeps CR and LF as given, and the temporary stream
  // closes at the end of the statement, so the bytes can be read back at once.
  static void write_host_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  testing_support::MachineFixture fixture_;
  fs::path original_;
  // The directory mkdtemp made. The tests' "../" names land here, and TearDown removes it with
  // everything below it.
  fs::path parent_;
};

TEST_F(DosFiles, PositionsAreOneBasedAndReadingPastTheEndGivesNothing) {
  dos_open(1, "work.bin", DosOpenMode::output);
  dos_put(1, 1, "abc", 3);
  dos_put(1, 5, "Z", 1);  // the byte between is written as 0
  dos_close(1);
  // The explicit length 5 is needed because the text holds a zero byte; without it the expected
  // string would stop after "abc".
  EXPECT_EQ(file_text("WORK.BIN"), std::string("abc\0Z", 5));

  dos_open(1, "work.bin", DosOpenMode::binary_read);
  EXPECT_EQ(dos_file_length(1), 5);
  EXPECT_EQ(get(1, 1, 3), "abc");
  EXPECT_EQ(get(1, 5, 1), "Z");
  EXPECT_EQ(get(1, 4, 10), std::string("\0Z", 2)) << "fewer at the end";
  EXPECT_EQ(get(1, 6, 4), "") << "the position just past the end";
  EXPECT_EQ(get(1, 1000, 4), "");
  EXPECT_EQ(get(1, 0, 4), "") << "below position 1";
  EXPECT_EQ(get(1, -7, 4), "");
  EXPECT_EQ(get(1, 2, 0), "");

  char next[8] = {};
  // Leaves the file's position at 2, which is where the dos_get_next below has to carry on.
  EXPECT_EQ(get(1, 1, 1), "a");
  EXPECT_EQ(dos_get_next(1, next, 2), 2) << "reading on from where the last read ended";
  EXPECT_EQ(std::string(next, 2), "bc");
  EXPECT_FALSE(dos_eof(1));
  // Eight bytes are asked for, but only positions 4 and 5 remain. Reading the last byte is enough
  // to make dos_eof true; it does not take a further, empty read.
  EXPECT_EQ(dos_get_next(1, next, 8), 2);
  EXPECT_TRUE(dos_eof(1));
  EXPECT_EQ(dos_get_next(1, next, 8), 0);
}

// A working file is made afresh. The run's own of that name is replaced whole; any other file
// of that name, a link among them, is left as it is and the run ends.
TEST_F(DosFiles, OutputMakesANewFileAndReplacesOnlyTheRunsOwn) {
  dos_open(3, "old.dat", DosOpenMode::output);
  dos_put(3, 1, "a much longer earlier content", 29);
  dos_close(3);
  dos_open(3, "old.dat", DosOpenMode::output);
  EXPECT_EQ(dos_file_length(3), 0);
  dos_put(3, 1, "new", 3);
  dos_close(3);
  EXPECT_EQ(file_text("OLD.DAT"), "new");

  write_host_file("THEIRS.DAT", "the user's");
  write_host_file("../target.txt", "outside");
  fs::create_symlink("../target.txt", "LINK.DAT");
  fs::create_symlink("../nothing.txt", "DANGLING.DAT");
  for (const char* name : {"theirs.dat", "link.dat", "dangling.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failure_of([&] { dos_open(4, name, DosOpenMode::output); }),
              std::string("cannot create ") + name +
                  ": access denied (a file of that name is there that this run did not make)");
  }
  EXPECT_EQ(failure_of([] { dos_open(4, "Quintra2.Dat", DosOpenMode::output); }),
            "cannot create Quintra2.Dat: access denied (the issue is only read)");
  EXPECT_EQ(file_text("THEIRS.DAT"), "the user's");
  EXPECT_EQ(file_text("../target.txt"), "outside");
  EXPECT_FALSE(fs::exists("../nothing.txt"));
  EXPECT_EQ(names_in("."),
            (std::vector<std::string>{"DANGLING.DAT", "LINK.DAT", "OLD.DAT", "THEIRS.DAT"}));
  EXPECT_EQ(dos_free_file_number(), 1) << "a refused open leaves the number free";
}

TEST_F(DosFiles, LetterCaseDoesNotMatter) {
  dos_open(1, "q2intro.gdm", DosOpenMode::output);
  dos_put(1, 1, "GDM", 3);
  dos_close(1);
  EXPECT_EQ(names_in("."), std::vector<std::string>{"Q2INTRO.GDM"}) << "created upper case";
  EXPECT_TRUE(dos_file_exists("Q2intro.GDM"));
  // The number and the spelling both differ from those the file was made with; the name still
  // leads to the same bytes.
  dos_open(2, "Q2INTRO.gdm", DosOpenMode::binary_read);
  EXPECT_EQ(get(2, 1, 3), "GDM");
  dos_close(2);
  dos_delete("q2INTRO.GDM");
  EXPECT_FALSE(dos_file_exists("q2intro.gdm"));
  EXPECT_TRUE(names_in(".").empty());

  // A file already there in lower case is the one every spelling reaches.
  write_host_file("lower.txt", "old");
  dos_open(1, "LOWER.TXT", DosOpenMode::input);
  EXPECT_EQ(get(1, 1, 3), "old");
  dos_close(1);
  EXPECT_TRUE(dos_file_exists("Lower.Txt"));
}

TEST_F(DosFiles, NamesThatAreNotPlainNeverReachTheFileSystem) {
  // Both letter cases are laid out beside the folder, because a name that slipped through might be
  // used as typed or in upper case.
  write_host_file("../x", "outside");
  write_host_file("../X", "outside");
  // Paths with either slash, a drive letter, the empty name, the two dot names, a blank and a
  // control character.
  const char* const names[] = {"../x", "a/b", "", ".", "..", "..\\x", "c:x", "a b", "tab\tname"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dos_file_exists(name));
    // The same refusal is expected in each mode. For reading it must come before the search for
    // the file, or "../x", which exists, would open.
    for (DosOpenMode mode : {DosOpenMode::input, DosOpenMode::binary_read, DosOpenMode::output})
      EXPECT_NE(failure_of([&] { dos_open(1, name, mode); }).find("not a plain DOS file name"),
                std::string::npos);
    EXPECT_NE(failure_of([&] { dos_delete(name); }).find("delete"), std::string::npos);
  }
  EXPECT_EQ(file_text("../x"), "outside");
  EXPECT_EQ(file_text("../X"), "outside");
  // Capital letters sort before small ones, hence "X" ahead of "current".
  EXPECT_EQ(names_in(parent_), (std::vector<std::string>{"X", "current", "x"}));
  EXPECT_TRUE(names_in(".").empty());
  EXPECT_EQ(dos_free_file_number(), 1) << "a refused open leaves the number free";
}

TEST_F(DosFiles, MissingFilesAreTheRunTimesFailures) {
  EXPECT_FALSE(dos_file_exists("missing.txt"));
  EXPECT_EQ(failure_of([] { dos_open(1, "missing.txt", DosOpenMode::input); }),
            "cannot open missing.txt: file not found");
  EXPECT_EQ(failure_of([] { dos_open(1, "missing.txt", DosOpenMode::binary_read); }),
            "cannot open missing.txt: file not found");
  EXPECT_EQ(failure_of([] { dos_delete("missing.txt"); }),
            "cannot delete missing.txt: file not found");
  fs::create_directory("DIR.TXT");
  EXPECT_FALSE(dos_file_exists("dir.txt")) << "a directory is not a file";
  EXPECT_EQ(failure_of([] { dos_open(1, "dir.txt", DosOpenMode::input); }),
            "cannot open dir.txt: file not found");
  // The directory is empty, and a plain remove call would take an empty directory away. The check
  // after this one makes sure it is still there.
  EXPECT_NE(failure_of([] { dos_delete("dir.txt"); }), "(no failure)");
  EXPECT_TRUE(fs::is_directory("DIR.TXT"));
}

TEST_F(DosFiles, MisusedNumbersAreTheRunTimesFailures) {
  // The file exists, so the failures for numbers 0 and 256 below come from the numbers and not
  // from a missing file. Together with the open of 255 in NumbersAndHandles they mark the range as
  // 1 to 255.
  write_host_file("A.TXT", "a");
  char byte = 0;
  EXPECT_NE(failure_of([&] { dos_get(4, 1, &byte, 1); }), "(no failure)") << "not open";
  EXPECT_NE(failure_of([&] { dos_put(4, 1, &byte, 1); }), "(no failure)");
  EXPECT_NE(failure_of([] { dos_open(0, "a.txt", DosOpenMode::input); }), "(no failure)");
  EXPECT_NE(failure_of([] { dos_open(256, "a.txt", DosOpenMode::input); }), "(no failure)");
  dos_open(4, "a.txt", DosOpenMode::input);
  EXPECT_NE(failure_of([] { dos_open(4, "a.txt", DosOpenMode::input); }), "(no failure)")
      << "number in use";
  EXPECT_NE(failure_of([&] { dos_put(4, 1, &byte, 1); }).find("write"), std::string::npos)
      << "open for reading";
  dos_open(5, "b.txt", DosOpenMode::output);
  // Writing below position 1 ends the run, whereas reading there merely gives nothing.
  EXPECT_NE(failure_of([&] { dos_put(5, 0, &byte, 1); }).find("write"), std::string::npos);
  // Closing a number that is not open does nothing.
  dos_close(7);
  // These three lie outside 1 to 255: closing accepts numbers that opening refuses.
  dos_close(0);
  dos_close(-1);
  dos_close(300);
}

TEST_F(DosFiles, TextLinesEndWithCrLfOrLf) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string long_line(511, 'x');
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},
      {"a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"", {}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"lone\rcr\n", {"lone\rcr"}},
      {"ends in cr\r", {"ends in cr\r"}},
      {long_line + "\r\nnext", {long_line, "next"}},         // CR LF inside the first read piece
      {long_line + "y\r\nnext", {long_line + "y", "next"}},  // CR and LF in two pieces
      {std::string(1500, 'w') + "\n", {std::string(1500, 'w')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text of " << c.text.size() << " bytes");
    write_host_file("LINES.TXT", c.text);
    dos_open(1, "lines.txt", DosOpenMode::input);
    std::vector<std::string> lines;
    std::string line = "stale";
    while (dos_line_input(1, line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(line, "") << "the end of the file gives an empty line";
    EXPECT_TRUE(dos_eof(1));
    dos_close(1);
  }
}

// Reads are served from memory (the run's own bytes, a piece read ahead) but always find what
// the run wrote last: a number open for reading sees the writes of another on the same file, its
// length and end move with them, and so for a working file too large to be kept in memory,
// which is read from the folder, and for a file the run did not make.
TEST_F(DosFiles, ReadsFindEveryWriteOfTheRun) {
  for (const std::size_t size : {std::size_t{10}, std::size_t{(8 << 20) + 5}}) {
    SCOPED_TRACE(size);
    const std::string first(size, 'a');
    dos_open(1, "grow.bin", DosOpenMode::output);
    dos_put(1, 1, first.data(), static_cast<std::int32_t>(first.size()));
    dos_open(2, "GROW.BIN", DosOpenMode::input);
    std::string line;
    EXPECT_TRUE(dos_line_input(2, line));
    EXPECT_EQ(line.size(), size);
    EXPECT_TRUE(dos_eof(2));
    dos_put(1, static_cast<std::int32_t>(size) + 1, "\nnext line\n", 11);
    EXPECT_FALSE(dos_eof(2)) << "the file grew";
    EXPECT_EQ(dos_file_length(2), static_cast<std::int32_t>(size) + 11);
    EXPECT_TRUE(dos_line_input(2, line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(dos_line_input(2, line));
    EXPECT_EQ(line, "next line");
    dos_put(1, 3, "XY", 2);
    EXPECT_EQ(get(2, 1, 5), "aaXYa") << "a write over bytes read before";
    dos_close(1);
    dos_close(2);
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(machine::read_whole_file("grow.bin", whole));
    EXPECT_EQ(whole.size(), size + 11);
    EXPECT_EQ(file_text("GROW.BIN"), "aaXY" + first.substr(4) + "\nnext line\n")
        << "written whole to the folder";
    dos_delete("grow.bin");
  }
  // A file the run did not make, read line by line past its read-ahead pieces.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  write_host_file("MANY.TXT", text);
  dos_open(3, "many.txt", DosOpenMode::input);
  std::string line;
  int count = 0;
  while (dos_line_input(3, line)) EXPECT_EQ(line, "line " + std::to_string(count++));
  EXPECT_EQ(count, 3000);
  EXPECT_EQ(dos_file_length(3), static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(get(3, 7, 6), "\nline ");
  dos_close(3);
}

TEST_F(DosFiles, NumbersAndHandles) {
  write_host_file("A", "0123456789");
  write_host_file("B", "xy");
  EXPECT_EQ(dos_free_file_number(), 1);
  dos_open(1, "a", DosOpenMode::binary_read);
  EXPECT_EQ(dos_free_file_number(), 2);
  dos_open(2, "b", DosOpenMode::binary_read);
  // Handles follow the order of opening, not the file number, so number 9 gets handle 7. The same
  // file is open under number 1 as well, with a handle of its own.
  dos_open(9, "a", DosOpenMode::input);
  EXPECT_EQ(dos_file_handle(1), 5) << "0..4 are DOS's standard handles";
  EXPECT_EQ(dos_file_handle(2), 6);
  EXPECT_EQ(dos_file_handle(9), 7);

  char bytes[16] = {};
  EXPECT_EQ(machine::handle_read(5, 3, bytes, 4), 4) << "0-based offset";
  EXPECT_EQ(std::string(bytes, 4), "3456");
  EXPECT_EQ(machine::handle_read(5, 8, bytes, 16), 2);
  // At the end of the file a read gives 0; -1 is kept for handles that stand for no open file.
  EXPECT_EQ(machine::handle_read(5, 10, bytes, 16), 0);
  EXPECT_EQ(machine::handle_length(5), 10);
  EXPECT_EQ(machine::handle_length(6), 2);
  EXPECT_EQ(machine::handle_read(4, 0, bytes, 1), -1) << "a standard handle is no file of ours";
  EXPECT_EQ(machine::handle_length(8), -1);

  dos_close(1);
  EXPECT_EQ(machine::handle_read(5, 0, bytes, 1), -1) << "closed";
  // The lowest free number is given, although 2 and 9 are still in use.
  EXPECT_EQ(dos_free_file_number(), 1);
  dos_open(3, "b", DosOpenMode::binary_read);
  EXPECT_EQ(dos_file_handle(3), 5) << "a freed handle is given again";

  // Fills the gaps between the numbers already open. The loop stops short of 255, because once
  // that is taken too, dos_free_file_number fails instead of returning.
  for (std::int16_t n = dos_free_file_number(); n != 255; n = dos_free_file_number())
    dos_open(n, "b", DosOpenMode::binary_read);
  dos_open(255, "b", DosOpenMode::binary_read);
  EXPECT_NE(failure_of([] { dos_free_file_number(); }).find("too many"), std::string::npos);

  machine::reset(machine::Profile{});
  EXPECT_EQ(dos_free_file_number(), 1) << "a reset closes every file";
  EXPECT_EQ(machine::handle_length(5), -1);
}

TEST_F(DosFiles, DeleteRemovesTheFile) {
  write_host_file("WORK.PCX", "x");
  dos_delete("work.pcx");
  EXPECT_FALSE(fs::exists("WORK.PCX"));
  EXPECT_EQ(failure_of([] { dos_delete("work.pcx"); }), "cannot delete work.pcx: file not found");
}

// At the end of a run: the files the run made and has not deleted go, open or not; whatever else
// is in the folder stays, the issue too.
TEST_F(DosFiles, TheWorkingFilesLeftByARunAreRemovedAndNothingElse) {
  write_host_file("quintra2.dat", "issue");
  write_host_file("NOTES.TXT", "the user's");
  dos_open(1, "fontn0.pcx", DosOpenMode::output);
  dos_close(1);
  dos_open(2, "Q2INTRO.GDM", DosOpenMode::output);
  dos_close(2);
  // The run has already deleted this one, so the final removal must cope with a working file that
  // is no longer there.
  dos_delete("q2intro.gdm");
  dos_open(3, "head.fnt", DosOpenMode::output);
  dos_close(3);
  dos_open(3, "head.fnt", DosOpenMode::input);  // still open
  // A working file that something else took the place of is no longer the run's.
  dos_open(4, "swapped.pcx", DosOpenMode::output);
  dos_close(4);
  fs::remove("SWAPPED.PCX");
  // The name is one the run created, but the file is another, so the name alone must not decide
  // what is removed.
  write_host_file("SWAPPED.PCX", "put there since");
  machine::remove_working_files();
  EXPECT_EQ(names_in("."), (std::vector<std::string>{"NOTES.TXT", "SWAPPED.PCX", "quintra2.dat"}));
  // Number 3 was still open, so the removal has closed it as well.
  EXPECT_EQ(dos_free_file_number(), 1);
}

// With the run's issue handed over, the DOS services reach the archive through its descriptor
// and keep to the run's own files: every other name is a missing file, for reading and
// deleting, and is never created over; nothing in the folder but the run's own is read,
// changed or removed (the same bytes, the same file).
TEST_F(DosFiles, WithTheRunsIssueOnlyTheArchiveAndTheRunsOwnFilesAreReached) {
  write_host_file("../issue.dat", "ISSUE");
  const int issue = ::open("../issue.dat", O_RDONLY);
  ASSERT_GE(issue, 0);
  machine::use_run_issue(issue);

  write_host_file("HELP.TXT", "the user's help");
  write_host_file("Notes.Txt", "the user's notes, in another letter case");
  write_host_file("../target.txt", "outside");
  fs::create_symlink("../target.txt", "LINK.PCX");
  fs::create_hard_link("../issue.dat", "HEAD.FNT");
  dos_open(1, "swap.txt", DosOpenMode::output);  // the run's, until something takes its place
  dos_close(1);
  fs::remove("SWAP.TXT");
  write_host_file("SWAP.TXT", "put there since");
  auto inode_of = [](const char* path) {
    struct stat info {};
    ::lstat(path, &info);
    return info.st_ino;
  };
  struct Kept {
    const char* path;
    std::string bytes;
    ino_t inode;
  };
  std::vector<Kept> kept;
  for (const char* path : {"HELP.TXT", "Notes.Txt", "LINK.PCX", "HEAD.FNT", "SWAP.TXT",
                           "../target.txt", "../issue.dat"})
    kept.push_back({path, file_text(path), inode_of(path)});

  EXPECT_TRUE(dos_file_exists("QUINTRA2.DAT"));
  dos_open(1, "quintra2.dat", DosOpenMode::binary_read);
  EXPECT_EQ(get(1, 1, 10), "ISSUE");
  EXPECT_EQ(dos_file_length(1), 5);
  dos_close(1);
  std::vector<std::uint8_t> whole;
  EXPECT_TRUE(machine::read_whole_file("Quintra2.dat", whole));
  EXPECT_EQ(std::string(whole.begin(), whole.end()), "ISSUE");
  EXPECT_EQ(failure_of([] { dos_delete("QUINTRA2.DAT"); }),
            "cannot delete QUINTRA2.DAT: access denied (the issue is only read)");
  EXPECT_EQ(failure_of([] { dos_open(1, "quintra2.dat", DosOpenMode::output); }),
            "cannot create quintra2.dat: access denied (the issue is only read)");

  for (const char* name :
       {"help.txt", "notes.txt", "link.pcx", "head.fnt", "swap.txt", "missing.txt"}) {
    SCOPED_TRACE(name);
    const std::string n = name;
    EXPECT_FALSE(dos_file_exists(name));
    EXPECT_FALSE(machine::read_whole_file(name, whole));
    for (DosOpenMode mode : {DosOpenMode::input, DosOpenMode::binary_read})
      EXPECT_EQ(failure_of([&] { dos_open(1, name, mode); }),
                "cannot open " + n + ": file not found");
    EXPECT_EQ(failure_of([&] { dos_delete(name); }), "cannot delete " + n + ": file not found");
    if (n != "missing.txt") {
      EXPECT_NE(failure_of([&] { dos_open(1, name, DosOpenMode::output); }).find("access denied"),
                std::string::npos);
    }
  }
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(file_text(k.path), k.bytes);
    EXPECT_EQ(inode_of(k.path), k.inode);
  }

  // The run's own file is read, replaced and deleted as any DOS file.
  dos_open(2, "work.txt", DosOpenMode::output);
  dos_put(2, 1, "first", 5);
  dos_close(2);
  EXPECT_TRUE(dos_file_exists("WORK.TXT"));
  dos_open(2, "work.txt", DosOpenMode::output);
  dos_put(2, 1, "2nd", 3);
  dos_close(2);
  dos_open(2, "Work.Txt", DosOpenMode::input);
  std::string line;
  EXPECT_TRUE(dos_line_input(2, line));
  EXPECT_EQ(line, "2nd");
  dos_close(2);
  dos_delete("work.txt");
  EXPECT_EQ(failure_of([] { dos_delete("work.txt"); }), "cannot delete work.txt: file not found");
  machine::reset_files();
  ::close(issue);
}

}  // namespace
