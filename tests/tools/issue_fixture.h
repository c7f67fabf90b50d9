// A small issue's folder of sources written by a test, checked and built as the issue build does
// (tools/issue), and PNG pictures for it.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "issue_build.h"

namespace testing_support {

inline issue::Tools issue_tools() {
  issue::Tools tools;
  tools.dejavu_dir = QUINTRAL_DEFAULT_DEJAVU_DIR;
  tools.title_font = QUINTRAL_DEFAULT_TITLE_FONT;
  tools.title_font_size = QUINTRAL_DEFAULT_TITLE_SIZE;
  return tools;
}

// A PNG of the pixels: RGB (3 bytes a pixel), or with a palette (one index a pixel, palette of
// 3 bytes a colour) when palette is not empty.
inline std::vector<std::uint8_t> png_file(int w, int h, const std::vector<std::uint8_t>& pixels,
                                          const std::vector<std::uint8_t>& palette = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = palette.empty() ? PNG_FORMAT_RGB : PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(palette.size() / 3);
  const void* map = palette.empty() ? nullptr : palette.data();
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map)) return {};
  out.resize(size);
  return out;
}

// An RGB picture of w x h whose colour at (x, y) the function gives as 0xRRGGBB.
template <class Colour>
std::vector<std::uint8_t> rgb_pixels(int w, int h, Colour colour) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = colour(x, y);
      out.push_back(static_cast<std::uint8_t>(c >> 16));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c));
    }
  return out;
}

// A complete small issue: one article in every section but the sixth, which has two; a picture,
// a song; the article of section 1 links to section 6's second and to the picture.
class FixtureIssue {
 public:
  explicit FixtureIssue(const std::string& name)
      : root_(std::filesystem::path(QUINTRAL_BUILD_DIR) / "test-scratch" / "issues" / name) {
    std::filesystem::remove_all(root_);
    for (const char* sub : {"articles", "pictures", "music"})
      std::filesystem::create_directories(root_ / sub);
    write("issue.txt",
          "name \"Fixture\"\nnumber \"7\"\ndescription \"tests\"\ntagline \"a line\"\n"
          "intro \"tune.song\"\nsong_1 \"tune.song\"\nsong_2 \"tune.song\"\n");
    write("toc.txt",
          "# the counts, the titles, the entries\n"
          "1, 1, 1, 1, 1, 2, 1\n"
          "\"Alpha\"\n\"Beta\"\n\"Gamma\"\n\"Delta\"\n\"Epsilon\"\n\"Zeta\", \"Eta\"\n\"help\"\n"
          "\"a.txt\"\n\"b\"\n\"c.txt\"\n\"d.txt\"\n\"e.txt\"\n\"f.txt\", "
          "\"writefor.us!\"\n\"h.txt\"\n");
    write(
        "texts.txt",
        "song_title_1 \"Tune (Someone)\"\nsong_title_2 \"Tune (Someone)\"\ncaption \"So long.\"\n");
    write("sections.txt", "\"One\", \"Two\", \"Three\", \"Four\", \"Five\", \"Six\", \"Seven\"\n");
    for (const char* a : {"b", "c.txt", "d.txt", "e.txt", "f.txt", "writefor.us!", "h.txt"})
      write(std::string("articles/") + a, std::string("Article ") + a + ".\n");
    write("articles/a.txt", "Go to ^eta^{writefor.us!}.\nSee ^the picture^{pic.png}.\n");
    write("pictures/pic.png", png_file(32, 20, rgb_pixels(32, 20, [](int x, int y) {
                                         return static_cast<std::uint32_t>(
                                             (x / 4 * 32) << 16 | (y / 4 * 48) << 8 | 0x40);
                                       })));
    write("music/tune.song",
          "title \"Tune\"\nmusician \"Someone\"\npans 8\ninstrument beep square volume=40 loop\n"
          "pattern p\n  0 beep: C4*32 E4*32\norder p p\n");
  }

  const std::filesystem::path& root() const { return root_; }
  std::string shown(const std::string& relative) const { return (root_ / relative).string(); }

  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  void write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(root_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void remove(const std::string& relative) const { std::filesystem::remove(root_ / relative); }

  issue::Checked check(issue::Findings& findings) const {
    return issue::check_issue(root_, root_.string(), issue_tools(), findings);
  }

 private:
  std::filesystem::path root_;
};

inline std::string described(const issue::Findings& findings) {
  std::string out;
  for (const issue::Finding& f : findings.list) out += issue::format_finding(f) + "\n";
  return out;
}

// Whether a finding names the file (its path relative to the fixture), the line and column (0:
// any) and holds the text; an error unless warning.
inline bool has_finding(const issue::Findings& findings, const FixtureIssue& fixture,
                        const std::string& file, int line, int column, const std::string& text,
                        bool warning = false) {
  for (const issue::Finding& f : findings.list)
    if (f.file == fixture.shown(file) && f.line == line && (column == 0 || f.column == column) &&
        f.warning == warning && f.message.find(text) != std::string::npos)
      return true;
  return false;
}

}  // namespace testing_support
