// PCX pictures: the result codes on broken files, the header and palette of a good one, and
// the decoding of the run-length data onto the screen. Each test runs in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/machine/vector_paths.h"
#include "platform/svga.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace {

namespace fs = std::filesystem;

// The fields of a PCX header that the kit reads.
struct Header {
  // The defaults pass the kit's format checks, so a test sets only the fields it is about. The
  // maxima are inclusive: all zeros mean a picture of one pixel, not an empty one.
  int manufacturer = 10, version = 5, encoding = 1, bits = 8;
  int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int planes = 1, bytes_per_line = 0;
};

using Bytes = std::vector<std::uint8_t>;

// The header is always 128 bytes, and the fields not set here stay zero. Pixel data starts right
// after it.
Bytes header_bytes(const Header& h) {
  Bytes b(128, 0);
  b[0] = static_cast<std::uint8_t>(h.manufacturer);
  b[1] = static_cast<std::uint8_t>(h.version);
  b[2] = static_cast<std::uint8_t>(h.encoding);
  b[3] = static_cast<std::uint8_t>(h.bits);
  const int words[4] = {h.xmin, h.ymin, h.xmax, h.ymax};
  // The four words go in low byte first at offsets 4 to 11. An xmax of 399 (0x18F) puts 0x8F at
  // offset 8 and 1 at offset 9.
  for (int i = 0; i < 4; ++i) {
    b[static_cast<std::size_t>(4 + 2 * i)] = static_cast<std::uint8_t>(words[i] & 0xFF);
    b[static_cast<std::size_t>(5 + 2 * i)] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  b[65] = static_cast<std::uint8_t>(h.planes);
  b[66] = static_cast<std::uint8_t>(h.bytes_per_line & 0xFF);
  b[67] = static_cast<std::uint8_t>(h.bytes_per_line >> 8);
  return b;
}

// Run-length encoding of a byte stream, runs of up to 63, a single byte below 0xC0 as itself.
Bytes encode(const Bytes& raw) {
  Bytes out;
  for (std::size_t i = 0; i < raw.size();) {
    // Runs are not broken at the end of a picture line, so one may span two lines. The limit of 63
    // is what fits in the low six bits of a count byte: 100 equal bytes become a run of 63 and one
    // of 37.
    std::size_t n = 1;
    while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) ++n;
    if (n == 1 && raw[i] < 0xC0) {
      out.push_back(raw[i]);
    } else {
      // A lone byte of 0xC0 or more would be read as a count, so it is written as a run of one:
      // 0xEE becomes 0xC1 0xEE.
      out.push_back(static_cast<std::uint8_t>(0xC0 | n));
      out.push_back(raw[i]);
    }
    i += n;
  }
  return out;
}

// The palette a test file ends with: component i is (i * 5) % 256, 8-bit.
Bytes palette_tail() {
  // The braces make one element of value 12, the marker before the palette. With the 768
  // components the tail is 769 bytes long.
  Bytes tail{12};
  for (int i = 0; i < 768; ++i) tail.push_back(static_cast<std::uint8_t>(i * 5 % 256));
  return tail;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A picture of width x height: pixel (c, r) = 3c + 5r + 1 mod 192, with the line's padding bytes
// 0xEE past the width.
Bytes picture_lines(int width, int height, int bytes_per_line) {
  // Pixels stay below 0xC0 and neighbours always differ, so without padding each pixel encodes to
  // exactly one byte. The padding value 0xEE is never a pixel's value, so padding drawn by mistake
  // would show.
  Bytes raw;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < bytes_per_line; ++c)
      raw.push_back(static_cast<std::uint8_t>(c < width ? (3 * c + 5 * r + 1) % 192 : 0xEE));
  return raw;
}

// Each test runs with the plain decoder and with the wide one where the processor has it: both
// give the same pixels and the same results.
class SvgaPcx : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !machine::vector_paths_available())
      GTEST_SKIP() << "this processor has no wide form";
    machine::use_vector_paths(GetParam());
    original_ = fs::current_path();
    directory_ = testing_support::make_scratch_directory("svga-pcx");
    fs::current_path(directory_);
    machine::set_video_mode(machine::VideoMode::vga640x480);
    machine::reset_clip_window();
  }
  void TearDown() override {
    machine::use_vector_paths(true);
    if (!original_.empty()) fs::current_path(original_);
  }

  static void write(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static std::uint8_t pixel(int x, int y) {
    return machine::display().pixels[static_cast<std::size_t>(y * 640 + x)];
  }

  testing_support::MachineFixture fixture_;
  fs::path original_;
  std::string directory_;
};

