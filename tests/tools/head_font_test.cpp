// HEAD.FNT as the build stages it: read as the reader's loader reads it, every character the
// issue draws is in it and fits the reader's glyph store; the loader itself draws it as written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "archive.h"
#include "common/state.h"
#include "platform/machine.h"
#include "platform/svga.h"
#include "resources/fonts.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace fs = std::filesystem;
using archive_tools::Bytes;

namespace {

const fs::path staged_font = fs::path(QUINTRAL_BUILD_DIR) / "issue-stage" / "HEAD.FNT";

struct Glyph {
  int code = 0;
  int width = 0;
  std::vector<std::uint8_t> pixels;  // column by column
};

struct Font {
  int height = 0;
  std::vector<Glyph> glyphs;
};

// Reads a font file front to back as the loader does; false with the reason when the records
// do not fill the file exactly.
bool parse_font(const Bytes& file, Font& font, std::string& why) {
  if (file.size() < 1068 || file[0] != 'M') {
    why = "no marker or header";
    return false;
  }
  font.height = file[1] + 1;
  const int count = file[3];
  std::size_t at = 1068;
  for (int i = 0; i < count; ++i) {
    if (at + 2 > file.size()) {
      why = "record " + std::to_string(i) + " cut short";
      return false;
    }
    Glyph g;
    g.code = file[at];
    g.width = file[at + 1] + 1;
    const std::size_t area =
        static_cast<std::size_t>(g.width) * static_cast<std::size_t>(font.height);
    if (at + 2 + area > file.size()) {
      why = "pixels of record " + std::to_string(i) + " cut short";
      return false;
    }
    g.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 2),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 2 + area));
    at += 2 + area;
    font.glyphs.push_back(std::move(g));
  }
  if (at != file.size()) {
    why = std::to_string(file.size() - at) + " bytes after the last record";
    return false;
  }
  return true;
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Glyph* glyph_for(const Font& font, char c) {
  for (const Glyph& g : font.glyphs)
    if (g.code == static_cast<unsigned char>(c)) return &g;
  return nullptr;
}

int width_of(const Font& font, const std::string& text) {
  int w = 0;
  for (const char c : text) w += glyph_for(font, c) != nullptr ? glyph_for(font, c)->width : 0;
  return w;
}

// The titles of the table of contents (its lines 2 to 8), as the article lists draw them.
std::vector<std::string> toc_titles() {
  std::ifstream in(std::string(QUINTRAL_SOURCE_DIR) + "/content/toc.txt");
  std::vector<std::string> titles;
  std::string line;
  int index = 0;
  const std::regex quoted("\"([^\"]*)\"");
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ++index;
    if (index < 2 || index > 8) continue;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted);
         it != std::sregex_iterator(); ++it)
      titles.push_back((*it)[1]);
  }
  return titles;
}

class HeadFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(staged_font)) << staged_font << " has not been built";
    std::string why;
    ASSERT_TRUE(parse_font(read_bytes(staged_font), font, why)) << why;
  }
  Font font;
};

}  // namespace

TEST_F(HeadFontTest, EveryPrintableCodeOnceAndTheWholeFontFitsTheLoader) {
  EXPECT_GE(font.height, 20);
  EXPECT_LE(font.height, 24);  // a list row has 24 rows below its 2-pixel top margin
  ASSERT_FALSE(font.glyphs.empty());
  EXPECT_EQ(font.glyphs[0].code, ' ') << "glyph 0 stands for a character the font lacks";
  std::multiset<int> codes;
  std::size_t words = 0;
  for (const Glyph& g : font.glyphs) {
    codes.insert(g.code);
    EXPECT_LE(g.width * font.height, 32767) << g.code;
    words += g.pixels.size() / 2 + 3;
    bool ink = false;
    for (const std::uint8_t p : g.pixels) {
      // 16 and 17 would show as 48 and 49: link colours under the pointer, 49 once the list's
      // mark has cleared its lowest bit.
      EXPECT_TRUE(p == 195 || p == 223 || (p >= 18 && p <= 31))
          << "code " << g.code << " colour " << int(p);
      ink = ink || p != 195;
    }
    EXPECT_EQ(ink, g.code != ' ') << "code " << g.code;
  }
  for (int c = 32; c <= 126; ++c) EXPECT_EQ(codes.count(c), 1u) << "code " << c;
  EXPECT_LE(words, 19201u) << "the loader's glyph store";
}

