// The os library's files on Win32 (os/files.h, os/output_file.h, os/input_file.h): paths taken
// literally and as UTF-8 whatever letters a folder is named with, a new file never made over
// anything, a file removed while open and its name free at once, reads and writes at offsets that
// leave the file's position alone, links refused or replaced but never followed, a device's name
// written in place, the issue never an output by any name.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/input_file.h"
#include "platform/os/output_file.h"
#include "platform/os/path_text.h"
#include "platform/os/win32.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;

// A scratch folder named with letters from several scripts, as UTF-8 text.
std::string letters_folder(const std::string& name) {
  // path_of reads the text as UTF-8, and the non-ASCII folder name is what makes the tests using
  // it fail if a path passes through the process's narrow code page. text_of turns the result
  // back, so callers can append "\\name" as plain text.
  const fs::path folder =
      os::path_of(testing_support::make_scratch_directory(name)) / os::path_of("Zoë Лето 日本");
  fs::create_directories(folder);
  return os::text_of(folder);
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on file and
// no handle remains when a test next opens, links or replaces it. Binary mode keeps line ends from
// being translated.
void put(const std::string& path, const std::string& text) {
  std::ofstream(os::path_of(path), std::ios::binary) << text;
}

// Below a drive's root GetCurrentDirectoryW gives no trailing backslash, so the cases put their
// own before the name.
std::string current_folder() {
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  return os::win32::utf8(folder);
}

// Windows does no tidying of a path that starts with \\?\, so system_path has to resolve slashes,
// "." and ".." before adding the prefix: in C:\x\..\y\.\z the ".." takes away x and the "." drops
// out, which leaves C:\y\z. A path given with the prefix already is passed through, its ".."
// included. The final dot of a name, which Win32 would strip from an ordinary path, has to
// survive.
TEST(Win32Paths, ArePrefixedAbsoluteAndTakenLiterally) {
  const std::string here = "\\\\?\\" + current_folder();
  struct Case {
    std::string given, expected;
  };
  const Case cases[] = {
      {"a.txt", here + "\\a.txt"},
      {"sub/../b.txt", here + "\\b.txt"},
      {"C:\\x\\..\\y\\.\\z", "\\\\?\\C:\\y\\z"},
      {"C:/x//y/", "\\\\?\\C:\\x\\y"},
      {"C:\\", "\\\\?\\C:\\"},
      {"\\\\server\\share\\x\\..\\y", "\\\\?\\UNC\\server\\share\\y"},
      {"\\\\?\\C:\\as is\\..", "\\\\?\\C:\\as is\\.."},
      // A device's name alone is the device; in a folder or with an extension it is a file.
      {"NUL", "\\\\.\\NUL"},
      {"con", "\\\\.\\con"},
      {"COM1", "\\\\.\\COM1"},
      {"NUL.TXT", here + "\\NUL.TXT"},
      {".\\NUL", here + "\\NUL"},
      {"ends in a dot.", here + "\\ends in a dot."},
      {"Zoë Лето 日本", here + "\\Zoë Лето 日本"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::wstring path;
    ASSERT_TRUE(os::win32::system_path(c.given, path));
    EXPECT_EQ(os::win32::utf8(path), c.expected);
  }
  std::wstring path;
  EXPECT_FALSE(os::win32::system_path("", path));
  EXPECT_EQ(errno, ENOENT);
  // The byte FF occurs nowhere in UTF-8. Such a name is refused rather than converted with a
  // replacement letter, which could name some other file.
  EXPECT_FALSE(os::win32::system_path("not \xff UTF-8", path));
  EXPECT_EQ(errno, EILSEQ);
}

TEST(Win32Files, ANewFileIsMadeOnlyWhereNothingIsInAnyLetterCase) {
  const std::string folder = letters_folder("new-file");
  const std::string path = folder + "\\Ærø.dat";
  os::FileInfo made;
  const int fd = os::create_new(path, true, made);
  ASSERT_GE(fd, 0) << os::error_text();
  EXPECT_EQ(made.kind, os::FileKind::regular);
  EXPECT_EQ(os::write_at(fd, 0, "bytes", 5), 5);
  os::FileInfo again;
  // The names differ in Æ/æ and Ø/ø as well as in ASCII letters, so folding only A to Z would not
  // find the clash. fd is still open here, and the refusal must be EEXIST all the same.
  for (const std::string& name : {path, folder + "\\ÆRØ.DAT", folder + "\\ærø.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(os::create_new(name, true, again), -1);
    EXPECT_EQ(errno, EEXIST);
  }
  os::FileInfo looked;
  ASSERT_TRUE(os::look_at(folder + "\\ÆRØ.DAT", looked));
  // The id was filled in at creation and is now read through another spelling; equal ids mean one
  // file, where equal names could not show it.
  EXPECT_EQ(looked.id, made.id) << "the same file by any case of its name";
  EXPECT_EQ(looked.size, 5);
  ASSERT_TRUE(os::close(fd));
  EXPECT_EQ(file_text(os::path_of(path)), "bytes");
  EXPECT_FALSE(os::look_at(folder + "\\missing.dat", looked));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(os::error_text().empty());
  // Windows' own messages usually end in a full stop and a line break; error_text must give them
  // without.
  EXPECT_NE(os::error_text().back(), '.');
}

// By Win32's older rule a deleted file keeps its name until its last handle closes, and making the
// name again fails meanwhile. Two handles stay open across the removal here, so the test passes
// only if the name is freed apart from the file.
TEST(Win32Files, AFileRemovedWhileOpenFreesItsNameAtOnce) {
  const std::string folder = letters_folder("removed-open");
  const std::string path = folder + "\\WORK.TXT";
  os::FileInfo info;
  const int writer = os::create_new(path, true, info);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(os::write_at(writer, 0, "first", 5), 5);
  const int reader = os::open_to_read(path, false, info);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(os::remove_file(path)) << os::error_text();
  EXPECT_FALSE(os::look_at(path, info)) << "the name is gone";
  char bytes[8] = {};
  // Eight bytes are asked for and five exist: a read that reaches the end returns the short count,
  // not a failure.
  EXPECT_EQ(os::read_at(reader, 0, bytes, sizeof bytes), 5) << "the open file reads on";
  EXPECT_EQ(std::string(bytes, 5), "first");
  const int again = os::create_new(path, true, info);
  ASSERT_GE(again, 0) << "a file of that name is made again at once: " << os::error_text();
  os::close(again);
  os::close(reader);
  os::close(writer);
  // Exactly one name remains: the new file outlives the closing of the old one's handles, and the
  // removed file is not left under another name.
  EXPECT_EQ(testing_support::names_in(os::path_of(folder)), std::vector<std::string>{"WORK.TXT"});
}

// On a synchronous handle Win32 moves the file position even when a read or write names its own
// offset, so it has to be put back. Here "abc" leaves the position at 3, X goes to 0, and "def"
// must land at 3 to 5; had the position followed X, it would land at 1.
TEST(Win32Files, ReadsAndWritesAtOffsetsLeaveTheFilesPosition) {
  const std::string folder = letters_folder("offsets");
  os::FileInfo info;
  const int fd = os::create_new(folder + "\\wave.wav", false, info);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(os::write_next(fd, "abc", 3), 3);
  EXPECT_EQ(os::write_at(fd, 0, "X", 1), 1);
  EXPECT_EQ(os::write_next(fd, "def", 3), 3) << "in order after the header written again";
  EXPECT_EQ(os::write_at(fd, 9, "Z", 1), 1);
  char bytes[16] = {};
  EXPECT_EQ(os::read_at(fd, 1, bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "bcde");
  // Offset 10 is the file's size, so this is the plain end: 0, not -1.
  EXPECT_EQ(os::read_at(fd, 10, bytes, 4), 0) << "at the end";
  std::int64_t size = 0;
  ASSERT_TRUE(os::size_of(fd, size));
  EXPECT_EQ(size, 10);
  os::close(fd);
  // Z at offset 9 leaves 6 to 8 as zeros. The length 10 is given because a string built from the
  // literal alone would stop at the first zero.
  EXPECT_EQ(file_text(os::path_of(folder) / "wave.wav"), std::string("Xbcdef\0\0\0Z", 10));
}

TEST(Win32Files, ALinkIsNeverFollowedWhereItMustNotBe) {
  const std::string folder = letters_folder("links");
  put(folder + "\\target.txt", "the user's own");
  std::error_code error;
  // Windows lets a process make symbolic links only with a privilege or in developer mode, so a
  // failure here skips the test.
  fs::create_symlink(os::path_of(folder) / "target.txt", os::path_of(folder) / "LINK.TXT", error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  const std::string link = folder + "\\LINK.TXT";
  os::FileInfo info;
  ASSERT_TRUE(os::look_at(link, info));
  EXPECT_EQ(info.kind, os::FileKind::link);
  ASSERT_TRUE(os::look_through(link, info));
  EXPECT_EQ(info.kind, os::FileKind::regular);
  // The second argument decides about links: false refuses one with ELOOP, true opens what it
  // leads to.
  EXPECT_EQ(os::open_to_read(link, false, info), -1);
  EXPECT_EQ(errno, ELOOP);
  const int followed = os::open_to_read(link, true, info);
  EXPECT_GE(followed, 0);
  os::close(followed);
  EXPECT_EQ(os::create_new(link, true, info), -1);
  EXPECT_EQ(errno, EEXIST);
  // The writer replaces the link itself; what it led to stays as it was.
  std::string why;
  ASSERT_TRUE(os::write_file(link, std::string_view("written"), why)) << why;
  EXPECT_EQ(file_text(os::path_of(link)), "written");
  EXPECT_EQ(file_text(os::path_of(folder) / "target.txt"), "the user's own");
  ASSERT_TRUE(os::look_at(link, info));
  EXPECT_EQ(info.kind, os::FileKind::regular);
  // LINK.TXT is a regular file by now, so removing it must leave target.txt alone.
  ASSERT_TRUE(os::remove_file(link));
  EXPECT_EQ(file_text(os::path_of(folder) / "target.txt"), "the user's own");
}

TEST(Win32OutputFile, WritesReplacesAndRefusesAsOnPosix) {
  const std::string folder = letters_folder("output-file");
  const std::string target = folder + "\\shot.png";
  std::string why;
  ASSERT_TRUE(os::write_file(target, std::string_view("one"), why)) << why;
  ASSERT_TRUE(os::write_file(target, std::string_view("two"), why)) << why;
  EXPECT_EQ(file_text(os::path_of(target)), "two");
  // The file only read is no output by its name in any case, a link to it or a hard link.
  put(folder + "\\quintra2.dat", "ISSUE");
  os::InputFile issue;
  ASSERT_TRUE(issue.open(folder + "\\quintra2.dat", why)) << why;
  EXPECT_EQ(issue.size(), 5);
  // Registers the open file together with the reason, which write_file then hands back word for
  // word in why. It is declared after issue, so it is destroyed while that descriptor is still
  // open.
  const os::ReadOnlyInput only_read(issue.fd(), "it is the issue");
  std::error_code error;
  // A hard link is a second name for the same file, with nothing in the name to tell it; only
  // comparing the files' identity can refuse it. Where the link cannot be made, error leaves it
  // out of the names tried and of the final listing.
  fs::create_hard_link(os::path_of(folder) / "quintra2.dat", os::path_of(folder) / "hard.dat",
                       error);
  std::vector<std::string> names{"quintra2.dat", "QUINTRA2.DAT"};
  if (!error) names.push_back("hard.dat");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(os::write_file(folder + "\\" + name, std::string_view("over"), why));
    EXPECT_EQ(why, "it is the issue");
  }
  EXPECT_EQ(file_text(os::path_of(folder) / "quintra2.dat"), "ISSUE");
  // A folder is refused, a device's name is the device.
  EXPECT_FALSE(os::write_file(folder, std::string_view("x"), why));
  EXPECT_EQ(why, "it is a folder");
  os::OutputFile device;
  ASSERT_TRUE(device.open("NUL", os::Publish::when_complete, why)) << why;
  EXPECT_FALSE(device.seekable());
  EXPECT_TRUE(device.write("nothing", 7, why)) << why;
  EXPECT_TRUE(device.commit(why)) << why;
  // No new file is left beside the targets.
  std::vector<std::string> expected{"quintra2.dat", "shot.png"};
  // The listing is compared in name order, and hard.dat sorts first.
  if (!error) expected.insert(expected.begin(), "hard.dat");
  EXPECT_EQ(testing_support::names_in(os::path_of(folder)), expected);
}

TEST(Win32InputFile, ReadsARegularFileOnlyAndSaysWhy) {
  const std::string folder = letters_folder("input-file");
  // One object serves every open below, so a failed open must leave it fit to be opened again.
  os::InputFile in;
  std::string why;
  EXPECT_FALSE(in.open(folder, why));
  EXPECT_EQ(why, "a folder, not a file");
  EXPECT_FALSE(in.open("NUL", why));
  EXPECT_EQ(why, "not a plain file");
  EXPECT_FALSE(in.open(folder + "\\missing.dat", why));
  EXPECT_FALSE(why.empty());
  put(folder + "\\data.bin", "0123456789");
  ASSERT_TRUE(in.open(folder + "\\data.bin", why)) << why;
  char bytes[4] = {};
  ASSERT_TRUE(in.read_at(6, bytes, 4, why)) << why;
  EXPECT_EQ(std::string(bytes, 4), "6789");
  // Bytes 8 to 11 are wanted and the file has 10. Unlike os::read_at, a short read is a failure
  // here, and the message names the end that was asked for, 8 + 4 = 12.
  EXPECT_FALSE(in.read_at(8, bytes, 4, why));
  EXPECT_EQ(why, "the file ends before byte 12");
}

}  // namespace
