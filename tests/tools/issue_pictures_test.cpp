// Pictures from files: each PNG or PCX of an issue's pictures/ becomes a PCX entry the reader
// shows, its own colours kept where it has at most 256 (or a palette), reduced to 256 where it
// has more; what the reader cannot show is refused at the file; a file named like one of the
// pictures the tools draw is used instead of the drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue_fixture.h"
#include "pcx_reader.h"
#include "pcx_writer.h"

namespace {

using testing_support::described;
using testing_support::FixtureIssue;
using testing_support::has_finding;
using testing_support::png_file;
using testing_support::rgb_pixels;

// Gives the named entry unpacked, so tests compare pixels and colours and not packed bytes. A
// missing or undecodable entry fails the test without stopping it, and what comes back may be an
// empty picture; a caller that goes on to read pixels should first assert a size.
pcx::Picture decoded(const issue::Checked& c, const std::string& entry) {
  pcx::Picture p;
  std::string why;
  const auto it = c.entries.find(entry);
  EXPECT_NE(it, c.entries.end()) << entry;
  if (it != c.entries.end()) {
    EXPECT_TRUE(pcx::decode_pcx(it->second, p, why)) << why;
  }
  return p;
}

// Looks the pixel's index up in the palette of 3 bytes a colour and packs the result as 0xRRGGBB,
// the form the functions given to rgb_pixels return, so the two compare directly. There is no
// range check on x or y.
std::uint32_t colour_at(const pcx::Picture& p, int x, int y) {
  const std::size_t i = p.pixels[static_cast<std::size_t>(y * p.width + x)];
  return static_cast<std::uint32_t>(p.palette[3 * i] << 16 | p.palette[3 * i + 1] << 8 |
                                    p.palette[3 * i + 2]);
}

// A PCX whose palette is a ramp of reds and whose pixels count through the indices 0 to 250 again
// and again. Pixel 300, for example, has index 300 % 251 = 49 and so the colour 0x310000.
std::vector<std::uint8_t> pcx_file(int w, int h) {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i)
    palette[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 251);
  return pcx::encode_pcx(w, h, pixels.data(), palette);
}

