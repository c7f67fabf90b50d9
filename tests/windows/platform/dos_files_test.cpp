// The DOS files on Win32: every working file known by its name in upper case whatever case the
// program asks for, made only afresh (never over a user's file in another case, never through a
// link), read at offsets, deleted while open and made again at once; with the run's issue handed
// over, only the archive and the run's own files are reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "platform/os/files.h"
#include "support/dos_calls.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace {

namespace fs = std::filesystem;
using testing_support::failure_of;
using testing_support::file_text;
using testing_support::get;
using testing_support::names_in;

// Runs the DOS file calls in a scratch folder made the current directory, and looks at that folder
// directly to see what they really left there. The tests write through numbered channels with
// dos_open, dos_put and dos_close, while the fixture's put bypasses that layer to plant files that
// count as the user's. File state kept by the machine layer is shared between tests, so TearDown
// resets it.
class Win32DosFiles : public testing::Test {
 protected:
  void SetUp() override {
    original_ = fs::current_path();
    folder_ = testing_support::make_scratch_directory("win32-dos-files");
    fs::current_path(folder_);
  }
  // Resets the files while the scratch folder is still current, and only then goes back to the old
  // directory.
  void TearDown() override {
    machine::reset_files();
    fs::current_path(original_);
  }

  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  testing_support::MachineFixture fixture_;
  fs::path original_;
  fs::path folder_;
};

TEST_F(Win32DosFiles, AWorkingFileIsOneFileWhateverItsLetterCase) {
  dos_open(1, "q2intro.gdm", DosOpenMode::output);
  dos_put(1, 1, "GDM", 3);
  // Positions start at 1, so bytes 4 and 5 are never written; they read back as zeros and the
  // length comes to 6.
  dos_put(1, 6, "!", 1);
  dos_close(1);
  EXPECT_EQ(names_in("."), std::vector<std::string>{"Q2INTRO.GDM"}) << "made in upper case";
  for (const char* name : {"Q2intro.GDM", "q2intro.gdm", "Q2INTRO.GDM"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(dos_file_exists(name));
    dos_open(2, name, DosOpenMode::binary_read);
    EXPECT_EQ(dos_file_length(2), 6);
    // Ten bytes are asked for from position 2, but only five remain. The explicit length keeps the
    // zeros in the expected string.
    EXPECT_EQ(get(2, 2, 10), std::string("DM\0\0!", 5));
    dos_close(2);
  }
  // Made again under another case: the run's own file, replaced.
  dos_open(1, "Q2Intro.Gdm", DosOpenMode::output);
  // Opening for output drops the old six bytes, so only these three remain.
  dos_put(1, 1, "new", 3);
  dos_close(1);
  EXPECT_EQ(file_text("Q2INTRO.GDM"), "new");
  dos_delete("q2INTRO.gdm");
  EXPECT_FALSE(dos_file_exists("Q2INTRO.GDM"));
  EXPECT_EQ(names_in("."), std::vector<std::string>{});
}

// Channel 2 holds the deleted file open while channel 3 makes a new one under the same name, so
// the old bytes and the new name must not get in each other's way.
TEST_F(Win32DosFiles, AFileDeletedWhileOpenIsMadeAgainAtOnce) {
  dos_open(1, "sound.drv", DosOpenMode::output);
  dos_put(1, 1, "driver", 6);
  dos_close(1);
  dos_open(2, "SOUND.DRV", DosOpenMode::binary_read);
  dos_delete("Sound.Drv");
  EXPECT_FALSE(dos_file_exists("SOUND.DRV"));
  EXPECT_EQ(get(2, 1, 6), "driver") << "the open file reads on";
  dos_open(3, "sound.drv", DosOpenMode::output);
  dos_put(3, 1, "again", 5);
  dos_close(3);
  // The old file is closed last, which must not take away the new file that now bears its name.
  dos_close(2);
  EXPECT_EQ(names_in("."), std::vector<std::string>{"SOUND.DRV"});
  EXPECT_EQ(file_text("SOUND.DRV"), "again");
  machine::remove_working_files();
  EXPECT_EQ(names_in("."), std::vector<std::string>{});
}

TEST_F(Win32DosFiles, WithTheRunsIssueOnlyTheArchiveAndTheRunsOwnFilesAreReached) {
  // Kept one level above the current folder, so it can be reached only through the handle passed
  // on below or through the link.
  put("../issue.dat", "ISSUE");
  os::FileInfo info;
  const int issue = os::open_to_read("../issue.dat", true, info);
  ASSERT_GE(issue, 0);
  machine::use_run_issue(issue);
  put("head.fnt", "the user's own head.fnt");
  put("Notes.Txt", "the user's notes");
  // Making a link can be refused on Windows without the right privilege; the error code avoids an
  // exception, and the link is then left out of the names tried.
  std::error_code error;
  fs::create_symlink("../issue.dat", "LINK.PCX", error);
  const bool linked = !error;

  // The archive's name leads to the handed-over issue in any letter case, although the folder
  // holds no such file.
  dos_open(1, "Quintra2.Dat", DosOpenMode::binary_read);
  EXPECT_EQ(get(1, 1, 10), "ISSUE");
  dos_close(1);
  std::vector<std::string> names{"HEAD.FNT", "head.fnt", "notes.txt"};
  if (linked) names.push_back("link.pcx");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dos_file_exists(name));
    EXPECT_EQ(failure_of([&] { dos_open(1, name, DosOpenMode::input); }),
              "cannot open " + name + ": file not found");
    EXPECT_EQ(failure_of([&] { dos_delete(name); }), "cannot delete " + name + ": file not found");
    // For reading, the user's file is reported as missing, but creating one must say that the name
    // is taken, since carrying on would overwrite it.
    EXPECT_EQ(failure_of([&] { dos_open(1, name, DosOpenMode::output); }),
              "cannot create " + name +
                  ": access denied (a file of that name is there that this run did not make)");
  }
  EXPECT_EQ(
      failure_of([] { dos_open(1, "NUL", DosOpenMode::output); }),
      "cannot create NUL: access denied (a file of that name is there that this run did not make)")
      << "a device's name is no working file";
  EXPECT_EQ(failure_of([] { dos_delete("quintra2.dat"); }),
            "cannot delete quintra2.dat: access denied (the issue is only read)");
  // The refused calls must have changed nothing, and the issue is read again in case a write went
  // through the link.
  EXPECT_EQ(file_text("head.fnt"), "the user's own head.fnt");
  EXPECT_EQ(file_text("Notes.Txt"), "the user's notes");
  EXPECT_EQ(file_text("../issue.dat"), "ISSUE");
  // The machine layer lets go of the issue before the test closes the handle it opened itself.
  machine::reset_files();
  os::close(issue);
}

}  // namespace