TEST_F(HeadFontTest, FullInkIsColourEighteenAndEdgesFadeTowardsTwoTwentyThree) {
  // A bold vertical stem is full ink at its middle; its anti-aliased edges use the fainter shades.
  const Glyph* l = glyph_for(font, 'l');
  ASSERT_NE(l, nullptr);
  std::set<int> used;
  for (const Glyph& g : font.glyphs) used.insert(g.pixels.begin(), g.pixels.end());
  EXPECT_TRUE(std::find(l->pixels.begin(), l->pixels.end(), 18) != l->pixels.end());
  EXPECT_TRUE(used.count(223) && used.count(31) && used.count(24)) << "the ramp's shades are used";
}

TEST_F(HeadFontTest, EveryTextTheIssueDrawsWithItIsCoveredAndFits) {
  struct Line {
    std::string text;
    int x;
  };
  // The intro's lines and the quit question, at the x they are drawn at.
  const std::vector<Line> fixed = {{"It's been ten hard months.", 160},
                                   {"You've waited long enough.", 150},
                                   {"Say hello to...", 240},
                                   {"Quit?", 285}};
  for (const Line& line : fixed) EXPECT_LE(line.x + width_of(font, line.text), 640) << line.text;
  const auto titles = toc_titles();
  EXPECT_EQ(titles.size(), 31u);
  for (const std::string& title : titles) {
    for (const char c : title) EXPECT_NE(glyph_for(font, c), nullptr) << title << ": '" << c << "'";
    // Drawn from x 30; the highlight's rounded end reaches 20 pixels beyond the title.
    EXPECT_LE(30 + width_of(font, title) + 20, 560) << title;
  }
}

TEST_F(HeadFontTest, TheProgramsLoaderDrawsTheGlyphsAsWritten) {
  const std::string dir = testing_support::make_scratch_directory("head-font-loader");
  std::string error;
  ASSERT_TRUE(archive_tools::write_archive(dir + "/quintra2.dat",
                                           {{"HEAD.FNT", read_bytes(staged_font)}}, error))
      << error;
  const testing_support::InDirectory in_dir(dir);

  testing_support::MachineFixture machine;
  svga_detect_chipset();
  ASSERT_EQ(svga_set_mode_640x480(), 1);
  svga_screen_off();
  load_head_font();
  ASSERT_EQ(font_codes.size(), font.glyphs.size());
  for (std::size_t i = 0; i < font.glyphs.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char>(font_codes[i]), font.glyphs[i].code);
  EXPECT_FALSE(fs::exists("HEAD.FNT")) << "the working file is deleted";

  svga_fill_screen(0);
  draw_text_prop("Qg", 285, 200);
  EXPECT_EQ(pen_x, 285 + width_of(font, "Qg"));
  // Each pixel shows recoloured (16..31 to 48..63, 223 to 64), the background left out.
  const auto& d = machine::display();
  int x0 = 285;
  for (const char c : std::string("Qg")) {
    const Glyph& g = *glyph_for(font, c);
    for (int x = 0; x < g.width; ++x)
      for (int y = 0; y < font.height; ++y) {
        int p = g.pixels[static_cast<std::size_t>(x * font.height + y)];
        p = p == 195 ? 0 : p == 223 ? 64 : p + 32;
        ASSERT_EQ(d.pixels[static_cast<std::size_t>((200 + y) * 640 + x0 + x)], p)
            << c << " " << x << "," << y;
      }
    x0 += g.width;
  }
}

TEST(HeadFontWriter, RefusesWhatItCannotMakeAndLeavesNothing) {
  const std::string dir = testing_support::make_scratch_directory("head-font-writer");
  const std::string tool = std::string(QUINTRAL_BUILD_DIR) + "/tools/make_head_font";
  const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  struct Case {
    std::string font, size;
    int status;
  };
  // A file that is no font; a size whose glyphs overflow the loader's store; a size that is no
  // number.
  for (const Case& c : {Case{dir + "/none.ttf", "20", 1}, Case{ttf, "64", 1}, Case{ttf, "2O", 2}}) {
    const std::string out = dir + "/HEAD.FNT";
    const std::string command =
        "'" + tool + "' '" + c.font + "' '" + c.size + "' '" + out + "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << c.font << " " << c.size;
    EXPECT_TRUE(fs::is_empty(dir)) << c.font << " " << c.size;
  }
}