TEST(IssuePictures, PngsBecomePcxPicturesWithTheirColours) {
  FixtureIssue fixture("png-kinds");
  // True colour of 40 colours: the very colours. Of every colour there is (320x200 of a
  // gradient): reduced to 256, a warning says so. A palette of 4: its indices and colours. A
  // transparent pixel: black. 16-bit grey.
  auto few = [](int x, int y) {
    // The fixture's own formula: x / 4 gives 8 reds and y / 4 gives 5 greens, so 32x20 holds 40
    // colours. At (13, 7) that is 3 * 32 and 1 * 48, or 0x603040.
    return static_cast<std::uint32_t>((x / 4 * 32) << 16 | (y / 4 * 48) << 8 | 0x40);
  };
  auto many = [](int x, int y) {
    // Red and green alone give 256 * 200 = 51200 different colours here, far over the 256 a PCX
    // palette holds, so the reduction has to run.
    return static_cast<std::uint32_t>((x % 256) << 16 | (y % 256) << 8 | ((x + y) & 0xFF));
  };
  fixture.write("pictures/pic.png", png_file(32, 20, rgb_pixels(32, 20, few)));
  fixture.write("pictures/many.png", png_file(320, 200, rgb_pixels(320, 200, many)));
  const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  std::vector<std::uint8_t> indices(16 * 8);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 4);
  fixture.write("pictures/pal.png", png_file(16, 8, indices, palette));
  png_image grey{};
  grey.version = PNG_IMAGE_VERSION;
  grey.width = 10;
  grey.height = 10;
  grey.format = PNG_FORMAT_LINEAR_Y | PNG_FORMAT_FLAG_ALPHA;  // 16-bit grey and alpha
  std::vector<std::uint16_t> grey_pixels(200);
  for (std::size_t i = 0; i < 100; ++i) {
    // Two 16-bit samples a pixel, grey then alpha. The greys climb to 99 * 600 = 59400, still
    // within 16 bits; only pixel 0 is transparent.
    grey_pixels[2 * i] = static_cast<std::uint16_t>(i * 600);
    grey_pixels[2 * i + 1] = i == 0 ? 0 : 65535;
  }
  png_alloc_size_t size = 0;
  // With no buffer, libpng only works out the size the file needs; the second call writes into a
  // buffer of that size.
  ASSERT_TRUE(png_image_write_to_memory(&grey, nullptr, &size, 0, grey_pixels.data(), 0, nullptr));
  std::vector<std::uint8_t> grey_png(size);
  ASSERT_TRUE(
      png_image_write_to_memory(&grey, grey_png.data(), &size, 0, grey_pixels.data(), 0, nullptr));
  fixture.write("pictures/grey.png", grey_png);
  // Each picture needs a link: one that no article links gets a warning of its own. The links
  // stand on separate lines, and the fixture's a.txt still links pic.png.
  fixture.write("articles/b", "^many^{many.png}\n^pal^{pal.png}\n^grey^{grey.png}\n");

  issue::Findings findings;
  const issue::Checked c = fixture.check(findings);
  EXPECT_FALSE(findings.has_errors()) << described(findings);
  const pcx::Picture pic = decoded(c, "PIC.PCX");
  // Stops here if the picture did not decode, since colour_at below would index an empty vector.
  ASSERT_EQ(pic.width, 32);
  for (const auto& [x, y] : {std::pair{0, 0}, {31, 19}, {13, 7}})
    EXPECT_EQ(colour_at(pic, x, y), few(x, y));
  const pcx::Picture reduced = decoded(c, "MANY.PCX");
  EXPECT_EQ(reduced.width, 320);
  EXPECT_EQ(reduced.height, 200);
  EXPECT_TRUE(has_finding(findings, fixture, "pictures/many.png", 0, 0, "reduced to the 256", true))
      << described(findings);
  EXPECT_FALSE(has_finding(findings, fixture, "pictures/pic.png", 0, 0, "reduced", true));
  const pcx::Picture pal = decoded(c, "PAL.PCX");
  // The indices themselves are compared, not just the colours they lead to, so a palette picture
  // may not have its colours reordered. The 12 palette bytes below are its four colours.
  ASSERT_EQ(pal.pixels.size(), indices.size());
  EXPECT_EQ(pal.pixels, indices);
  EXPECT_EQ(std::vector<std::uint8_t>(pal.palette.begin(), pal.palette.begin() + 12), palette);
  const pcx::Picture g = decoded(c, "GREY.PCX");
  EXPECT_EQ(colour_at(g, 0, 0), 0u);  // transparent: black
  // Pixel 99, the brightest: 59400 of 65535 is 231 of 255 taken straight, and an sRGB curve would
  // only raise it, so 200 is a bound that holds either way.
  const std::uint32_t last = colour_at(g, 9, 9);
  EXPECT_EQ(last >> 16, last & 0xFF);  // grey
  EXPECT_GT(last & 0xFF, 200u);
}

TEST(IssuePictures, APcxFileIsTakenAsItIs) {
  FixtureIssue fixture("pcx-as-is");
  const std::vector<std::uint8_t> file = pcx_file(100, 50);
  // Both files would become the entry PIC.PCX, which is an error, so the PNG goes before the PCX
  // is written.
  fixture.remove("pictures/pic.png");
  fixture.write("pictures/pic.pcx", file);
  // Named by its entry's name, the link finds the picture whichever file it is made from.
  fixture.write("articles/a.txt", "Go to ^eta^{writefor.us!}.\nSee ^the picture^{PIC.PCX}.\n");
  issue::Findings findings;
  const issue::Checked c = fixture.check(findings);
  EXPECT_FALSE(findings.has_errors()) << described(findings);
  // Compared byte for byte: the file is neither decoded nor packed again on its way to the entry.
  EXPECT_EQ(c.entries.at("PIC.PCX"), file);
}

