// Linked pictures as a reader sees them: the real program in the headless host, on a copy of the
// shipped issue whose first article links pictures of our own making. Checked through the shots
// (the picture against what Pillow, an independent reader, decodes from the same file; the
// browser screen before and after), the trace of the platform calls, the last line and the
// files left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/screen_layout.h"
#include "pcx_writer.h"
#include "platform/png_read.h"
#include "support/reader_run.h"

namespace {

namespace fs = std::filesystem;
using archive_tools::Bytes;
using testing_support::ReaderRun;
using testing_support::ReaderSetup;
using testing_support::ReadPng;

// --- The pictures -------------------------------------------------------------------------------

// A w x h picture whose colour indices change from pixel to pixel and never use 0 (the colour
// around a centred picture), with a palette of 8-bit components of its own.
Bytes make_picture(int w, int h, int seed) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y * w + x)] =
          static_cast<std::uint8_t>(1 + (3 * x + 7 * y + seed) % 255);
  std::array<std::uint8_t, 768> palette{};
  for (int n = 0; n < 256; ++n) {
    palette[static_cast<std::size_t>(3 * n)] = static_cast<std::uint8_t>(n);
    palette[static_cast<std::size_t>(3 * n + 1)] = static_cast<std::uint8_t>(255 - n);
    palette[static_cast<std::size_t>(3 * n + 2)] = static_cast<std::uint8_t>(n * seed % 256);
  }
  return pcx::encode_pcx(w, h, pixels.data(), palette);
}

// A picture with a 16-bit header word changed: the corners xmin, ymin, xmax, ymax at 4..10,
// the bytes per line at 66.
Bytes with_word(Bytes file, std::size_t at, int value) {
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  return file;
}

struct Picture {
  std::string entry;  // stored name in the archive
  Bytes file;
};

const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all = [] {
    const Bytes full = make_picture(320, 200, 1);
    std::vector<Picture> p{
        {"FULL.PCX", full},
        {"MID.PCX", make_picture(200, 100, 2)},
        {"ODD.PCX", make_picture(101, 51, 3)},  // lines padded to 102 bytes
        {"BEFORE.PCX", make_picture(64, 40, 4)},
        {"AFTER.PCX", make_picture(90, 30, 5)},
        {"WIDE.PCX", make_picture(400, 300, 6)},
    };
    // Damaged ones, for the failures.
    Bytes version_3 = full;
    version_3[1] = 3;
    p.push_back({"BADHEAD.PCX", version_3});
    Bytes no_palette = full;
    no_palette[no_palette.size() - 769] = 0;
    p.push_back({"NOPAL.PCX", no_palette});
    // The header promises 320 x 200; the data holds a few lines, the palette after them.
    Bytes cut(full.begin(), full.begin() + 128 + 2000);
    cut.insert(cut.end(), full.end() - 769, full.end());
    p.push_back({"CUT.PCX", cut});
    // Sizes that lie: no pixels at all (the maximum x below the minimum), lines of 2 bytes for a
    // width of 320, and 65536 x 65536 (0 x 0 in the 16 bits of the size).
    p.push_back({"EMPTY.PCX", with_word(full, 4, 324)});
    p.push_back({"NARROW.PCX", with_word(full, 66, 2)});
    p.push_back({"HUGE.PCX", with_word(with_word(full, 8, 65535), 10, 65535)});
    return p;
  }();
  return all;
}

const Bytes& picture_file(const std::string& entry) {
  for (const Picture& p : pictures())
    if (p.entry == entry) return p.file;
  throw std::invalid_argument(entry);
}

// What Pillow decodes from a PCX file: size, the file's 8-bit palette and the colour indices.
struct Decoded {
  int width = 0, height = 0;
  std::array<std::uint8_t, 768> palette{};
  std::vector<std::uint8_t> pixels;
};

