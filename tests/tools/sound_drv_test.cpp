// SOUND.DRV as the build stages it: six images at the offsets the program's driver table
// holds, each read by the sound engine's own parser and describing its device's output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound/sound_drv_format.h"

namespace fs = std::filesystem;

TEST(SoundDrv, SixImagesAtTheirOffsetsDescribeTheirDevices) {
  const fs::path path = fs::path(QUINTRAL_BUILD_DIR) / "issue-stage" / "SOUND.DRV";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path << " has not been built";
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};

  struct Expected {
    std::size_t offset;
    int rate, channels, bits;
    const char* name;  // the set-up menu's line without its number
  };
  // Highest mixing rate, channels and bits of each device of the set-up menu, 1 to 6.
  const Expected devices[6] = {
      {0, 44100, 2, 16, "Gravis Ultrasound"},    {12278, 22050, 1, 8, "Sound Blaster 1.x"},
      {22708, 44100, 1, 8, "Sound Blaster 2.x"}, {33155, 22050, 2, 8, "Sound Blaster Pro"},
      {44722, 44100, 2, 16, "Sound Blaster 16"}, {56138, 44100, 2, 16, "Pro Audio Spectrum"},
  };
  for (int n = 1; n <= 6; ++n) {
    const Expected& e = devices[n - 1];
    SoundDriverImage image;
    ASSERT_TRUE(parse_sound_driver_image(file, e.offset, image)) << "device " << n;
    EXPECT_EQ(image.device, n);
    EXPECT_EQ(image.rate, e.rate) << n;
    EXPECT_EQ(image.channels, e.channels) << n;
    EXPECT_EQ(image.bits, e.bits) << n;
    EXPECT_EQ(image.name, e.name) << n;
    // Each image reaches exactly to the next; the last ends the file.
    const std::size_t end = n < 6 ? devices[n].offset : file.size();
    EXPECT_EQ(e.offset + static_cast<std::size_t>(image.length), end) << n;
    for (std::size_t i = e.offset + sound_driver_header_size; i < end; ++i)
      ASSERT_EQ(file[i], 0) << "device " << n << " data byte " << i;
  }
}
