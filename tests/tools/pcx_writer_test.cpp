// The PCX writer: headers, run-length form and palette, read back by a small decoder here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "pcx_writer.h"

namespace {

struct Decoded {
  int w = 0, h = 0, bytes_per_line = 0;
  std::vector<std::uint8_t> pixels;  // w * h, padding dropped
  std::array<std::uint8_t, 768> palette{};
};

int le16(const std::vector<std::uint8_t>& d, std::size_t at) { return d[at] | (d[at + 1] << 8); }

// Decodes the whole file the way a PCX reader does: line by line, count bytes 0xC0 | n.
Decoded decode(const std::vector<std::uint8_t>& d) {
  Decoded out;
  out.w = le16(d, 8) - le16(d, 4) + 1;
  out.h = le16(d, 10) - le16(d, 6) + 1;
  out.bytes_per_line = le16(d, 66);
  std::size_t at = 128;
  for (int y = 0; y < out.h; ++y) {
    std::vector<std::uint8_t> line;
    while (static_cast<int>(line.size()) < out.bytes_per_line) {
      std::uint8_t b = d.at(at++);
      int n = 1;
      if ((b & 0xC0) == 0xC0) n = b & 0x3F, b = d.at(at++);
      line.insert(line.end(), static_cast<std::size_t>(n), b);
    }
    EXPECT_EQ(static_cast<int>(line.size()), out.bytes_per_line)
        << "a run crosses the end of line " << y;
    out.pixels.insert(out.pixels.end(), line.begin(), line.begin() + out.w);
  }
  EXPECT_EQ(d.size(), at + 769) << "palette does not follow the last line";
  EXPECT_EQ(d.at(at), 12);
  std::copy(d.begin() + static_cast<long>(at) + 1, d.end(), out.palette.begin());
  return out;
}

std::array<std::uint8_t, 768> ramp_palette() {
  std::array<std::uint8_t, 768> p{};
  for (std::size_t i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>((i * 7) & 0xFF);
  return p;
}

TEST(PcxWriter, HeaderDescribesVersion5RunLength8BitOnePlane) {
  const std::vector<std::uint8_t> px(5 * 3, 1);
  const auto d = pcx::encode_pcx(5, 3, px.data(), ramp_palette());
  EXPECT_EQ(d[0], 10);
  EXPECT_EQ(d[1], 5);
  EXPECT_EQ(d[2], 1);
  EXPECT_EQ(d[3], 8);
  EXPECT_EQ(d[65], 1);
  EXPECT_EQ(le16(d, 8), 4);
  EXPECT_EQ(le16(d, 10), 2);
  EXPECT_EQ(le16(d, 66), 6) << "bytes per line must be even";
}

TEST(PcxWriter, RoundTripsLongRunsHighValuesOddWidthsAndPalette) {
  // Rows: a run longer than 63, bytes of 0xC0 and above alone and in runs, alternating values.
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{1, 1}, Case{7, 4}, Case{130, 3}, Case{640, 2}, Case{319, 5}}) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(c.w * c.h));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const auto i = static_cast<std::size_t>(y * c.w + x);
        switch (y % 4) {
          case 0: px[i] = 0xC7; break;  // one long run of a high value
          case 1: px[i] = static_cast<std::uint8_t>(x * 37 + 0xC0); break;  // high values, no runs
          case 2: px[i] = static_cast<std::uint8_t>(x < c.w / 2 ? 3 : 0xFF); break;
          default: px[i] = static_cast<std::uint8_t>(x & 1); break;
        }
      }
    const auto palette = ramp_palette();
    const Decoded d = decode(pcx::encode_pcx(c.w, c.h, px.data(), palette));
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
    EXPECT_EQ(d.bytes_per_line % 2, 0);
    EXPECT_EQ(d.pixels, px) << c.w << "x" << c.h;
    EXPECT_EQ(d.palette, palette);
  }
}

TEST(PcxWriter, RejectsSizesOutOfRangeAndMissingPixels) {
  const std::uint8_t one = 0;
  EXPECT_THROW(pcx::encode_pcx(0, 1, &one, {}), std::invalid_argument);
  EXPECT_THROW(pcx::encode_pcx(1, -1, &one, {}), std::invalid_argument);
  EXPECT_THROW(pcx::encode_pcx(70000, 1, &one, {}), std::invalid_argument);
  EXPECT_THROW(pcx::encode_pcx(1, 1, nullptr, {}), std::invalid_argument);
}

TEST(PcxWriter, WritesAtomicallyAndLeavesNothingOnFailure) {
  const auto dir = std::filesystem::temp_directory_path() / "pcx_writer_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "PIC.PCX").string();
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  EXPECT_EQ(pcx::write_file_atomically(path, bytes), "");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), bytes);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // A folder that does not exist: an error naming the path, and no file left behind.
  const std::string missing = (dir / "no-such-folder" / "PIC.PCX").string();
  const std::string error = pcx::write_file_atomically(missing, bytes);
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A path that is a directory: the rename fails and the temporary file is removed.
  std::filesystem::create_directories(dir / "taken" / "inner");
  const std::string taken = (dir / "taken").string();
  EXPECT_NE(pcx::write_file_atomically(taken, bytes), "");
  EXPECT_FALSE(std::filesystem::exists(taken + ".tmp"));
  std::filesystem::remove_all(dir);
}

}  // namespace