Decoded decode_with_pillow(const std::string& entry) {
  Decoded d;
  const std::string python = QUINTRAL_PIL_PYTHON;
  if (python.empty()) {
    ADD_FAILURE() << "no Python 3 with Pillow (scripts/install-deps.sh installs python3-pil)";
    return d;
  }
  const fs::path dir = testing_support::make_scratch_directory("pillow-" + entry);
  const fs::path pcx = dir / entry, raw = dir / (entry + ".raw");
  const Bytes& file = picture_file(entry);
  std::ofstream(pcx, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const std::string command = python + " " + QUINTRAL_SOURCE_DIR +
                              "/tests/e2e/pcx_with_pillow.py " + pcx.string() + " " + raw.string();
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "Pillow could not decode " << entry;
    return d;
  }
  std::ifstream in(raw, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.size() < 4 + 768) {
    ADD_FAILURE() << "short dump of " << entry;
    return d;
  }
  d.width = bytes[0] | bytes[1] << 8;
  d.height = bytes[2] | bytes[3] << 8;
  std::copy_n(bytes.begin() + 4, 768, d.palette.begin());
  d.pixels.assign(bytes.begin() + 4 + 768, bytes.end());
  EXPECT_EQ(d.pixels.size(), static_cast<std::size_t>(d.width * d.height)) << entry;
  return d;
}

// --- The article --------------------------------------------------------------------------------

// Text line k (from 1) has its top at y = 130 + 15k on the first page.
int line_top(int k) { return first_line_top + line_pitch * (k - 1); }

// The first article of the issue, replaced: picture links on lines 1 to 5 (two on line 4),
// a highlighted word that no record names on line 6, and lines enough to scroll.
std::vector<std::string> article_lines(const std::string& first_picture) {
  std::vector<std::string> lines{
      "  A ^sunset^ over the bay, the whole screen.",
      "**LINK",
      "1,0,0," + first_picture,
      "  The ^harbour^ at noon.",
      "**LINK",
      "2,0,0,mid.pcx",
      "  The ^lighthouse^, an odd size.",
      "**LINK",
      "3,0,0,odd.pcx",
      "  ^Before^ and ^after^ the storm, one click for both.",
      "**LINK",
      "4,0,0,before.pcx",
      "**LINK",
      "4,0,0,\"after.pcx\"",
      "  A ^panorama^ wider than the screen.",
      "**LINK",
      "5,0,0,wide.pcx",
      "  Only ^highlighted^, no link.",
  };
  for (int i = 7; i <= 30; ++i)
    lines.push_back("  Line " + std::to_string(i) + " of the test article.");
  return lines;
}

ReaderSetup setup_with(const std::string& script, const std::string& first_picture = "full.pcx") {
  ReaderSetup setup;
  setup.script = script;
  const Bytes article = testing_support::article_text(article_lines(first_picture));
  setup.change = [article](const std::string& name, Bytes& data) {
    if (name == "INTRO.TXT" || name == "intro.txt") data = article;
  };
  for (const Picture& p : pictures()) setup.extra.push_back({p.entry, p.file});
  return setup;
}

// The pointer's resting place for the shots of the browser screen: right of the text, where
// the arrow shows.
const std::string rest = "move 630 300\nwait 100\n";

struct Spot {
  int x = -1, y = -1;
};

std::string click_on(const Spot& s) {
  return "click left " + std::to_string(s.x) + " " + std::to_string(s.y) + "\n";
}

// A pixel in link colours on each of the lines 1..5 of the first page, found in a shot of it:
// a left click there is a click on the line's links.
const std::array<Spot, 6>& spots() {
  static const std::array<Spot, 6> found = [] {
    std::array<Spot, 6> s{};
    const ReaderRun run =
        testing_support::run_reader("pictures-page", setup_with(rest + "shot page.png\n"));
    const ReadPng page = testing_support::read_png(run.shot("page.png"));
    EXPECT_TRUE(page.ok);
    if (!page.ok) return s;
    for (int k = 1; k <= 5; ++k)
      for (int y = line_top(k); y < line_top(k) + 10 && s[static_cast<std::size_t>(k)].x < 0; ++y)
        for (int x = 0; x < 640; ++x) {
          const int c = page.pixels[static_cast<std::size_t>(y * 640 + x)];
          if (c >= 32 && c <= 48) {
            s[static_cast<std::size_t>(k)] = {x, y};
            break;
          }
        }
    for (int k = 1; k <= 5; ++k)
      EXPECT_GE(s[static_cast<std::size_t>(k)].x, 0) << "no link colour on line " << k;
    return s;
  }();
  return found;
}

