// The pictures of tests/golden: a shot must show what its golden picture shows (size, pixels and
// palette). QUINTRAL_UPDATE_GOLDEN=1 in the environment makes the shot the new golden picture; a
// shot that differs is kept beside the golden picture as NAME-actual.png.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/png_read.h"

namespace testing_support {

inline void expect_golden(const std::filesystem::path& shot, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(QUINTRAL_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
  const fs::path actual = golden.parent_path() / (name + "-actual.png");
  const char* update = std::getenv("QUINTRAL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    fs::remove(actual);
    return;
  }
  const ReadPng want = read_png(golden.string());
  const ReadPng got = read_png(shot.string());
  ASSERT_TRUE(got.ok) << shot;
  if (want.ok && want.width == got.width && want.height == got.height &&
      want.pixels == got.pixels && want.palette == got.palette) {
    fs::remove(actual);
    return;
  }
  fs::copy_file(shot, actual, fs::copy_options::overwrite_existing);
  ADD_FAILURE() << shot << " differs from " << golden << " (kept as " << actual
                << "; QUINTRAL_UPDATE_GOLDEN=1 makes it the golden picture)";
}

}  // namespace testing_support
