// A scratch folder with an issue archive made for one test, the machine in 640x480 and the
// program's tables allocated: the ground on which the resource loaders run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "archive.h"
#include "common/state.h"
#include "head_font.h"
#include "pcx_writer.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

class IssueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = testing_support::make_scratch_directory(std::string(info->test_suite_name()) + "-" +
                                                   info->name());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    allocate_tables();
    exit_message.clear();
    svga_detect_chipset();
    svga_set_mode_640x480();
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  // quintra2.dat holding these entries.
  void write_issue(const std::vector<archive_tools::Entry>& entries) {
    std::string error;
    ASSERT_TRUE(archive_tools::write_archive("quintra2.dat", entries, error)) << error;
  }

  // The files in the folder besides the archive, sorted.
  std::vector<std::string> working_files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name != "quintra2.dat") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs a step that must end the program through the shutdown; its exit_message.
  template <typename Step>
  std::string message_of_failing(Step step) {
    try {
      step();
    } catch (const machine::ProgramEnd&) {
      return exit_message;
    }
    ADD_FAILURE() << "the step did not end the program";
    return {};
  }

  testing_support::MachineFixture machine_;
  std::string dir_;
  std::filesystem::path old_;
};

// A PCX picture of w x h whose pixel (x, y) is pixel(x, y), with an 8-bit palette.
template <typename Pixel>
Bytes picture(int w, int h, Pixel pixel, const std::array<std::uint8_t, 768>& palette) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y * w + x)] = pixel(x, y);
  return pcx::encode_pcx(w, h, pixels.data(), palette);
}

// A palette whose entry n is (n, 255 - n, n / 2): every entry distinct.
inline std::array<std::uint8_t, 768> ramp_palette() {
  std::array<std::uint8_t, 768> p{};
  for (int n = 0; n < 256; ++n) {
    p[static_cast<std::size_t>(3 * n)] = static_cast<std::uint8_t>(n);
    p[static_cast<std::size_t>(3 * n + 1)] = static_cast<std::uint8_t>(255 - n);
    p[static_cast<std::size_t>(3 * n + 2)] = static_cast<std::uint8_t>(n / 2);
  }
  return p;
}

}  // namespace fixture