const Spot& spot(int line) { return spots()[static_cast<std::size_t>(line)]; }

// --- Checks -------------------------------------------------------------------------------------

std::uint8_t widened(std::uint8_t six_bit) {
  return static_cast<std::uint8_t>((six_bit << 2) | (six_bit >> 4));
}

// The shot shows the 320 x 200 screen: the picture with its top-left corner at (left, top), cut
// at the screen's edges, on colour 0, in the picture's colours (each 8-bit component divided by
// 4 for the 6-bit display).
void expect_picture_shot(const ReaderRun& run, const std::string& shot, const std::string& entry,
                         int left, int top) {
  SCOPED_TRACE(shot + " showing " + entry);
  const Decoded picture = decode_with_pillow(entry);
  const ReadPng png = testing_support::read_png(run.shot(shot));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 320);
  ASSERT_EQ(png.height, 200);
  ASSERT_EQ(png.palette_size, 256);
  for (std::size_t i = 0; i < 768; ++i)
    ASSERT_EQ(png.palette[i], widened(static_cast<std::uint8_t>(picture.palette[i] / 4)))
        << "palette byte " << i;
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int c = x - left, r = y - top;
      const bool inside = c >= 0 && r >= 0 && c < picture.width && r < picture.height;
      const int expected =
          inside ? picture.pixels[static_cast<std::size_t>(r * picture.width + c)] : 0;
      const int shown = png.pixels[static_cast<std::size_t>(y * 320 + x)];
      if (shown != expected && wrong++ < 5)
        ADD_FAILURE() << "(" << x << ", " << y << ") shows " << shown << ", the picture has "
                      << expected;
    }
  EXPECT_EQ(wrong, 0);
}

// The two shots show the same picture in the same colours.
void expect_same_screen(const ReaderRun& run, const std::string& a, const std::string& b) {
  SCOPED_TRACE(a + " against " + b);
  const ReadPng first = testing_support::read_png(run.shot(a));
  const ReadPng second = testing_support::read_png(run.shot(b));
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.width, first.width);
  EXPECT_EQ(second.height, first.height);
  EXPECT_EQ(second.palette, first.palette);
  EXPECT_TRUE(second.pixels == first.pixels);
}

// The calls that show pictures and save and restore the screen, in their order, until the
// shutdown; the draws with their arguments.
std::vector<std::string> picture_calls(const ReaderRun& run) {
  std::vector<std::string> calls;
  bool browsing = false;
  for (const auto& c : run.calls) {
    if (c.name == "svga_set_text_mode") break;
    if (c.name == "svga_screen_to_xms") browsing = true;
    if (!browsing) continue;
    if (c.name == "svga_pcx_draw") calls.push_back(c.text);
    else if (c.name == "svga_screen_to_xms" || c.name == "svga_xms_to_screen" ||
             c.name == "svga_xms_free")
      calls.push_back(c.name);
  }
  return calls;
}