TEST_P(SvgaPcx, InfoGivesSizeColoursAndThePaletteUnchanged) {
  const Header h{.xmin = 10, .ymin = 20, .xmax = 49, .ymax = 29, .bytes_per_line = 40};
  write("PIC.PCX", concat({header_bytes(h), encode(picture_lines(40, 10, 40)), palette_tail()}));
  std::int16_t width = 0, height = 0, colours = 0;
  PaletteText palette{};
  EXPECT_EQ(svga_pcx_info("pic.pcx", width, height, colours, palette), pcx_ok);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(colours, 256);
  for (std::size_t i = 0; i < 768; ++i) EXPECT_EQ(palette[i], i * 5 % 256) << i;
}

TEST_P(SvgaPcx, BrokenFilesGiveTheirResultCodes) {
  const Header good{.xmax = 3, .ymax = 1, .bytes_per_line = 4};
  const Bytes data = encode(picture_lines(4, 2, 4));
  auto with = [&](auto change) {
    Header h = good;
    change(h);
    return concat({header_bytes(h), data, palette_tail()});
  };
  struct Case {
    const char* what;
    Bytes file;
    std::int16_t info, draw;
  };
  const Bytes header = header_bytes(good);
  Bytes wrong_marker = concat({header, data, palette_tail()});
  wrong_marker[wrong_marker.size() - 769] = 13;
  const Case cases[] = {
      {"good", concat({header_bytes(good), data, palette_tail()}), pcx_ok, pcx_ok},
      {"empty file", {}, pcx_read_error, pcx_read_error},
      {"header of 127 bytes", Bytes(header.begin(), header.end() - 1), pcx_read_error,
       pcx_read_error},
      {"manufacturer 11", with([](Header& h) { h.manufacturer = 11; }), pcx_not_version_5,
       pcx_not_version_5},
      {"version 3", with([](Header& h) { h.version = 3; }), pcx_not_version_5, pcx_not_version_5},
      {"encoding 0", with([](Header& h) { h.encoding = 0; }), pcx_read_error, pcx_read_error},
      {"4 bits per pixel", with([](Header& h) { h.bits = 4; }), pcx_no_palette, pcx_read_error},
      {"3 planes", with([](Header& h) { h.planes = 3; }), pcx_no_palette, pcx_read_error},
      {"no marker 12", wrong_marker, pcx_no_palette, pcx_ok},
      {"no palette, file too short for one", concat({header_bytes(good), data}), pcx_no_palette,
       pcx_ok},
      {"data cut short", concat({header_bytes(good), Bytes(data.begin(), data.end() - 1)}),
       pcx_no_palette, pcx_read_error},
      {"a count with no byte after it", concat({header_bytes(good), Bytes{0xC8}}), pcx_no_palette,
       pcx_read_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("CASE.PCX", c.file);
    std::int16_t width = -7, height = -7, colours = -7;
    PaletteText palette{};
    palette.fill(1);
    EXPECT_EQ(svga_pcx_info("case.pcx", width, height, colours, palette), c.info);
    if (c.info != pcx_ok) {
      EXPECT_EQ(width, -7) << "nothing written on a failure";
      EXPECT_EQ(palette[0], 1);
    }
    EXPECT_EQ(svga_pcx_draw(1, 0, 0, "case.pcx"), c.draw);
  }
  std::int16_t w = 0, h = 0, n = 0;
  PaletteText palette{};
  for (const char* name : {"missing.pcx", "../case.pcx", "", "a/b.pcx"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(svga_pcx_info(name, w, h, n, palette), pcx_cannot_open);
    EXPECT_EQ(svga_pcx_draw(1, 0, 0, name), pcx_cannot_open);
  }
}

TEST_P(SvgaPcx, DrawDecodesRunsAcrossLinesDropsPaddingAndLeavesTheColours) {
  // 5 pixels wide in lines of 6 bytes; one run of 0x21 covers the end of line 0 (with its
  // padding) and the start of line 1.
  const Header h{.xmin = 100, .ymin = 7, .xmax = 104, .ymax = 2 + 7, .bytes_per_line = 6};
  Bytes raw = picture_lines(5, 3, 6);
  std::fill(raw.begin() + 3, raw.begin() + 9, std::uint8_t{0x21});
  write("RUNS.PCX", concat({header_bytes(h), encode(raw), palette_tail()}));
  ASSERT_LT(encode(raw).size(), raw.size());
  machine::display().colours.fill(17);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      machine::display().pixels[static_cast<std::size_t>(y * 640 + x)] = 0xFF;
  EXPECT_EQ(svga_pcx_draw(1, 30, 40, "runs.pcx"), pcx_ok);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 7; ++c) {
      const std::uint8_t expected =
          r < 3 && c < 5 ? raw[static_cast<std::size_t>(6 * r + c)] : 0xFF;
      EXPECT_EQ(pixel(30 + c, 40 + r), expected) << c << "," << r;
    }
  EXPECT_EQ(pixel(34, 40), 0x21);
  EXPECT_EQ(pixel(32, 41), 0x21);
  std::array<std::uint8_t, 768> untouched{};
  untouched.fill(17);
  EXPECT_EQ(machine::display().colours, untouched) << "the display palette is not touched";
}

TEST_P(SvgaPcx, DrawGoesThroughThePutModeAndTheClipWindow) {
  const Header h{.xmax = 19, .ymax = 19, .bytes_per_line = 20};
  const Bytes raw = picture_lines(20, 20, 20);
  write("CLIP.PCX", concat({header_bytes(h), encode(raw), palette_tail()}));
  ASSERT_EQ(svga_set_clip(5, 5, 9, 9), 1);
  const std::vector<std::uint8_t> before = machine::display().pixels;
  EXPECT_EQ(svga_pcx_draw(2, -2, -3, "clip.pcx"), pcx_ok);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 5 && x <= 9 && y >= 5 && y <= 9;
      const std::uint8_t old = before[static_cast<std::size_t>(y * 640 + x)];
      const std::uint8_t drawn =
          inside
              ? static_cast<std::uint8_t>(old ^ raw[static_cast<std::size_t>(20 * (y + 3) + x + 2)])
              : old;
      EXPECT_EQ(pixel(x, y), drawn) << x << "," << y;
    }
}

