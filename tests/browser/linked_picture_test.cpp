// A linked picture whose return to the browser's mode fails: a card that gives the 640x480 mode
// once and then refuses it cannot be made from the command line, so the machine here is put in
// that mode by hand and refuses every switch to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "browser/linked_picture.h"
#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "shell/state.h"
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
  file.insert(file.end(), {0xC4, 7, 12});
  file.resize(file.size() + 768, 40);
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

}  // namespace