std::vector<std::string> one_picture(const std::string& draw) {
  return {"svga_screen_to_xms", "svga_pcx_draw " + draw, "svga_xms_to_screen", "svga_xms_free"};
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// --- Showing pictures ---------------------------------------------------------------------------

// Each picture of lines 1, 2, 3 and 5, opened by a click and left by Esc (which, reaching the
// browser, would show the section's article list).
const ReaderRun& pictures_run() {
  static const ReaderRun run = [] {
    std::string script = rest + "shot before.png\n";
    for (const auto& [line, shot] : {std::pair{1, "full"}, {2, "mid"}, {3, "odd"}, {5, "wide"}})
      script += click_on(spot(line)) + "wait 100\nshot " + shot + ".png\nkey Esc\nwait 100\n";
    script += rest + "shot after.png\n";
    return testing_support::run_reader("pictures-shown", setup_with(script));
  }();
  return run;
}

TEST(LinkedPicture, IsCentredInItsOwnColoursAndTheBrowserComesBackAsItWas) {
  const ReaderRun& run = pictures_run();
  EXPECT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  struct Case {
    const char* shot;
    const char* entry;
    int left, top;
  };
  // 160 - width \ 2, 100 - height \ 2; the panorama of 400 x 300 starts above and left of the
  // screen and is cut at its edges.
  const Case cases[] = {{"full.png", "FULL.PCX", 0, 0},
                        {"mid.png", "MID.PCX", 60, 50},
                        {"odd.png", "ODD.PCX", 110, 75},
                        {"wide.png", "WIDE.PCX", -40, -50}};
  for (const Case& c : cases) expect_picture_shot(run, c.shot, c.entry, c.left, c.top);

  // The browser screen with its bar, its marker and the highlighted words, in its own colours:
  // the Esc that ended each picture was taken by the picture.
  const ReadPng before = testing_support::read_png(run.shot("before.png"));
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.width, 640);
  EXPECT_NE(std::count_if(before.pixels.begin(), before.pixels.end(),
                          [](std::uint8_t c) { return c >= 32 && c <= 47; }),
            0);
  expect_same_screen(run, "before.png", "after.png");

  EXPECT_EQ(picture_calls(run),
            concat({one_picture("1 0 0 \"full.pcx\""), one_picture("1 60 50 \"mid.pcx\""),
                    one_picture("1 110 75 \"odd.pcx\""), one_picture("1 -40 -50 \"wide.pcx\"")}));
  EXPECT_EQ(run.files_left(), std::vector<std::string>{})
      << "every picture's working file is deleted";
}