TEST(IssuePictures, WhatTheReaderCannotShowIsRefusedAtTheFile) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  std::vector<std::uint8_t> no_palette = pcx_file(20, 20);
  // A 256-colour PCX ends in a marker byte and 768 bytes of palette; cutting 769 leaves the header
  // and the packed pixels whole.
  no_palette.resize(no_palette.size() - 769);
  // Used whole under a name of nine characters, and cut to 40 bytes. The PNG signature and header
  // chunk take 33, so the cut file still starts as a PNG and fails later than the case of a
  // hundred sevens, with another message.
  const std::vector<std::uint8_t> small_rgb =
      png_file(4, 4, rgb_pixels(4, 4, [](int, int) { return 0x102030u; }));
  const std::vector<Case> cases = {
      {"a PNG renamed .pcx", "pictures/pic.pcx",
       png_file(8, 8, rgb_pixels(8, 8, [](int, int) { return 0u; })), "a PNG file named .pcx"},
      {"a PCX without its palette", "pictures/pic.pcx", no_palette,
       "not a picture the reader shows"},
      {"a linked picture of 640x480", "pictures/pic.png",
       png_file(640, 480, rgb_pixels(640, 480, [](int, int) { return 0u; })),
       "the picture is 640x480; a linked picture is at most 320x200"},
      {"not a PNG", "pictures/pic.png", std::vector<std::uint8_t>(100, 7), "not a PNG file"},
      {"a PNG cut short", "pictures/pic.png",
       std::vector<std::uint8_t>(small_rgb.begin(), small_rgb.begin() + 40),
       "not a PNG picture libpng reads"},
      {"an interface picture in true colour", "pictures/quin2-4.png",
       png_file(640, 480,
                rgb_pixels(640, 480, [](int x, int) { return static_cast<std::uint32_t>(x); })),
       "a picture without a palette"},
      {"a logo of the wrong size", "pictures/quintra2.png",
       png_file(320, 200, rgb_pixels(320, 200, [](int, int) { return 0u; })),
       "the logo is 640x480"},
      {"a face too small", "pictures/fontn1.pcx", pcx_file(100, 68),
       "the article font's link face is at least 318x68"},
      {"a drawing the tools do not make",
       "pictures/sunset.draw",
       {},
       "the tools draw no picture sunset"},
      {"a name too long for an entry", "pictures/ninechars.png", small_rgb, "a DOS name of 1 to 8"},
      {"two files, one entry", "pictures/pic.pcx", pcx_file(10, 10),
       "becomes the entry PIC.PCX too"},
  };
  // The fixture's constructor empties its folder, so every case starts from the same valid issue
  // although the name is reused.
  for (const Case& c : cases) {
    FixtureIssue fixture("picture-errors");
    // Cases that bring their own pic.pcx drop pic.png, or the clash over the entry's name would be
    // reported as well. The clash is the very point of the last case, so there both stay.
    if (c.file == "pictures/pic.pcx" && std::string(c.what) != "two files, one entry")
      fixture.remove("pictures/pic.png");
    fixture.write(c.file, c.bytes);
    issue::Findings findings;
    fixture.check(findings);
    bool found = false;
    // Any error on a file in pictures/ with the right message will do. Its name is not compared
    // with the case's, so of two clashing files either may carry the error, and further findings
    // do no harm.
    for (const issue::Finding& f : findings.list)
      found |= !f.warning && f.file.find("/pictures/") != std::string::npos &&
               f.message.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << c.what << "\n" << described(findings);
  }
}

TEST(IssuePictures, AFileNamedLikeADrawnPictureIsUsedInstead) {
  FixtureIssue fixture("own-logo");
  // 225 colours and black: each kept as it is.
  auto logo = [](int x, int y) {
    // Red and green each run from 16 to 240 in 15 steps, and blue is fixed at 0x80, so none of the
    // 225 colours is black. At (100, 200): 11 * 16 and 6 * 16 give 0xB06080.
    return static_cast<std::uint32_t>((x % 15 + 1) * 16 << 16 | (y % 15 + 1) * 16 << 8 | 0x80);
  };
  fixture.write("pictures/quintra2.png", png_file(640, 480, rgb_pixels(640, 480, logo)));
  issue::Findings findings;
  issue::Checked c = fixture.check(findings);
  ASSERT_FALSE(findings.has_errors()) << described(findings);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  std::string error;
  // The check yields the entries made from the issue's files; this step gives the full list, with
  // the pictures the tools draw, and is where a drawn logo could displace the issue's.
  ASSERT_TRUE(issue::make_entries(c, testing_support::issue_tools(), entries, error)) << error;
  std::vector<std::string> names;
  for (const auto& [name, bytes] : entries) names.push_back(name);
  // The reader's own pictures are all there, the logo the issue's.
  for (const char* name :
       {"QUIN2-4.PCX", "QUIN2MS1.PCX", "FONTN0.PCX", "FONTN1.PCX", "QUINTRA2.PCX", "SOUND.DRV"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  // If the logo were missing this loop would test nothing; the search by name above is what
  // catches that.
  for (const auto& [name, bytes] : entries)
    if (name == "QUINTRA2.PCX") {
      pcx::Picture p;
      std::string why;
      ASSERT_TRUE(pcx::decode_pcx(bytes, p, why)) << why;
      EXPECT_EQ(colour_at(p, 100, 200), logo(100, 200));
      // The OR is 0 only when all three bytes are. The picture has no black of its own, so a black
      // colour 0 shows that the place was kept free for it.
      EXPECT_EQ(p.palette[0] | p.palette[1] | p.palette[2], 0) << "the logo's colour 0 stays black";
    }
}

}  // namespace