TEST_P(SvgaPcx, TruncatedDataKeepsWhatWasDecoded) {
  const Header h{.xmax = 9, .ymax = 9, .bytes_per_line = 10};
  const Bytes raw = picture_lines(10, 10, 10);
  const Bytes data = encode(raw);
  write("CUT.PCX", concat({header_bytes(h), Bytes(data.begin(), data.begin() + 20)}));
  EXPECT_EQ(svga_pcx_draw(1, 0, 0, "cut.pcx"), pcx_read_error);
  EXPECT_EQ(pixel(0, 0), raw[0]);
  EXPECT_EQ(pixel(9, 0), raw[9]);
  EXPECT_EQ(pixel(0, 9), 0) << "the part never decoded stays as it was";
}

TEST_P(SvgaPcx, DamagedSizesAreBoundedByTheData) {
  struct Case {
    const char* what;
    Header h;
    std::int16_t draw;
    int drawn;  // pixels of colour 9 afterwards
  };
  const Case cases[] = {
      {"huge", {.xmax = 65535, .ymax = 65535, .bytes_per_line = 65535}, pcx_read_error, 640},
      {"maximum below minimum",
       {.xmin = 10, .ymin = 10, .xmax = 5, .ymax = 5, .bytes_per_line = 4},
       pcx_ok,
       0},
      {"no bytes per line", {.xmax = 639, .ymax = 479, .bytes_per_line = 0}, pcx_ok, 0},
      {"lines shorter than the width", {.xmax = 639, .ymax = 1, .bytes_per_line = 2}, pcx_ok, 4},
      {"a run past the picture's end", {.xmax = 1, .ymax = 1, .bytes_per_line = 2}, pcx_ok, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    svga_fill_screen(0);
    // 20 runs of 63 bytes of colour 9.
    Bytes data;
    for (int i = 0; i < 20; ++i) data.insert(data.end(), {0xFF, 9});
    write("BAD.PCX", concat({header_bytes(c.h), data}));
    EXPECT_EQ(svga_pcx_draw(1, 0, 0, "bad.pcx"), c.draw);
    const auto& pixels = machine::display().pixels;
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 9), c.drawn);
  }
}

// The format's rule, one byte at a time: the lines of bytes_per_line bytes that the data gives
// (the last one cut where the data ends), or fewer when it ends early.
struct Decoded {
  std::vector<Bytes> lines;
  bool complete = false;
};
Decoded decode_plainly(const Bytes& data, int height, int bytes_per_line) {
  Decoded out;
  Bytes line;
  std::size_t i = 0;
  while (static_cast<int>(out.lines.size()) < height) {
    if (i >= data.size() || (data[i] >= 0xC0 && i + 1 >= data.size())) {
      if (!line.empty()) out.lines.push_back(line);
      return out;
    }
    int count = 1;
    std::uint8_t value = data[i++];
    if (value >= 0xC0) count = value & 0x3F, value = data[i++];
    for (; count > 0 && static_cast<int>(out.lines.size()) < height; --count) {
      line.push_back(value);
      if (static_cast<int>(line.size()) == bytes_per_line) out.lines.push_back(line), line.clear();
    }
  }
  out.complete = true;
  return out;
}

