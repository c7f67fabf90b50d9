// A linked picture whose return to the browser's mode fails: a card that gives the 640x480 mode
// once and then refuses it cannot be made from the command line, so the machine here is put in
// that mode by hand and refuses every switch to it. And the picture names that reach no working
// file of the run: the issue itself (which can be a picture too), a user's file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/linked_picture.h"
#include "common/state.h"
#include "platform/dos/dos_files.h"
#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace {

// A 2 x 2 picture of colour 7: a header, one run of 4, the palette after its marker 12.
std::vector<std::uint8_t> small_picture() {
  std::vector<std::uint8_t> file(128, 0);
  file[0] = 10;  // manufacturer
  file[1] = 5;   // version
  file[2] = 1;   // run-length encoded
  file[3] = 8;   // bits per pixel
  file[8] = 1;   // xmax
  file[10] = 1;  // ymax
  file[65] = 1;  // planes
  file[66] = 2;  // bytes per line
  file.resize(128 + 3 + 768, 40);
  file[128] = 0xC4;  // a run of 4
  file[129] = 7;
  file[130] = 12;  // the palette's marker
  return file;
}

TEST(LinkedPicture, AFailedReturnTo640x480EndsTheRunAndKeepsTheSavedScreen) {
  machine::Profile profile;
  profile.mode640 = 0;
  testing_support::MachineFixture fixture{profile};
  testing_support::InDirectory here(
      testing_support::make_scratch_directory("linked-picture-mode640"));
  allocate_tables();
  no_sound = 1;
  exit_message.clear();
  machine::set_video_mode(machine::VideoMode::vga640x480);
  machine::reset_clip_window();
  const std::vector<std::uint8_t> picture = small_picture();
  std::ofstream("PIC.PCX", std::ios::binary)
      .write(reinterpret_cast<const char*>(picture.data()),
             static_cast<std::streamsize>(picture.size()));
  // A key waiting in the buffer ends the picture at once.
  machine::key_down("x");
  machine::key_up("x");

  int status = -1;
  try {
    show_linked_picture("pic.pcx");
  } catch (const machine::ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(exit_message, "Error initializing 640x480 256-color mode.");
  EXPECT_FALSE(std::filesystem::exists("PIC.PCX")) << "the picture was shown, so its file is gone";
  ASSERT_NE(saved_screen, 0);
  EXPECT_EQ(svga_xms_free(saved_screen), 1) << "the saved screen is still held";
}

// The run's issue handed over as a reader's run has it, beside it a user's picture. Neither is
// ever anything but read: the issue's name as a picture is shown (an archive can be a picture
// too) and then refused its deletion, and a picture the issue lacks is not taken from the user.
TEST(LinkedPicture, APictureNameReachesNothingButTheRunsOwnFilesAndTheIssue) {
  struct Case {
    const char* name;
    const char* ending;  // the run time's line, or the program's message
  };
  const Case cases[] = {
      {"quintra2.dat", "cannot delete quintra2.dat: access denied (the issue is only read)"},
      {"MINE.PCX", "Pic header load error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::MachineFixture fixture;
    const std::string dir =
        testing_support::make_scratch_directory(std::string("linked-picture-reach-") + c.name);
    const testing_support::InDirectory here(dir);
    const std::vector<std::uint8_t> picture = small_picture();
    for (const char* file : {"../quintra2.dat", "MINE.PCX"})
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(picture.data()),
                 static_cast<std::streamsize>(picture.size()));
    const int issue = ::open("../quintra2.dat", O_RDONLY);
    machine::use_run_issue(issue);
    allocate_tables();
    no_sound = 1;
    exit_message.clear();
    machine::set_video_mode(machine::VideoMode::vga640x480);
    machine::reset_clip_window();
    machine::key_down("x");
    machine::key_up("x");
    std::string ending;
    try {
      show_linked_picture(c.name);
    } catch (const machine::ProgramEnd&) {
      ending = exit_message;
    } catch (const machine::RunTimeFailure& failure) {
      ending = failure.what();
    }
    EXPECT_EQ(ending, c.ending);
    EXPECT_EQ(testing_support::file_bytes("../quintra2.dat"), picture);
    EXPECT_EQ(testing_support::file_bytes("MINE.PCX"), picture);
    machine::reset_files();
    ::close(issue);
  }
}

}  // namespace