// The buttons on a picture of line 1's link: whatever the picture shows is shot (each shot must
// be the picture), and afterwards the browser screen is as it was and the picture was shown
// once: a press that reached the browser would land on the link and show it again.
struct ButtonCase {
  const char* name;
  // The script from the pointer on the link (at) to the picture's end; at is "x y".
  std::string (*input)(const std::string& at);
  std::vector<std::string> shots;
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class PictureButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(PictureButtons, EndOrKeepThePictureAndNeverReachTheBrowser) {
  const ButtonCase& c = GetParam();
  const Spot& s = spot(1);
  const std::string at = std::to_string(s.x) + " " + std::to_string(s.y);
  const ReaderRun run = testing_support::run_reader(
      std::string("pictures-") + c.name,
      setup_with(rest + "shot before.png\n" + c.input(at) + rest + "shot after.png\n"));
  EXPECT_EQ(run.result.status, 0);
  for (const std::string& shot : c.shots) expect_picture_shot(run, shot, "FULL.PCX", 0, 0);
  expect_same_screen(run, "before.png", "after.png");
  EXPECT_EQ(picture_calls(run), one_picture("1 0 0 \"full.pcx\""));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureButtons,
    ::testing::Values(
        // A click ends the picture; its press lands on the same link and is held a while: the
        // picture stays until its release.
        ButtonCase{"click",
                   [](const std::string& at) {
                     return click_on(spot(1)) + "wait 100\nshot picture.png\nmove " + at +
                            "\npress left\nwait 300\nshot pressed.png\nrelease left\nwait 300\n";
                   },
                   {"picture.png", "pressed.png"}},
        // The button of the link click held and let go does not end it; a later click does.
        ButtonCase{"held",
                   [](const std::string& at) {
                     return "move " + at +
                            "\npress left\nwait 500\nshot held.png\nrelease left\nwait 500\n" +
                            "shot released.png\n" + click_on(spot(1)) + "wait 300\n";
                   },
                   {"held.png", "released.png"}},
        // A key ends it, but the button held from the link click is waited out first.
        ButtonCase{"held-key",
                   [](const std::string& at) {
                     return "move " + at +
                            "\npress left\nwait 300\nkey Space\nwait 300\nshot held.png\n" +
                            "release left\nwait 300\n";
                   },
                   {"held.png"}}),
    [](const ::testing::TestParamInfo<ButtonCase>& p) {
      std::string name = p.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(LinkedPicture, TwoLinksOnOneLineShowTheirPicturesOneAfterTheOther) {
  // The first ends on a key, the second on a click on line 1's link (which, reaching the
  // browser, would show a third picture).
  const ReaderRun run = testing_support::run_reader(
      "pictures-two",
      setup_with(rest + "shot before.png\n" + click_on(spot(4)) + "wait 300\nshot first.png\n" +
                 "wait 300\nshot still-first.png\nkey Space\nwait 100\nshot second.png\n" +
                 click_on(spot(1)) + "wait 300\n" + rest + "shot after.png\n"));
  EXPECT_EQ(run.result.status, 0);
  expect_picture_shot(run, "first.png", "BEFORE.PCX", 128, 80);
  expect_picture_shot(run, "still-first.png", "BEFORE.PCX", 128, 80);
  expect_picture_shot(run, "second.png", "AFTER.PCX", 115, 85);
  expect_same_screen(run, "before.png", "after.png");
  // The browser screen is saved and put back around each picture, in the links' order.
  EXPECT_EQ(picture_calls(run), concat({one_picture("1 128 80 \"before.pcx\""),
                                        one_picture("1 115 85 \"after.pcx\"")}));
  EXPECT_EQ(run.files_left(), std::vector<std::string>{});
}

// --- Failures -----------------------------------------------------------------------------------

// The n-th call of a kind in the pictures run that the calls up to and including `until` hold:
// the number that a fault switch takes to fail that call.
long calls_up_to(const std::vector<std::string>& kinds, const std::string& until) {
  long n = 0;
  for (const auto& c : pictures_run().calls) {
    if (std::find(kinds.begin(), kinds.end(), c.name) != kinds.end()) ++n;
    if (c.name == until) return n;
  }
  ADD_FAILURE() << "no " << until << " in the pictures run";
  return 0;
}

struct Failure {
  const char* what;
  std::string machine;
  std::string picture;
  const char* message;
  std::vector<std::string> left;  // working files the program left (the run's end removes them)
  std::vector<archive_tools::Entry> beside = {};  // the user's files beside the issue
};

TEST(LinkedPicture, EachFailureEndsTheRunWithItsMessage) {
  // Allocations and copies are counted over the whole run; the screen's save is the first call
  // of its kind in the picture, its put-back the first svga_xms_to_screen.
  const long save = calls_up_to({"svga_xms_alloc", "svga_block_get_xms", "svga_screen_to_xms"},
                                "svga_screen_to_xms");
  const long put_back =
      calls_up_to({"svga_xms_put", "svga_xms_get", "svga_block_get_xms", "svga_block_put_xms",
                   "svga_screen_to_xms", "svga_xms_to_screen"},
                  "svga_xms_to_screen");
  const fs::path outside =
      fs::path(testing_support::make_scratch_directory("pictures-outside")) / "FULL.PCX";
  std::ofstream(outside, std::ios::binary)
      .write(reinterpret_cast<const char*>(picture_file("FULL.PCX").data()),
             static_cast<std::streamsize>(picture_file("FULL.PCX").size()));
  const Failure cases[] = {
      {"no extended memory for the screen",
       "xms-fail-alloc=" + std::to_string(save),
       "full.pcx",
       "Unable to allocate XMS.",
       {}},
      {"no 320x200 mode", "mode320=0", "full.pcx", "Could not switch to mode 13h!? Weird.", {}},
      {"no such entry", "", "missing.pcx", "Pic header load error.", {}},
      {"not version 5", "", "badhead.pcx", "Pic header load error.", {"BADHEAD.PCX"}},
      {"no palette marker", "", "nopal.pcx", "Pic header load error.", {"NOPAL.PCX"}},
      // A name that is not a plain DOS file name is never a path, even to a picture that is there.
      {"a path", "", outside.string(), "Pic header load error.", {}},
      {"a drive", "", "C:FULL.PCX", "Pic header load error.", {}},
      {"the folder above", "", "..", "Pic header load error.", {}},
      // A picture the issue lacks is never taken from the user's folder, nor is the issue itself
      // ever anything but read.
      {"a user's file of that name beside the issue",
       "",
       "myphoto.pcx",
       "Pic header load error.",
       {},
       {{"MyPhoto.pcx", picture_file("FULL.PCX")}}},
      {"the issue itself", "", "quintra2.dat", "Pic header load error.", {}},
      {"data cut short", "", "cut.pcx", "Link pic load error.", {"CUT.PCX"}},
      {"the screen cannot be put back",
       "xms-fail-copy=" + std::to_string(put_back),
       "full.pcx",
       "XMS put error.",
       {}},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderSetup setup =
        setup_with(rest + click_on(spot(1)) + "wait 300\nkey Esc\nwait 300\n", c.picture);
    setup.machine = c.machine;
    setup.beside = c.beside;
    const ReaderRun run = testing_support::run_reader(
        std::string("pictures-fail-") + std::to_string(&c - cases), setup);
    EXPECT_EQ(run.users_files_changed(), std::vector<std::string>{});
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.last_line(), c.message);
    EXPECT_EQ(run.left_by_program(), c.left);
    EXPECT_EQ(run.files_left(), std::vector<std::string>{}) << "the run's end takes them";
  }
  EXPECT_TRUE(fs::exists(outside));
}

TEST(LinkedPicture, APictureWhoseHeaderLiesIsCutOrEndsTheRunWithItsMessage) {
  struct Case {
    const char* picture;
    const char* message;  // empty: the picture screen shows what the data gives, cut
    int drawn_columns;    // then: the columns of the screen that may be off colour 0
  };
  const Case cases[] = {
      {"empty.pcx", "", 0},
      {"narrow.pcx", "", 2},
      {"huge.pcx", "Link pic load error.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const ReaderRun run = testing_support::run_reader(
        std::string("pictures-lying-") + c.picture,
        setup_with(rest + "shot before.png\n" + click_on(spot(1)) +
                       "wait 300\nshot picture.png\nkey Esc\nwait 300\n" + rest +
                       "shot after.png\n",
                   c.picture));
    if (*c.message != '\0') {
      EXPECT_EQ(run.result.status, 1);
      EXPECT_EQ(run.last_line(), c.message);
      continue;
    }
    EXPECT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    const ReadPng shown = testing_support::read_png(run.shot("picture.png"));
    ASSERT_TRUE(shown.ok);
    ASSERT_EQ(shown.width, 320);
    int outside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = c.drawn_columns; x < 320; ++x)
        outside += shown.pixels[static_cast<std::size_t>(y * 320 + x)] != 0;
    EXPECT_EQ(outside, 0);
    expect_same_screen(run, "before.png", "after.png");
  }
}

TEST(LinkedPicture, AFailedReleaseIsReportedAndTheBrowserGoesOn) {
  const long release = calls_up_to({"svga_xms_free"}, "svga_xms_to_screen") + 1;
  ReaderSetup setup =
      setup_with(rest + "shot before.png\n" + click_on(spot(1)) + "wait 300\nkey Esc\nwait 300\n" +
                 click_on(spot(2)) + "wait 300\nshot again.png\nkey Esc\nwait 300\n" + rest +
                 "shot after.png\n");
  setup.machine = "xms-fail-free=" + std::to_string(release);
  const ReaderRun run = testing_support::run_reader("pictures-free-fails", setup);
  EXPECT_EQ(run.result.status, 0);
  // The line goes to the text output: on the terminal beside the window while the graphics
  // screen is up, here the program's standard output. It shows once, before the shutdown's lines.
  const auto lines = testing_support::split_lines(run.result.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Unable to free XMS handle for some reason."), 1)
      << run.result.out;
  EXPECT_NE(run.last_line(), "Unable to free XMS handle for some reason.");
  expect_picture_shot(run, "again.png", "MID.PCX", 60, 50);
  expect_same_screen(run, "before.png", "after.png");
  EXPECT_EQ(picture_calls(run),
            concat({one_picture("1 0 0 \"full.pcx\""), one_picture("1 60 50 \"mid.pcx\"")}));
}

}  // namespace