TEST_P(SvgaPcx, DrawDecodesAsTheFormatSaysWhateverTheRunsAndTheLinesAre) {
  // Random data of single pixels, single pixels that need a count, runs short and long, runs of
  // nothing, in lines of any length (padding past the width, or lines shorter than it), some cut
  // short: every drawing is what the format's rule gives, pixel for pixel, and nothing else.
  std::mt19937 random(26);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Some pictures are as wide as the screen, put at its left edge (in lines of its width, or
  // padded), and a few of them taller than the decoder's piece of lines.
  for (int round = 0; round < 400; ++round) {
    const bool screen_wide = below(5) == 0;
    const int width = screen_wide ? 640 : 1 + below(45);
    const int height = screen_wide && below(6) == 0 ? 100 + below(60) : 1 + below(12);
    const int bytes_per_line =
        screen_wide ? 640 + 2 * below(2) : std::max(1, width + below(5) - (below(8) == 0 ? 3 : 0));
    Bytes data;
    const int tokens = (width * height) / (1 + below(4)) + below(8);
    const int kind_limit = 1 + below(5);  // some pictures only single pixels, some mostly runs
    for (int t = 0; t < tokens; ++t) {
      switch (below(kind_limit)) {
        case 0: data.push_back(static_cast<std::uint8_t>(below(0xC0))); break;
        case 1: data.insert(data.end(), {0xC1, static_cast<std::uint8_t>(0xC0 + below(64))}); break;
        case 2:
          data.insert(data.end(), {static_cast<std::uint8_t>(0xC2 + below(8)),
                                   static_cast<std::uint8_t>(below(256))});
          break;
        case 3:
          data.insert(data.end(), {static_cast<std::uint8_t>(0xC0 + below(64)),
                                   static_cast<std::uint8_t>(below(256))});
          break;
        default: data.insert(data.end(), {0xC0, 0x55}); break;
      }
    }
    if (below(4) == 0)
      data.resize(data.size() -
                  std::min<std::size_t>(data.size(), static_cast<std::size_t>(below(4))));
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(width) + "x" +
                 std::to_string(height) + " in lines of " + std::to_string(bytes_per_line) + ", " +
                 std::to_string(data.size()) + " bytes");
    const Header h{.xmax = width - 1, .ymax = height - 1, .bytes_per_line = bytes_per_line};
    write("ANY.PCX", concat({header_bytes(h), data}));
    svga_fill_screen(0xEE);
    const int x = screen_wide ? 0 : below(3), y = below(3);
    const Decoded expected = decode_plainly(data, height, bytes_per_line);
    ASSERT_EQ(
        svga_pcx_draw(1, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), "any.pcx"),
        expected.complete ? pcx_ok : pcx_read_error);
    Bytes screen(640 * 480, 0xEE);
    for (std::size_t r = 0; r < expected.lines.size(); ++r)
      for (std::size_t c = 0;
           c < std::min<std::size_t>(expected.lines[r].size(), static_cast<std::size_t>(width));
           ++c)
        screen[(y + r) * 640 + x + c] = expected.lines[r][c];
    ASSERT_EQ(machine::display().pixels, screen);
  }
}

TEST_P(SvgaPcx, ALargerPictureIsCutAtThe320x200ScreensEdges) {
  // 400 x 300 with its corner at (-40, -50), as a centred picture of that size: the screen
  // shows its middle, and the framebuffer past the 320 x 200 pixels stays untouched.
  const Header h{.xmax = 399, .ymax = 299, .bytes_per_line = 400};
  const Bytes raw = picture_lines(400, 300, 400);
  write("WIDE.PCX", concat({header_bytes(h), encode(raw), palette_tail()}));
  ASSERT_EQ(svga_set_mode_320x200(), 1);
  EXPECT_EQ(svga_pcx_draw(1, -40, -50, "wide.pcx"), pcx_ok);
  const auto& pixels = machine::display().pixels;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * 320 + x)],
                raw[static_cast<std::size_t>((y + 50) * 400 + x + 40)])
          << x << "," << y;
  EXPECT_EQ(std::count(pixels.begin() + 320 * 200, pixels.end(), 0),
            static_cast<long>(pixels.size()) - 320 * 200);
}

INSTANTIATE_TEST_SUITE_P(Forms, SvgaPcx, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& form) {
                           return form.param ? "Wide" : "Plain";
                         });

}  // namespace
