// The tools' PCX reader: pictures of the issue's own writer come back pixel for pixel, a run
// may cross the end of a line as the kit allows, and every damage the kit refuses is refused
// with its reason, without reading past the file however big its header says it is.
#include "pcx_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pcx_writer.h"

namespace {

std::array<std::uint8_t, 768> ramp_palette() {
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  return palette;
}

TEST(PcxReader, ReadsWhatTheWriterWrote) {
  for (const auto& [w, h] : {std::pair{1, 1}, {3, 2}, {320, 200}}) {  // odd widths are padded
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<std::uint8_t>(i * i % 251 + (i % 9 == 0 ? 200 : 0));
    pcx::Picture picture;
    std::string error;
    ASSERT_TRUE(
        pcx::decode_pcx(pcx::encode_pcx(w, h, pixels.data(), ramp_palette()), picture, error))
        << error;
    EXPECT_EQ(picture.width, w);
    EXPECT_EQ(picture.height, h);
    EXPECT_EQ(picture.pixels, pixels);
    EXPECT_EQ(picture.palette, ramp_palette());
  }
}

TEST(PcxReader, RunsGoOnAcrossLineEnds) {
  const std::uint8_t pixels[4] = {0, 0, 0, 0};
  std::vector<std::uint8_t> file = pcx::encode_pcx(2, 2, pixels, ramp_palette());
  // One run of four 9s for both lines of two.
  file.erase(file.begin() + 128, file.end() - 769);
  file.insert(file.begin() + 128, {0xC4, 9});
  pcx::Picture picture;
  std::string error;
  ASSERT_TRUE(pcx::decode_pcx(file, picture, error)) << error;
  EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{9, 9, 9, 9}));
}

TEST(PcxReader, RefusesWhatTheKitRefuses) {
  // Data may run on into the palette, as in the kit: a black one gives a pixel a byte, too few
  // for this picture.
  const std::vector<std::uint8_t> pixels(64 * 64, 3);
  const std::vector<std::uint8_t> good = pcx::encode_pcx(64, 64, pixels.data(), {});
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"too short", [](auto& f) { f.resize(100); }, "version 5"},
      {"version 4", [](auto& f) { f[1] = 4; }, "version 5"},
      {"not run-length", [](auto& f) { f[2] = 0; }, "run-length"},
      {"4 bits", [](auto& f) { f[3] = 4; }, "256-colour"},
      {"three planes", [](auto& f) { f[65] = 3; }, "256-colour"},
      {"no palette marker", [](auto& f) { f[f.size() - 769] = 0; }, "palette"},
      {"no pixels", [](auto& f) { f[8] = 0, f[9] = 0, f[4] = 1; }, "no pixels"},
      {"lines shorter than the width", [](auto& f) { f[66] = 4; }, "no pixels"},
      {"data cut short", [](auto& f) { f.erase(f.begin() + 130, f.end() - 769); }, "ends before"},
      {"a header of 65535 x 65535",
       [](auto& f) { f[8] = f[10] = 0xFE, f[9] = f[11] = 0xFF, f[66] = f[67] = 0xFF; },
       "ends before"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file = good;
    c.damage(file);
    pcx::Picture picture;
    std::string error;
    EXPECT_FALSE(pcx::decode_pcx(file, picture, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
