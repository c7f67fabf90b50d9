// The whole shipped issue read by the tour (tools/tour): every article opened from its section
// and scrolled to its end, every link followed, the pictures shown, the reader left through the
// quit dialog. Checked through the platform calls the reader made and the pictures it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser/screen_layout.h"
#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/reader_run.h"
#include "support/run_program.h"
#include "support/trace.h"
#include "tour.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TraceCall;

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

struct TourRun : testing_support::ReaderRun {
  tour::Issue issue;
  tour::LinkFace face{};
};

const TourRun& tour_run() {
  static const TourRun run = [] {
    TourRun r;
    r.issue = tour::read_issue(fs::path(QUINTRAL_SOURCE_DIR) / "content");
    r.face = tour::read_link_face(fs::path(QUINTRAL_BUILD_DIR) / "issue-stage" / "FONTN1.PCX");
    testing_support::ReaderSetup setup;
    setup.script = tour::make_script(r.issue, r.face, {});
    setup.skip = false;  // the tour cuts the intro short itself
    static_cast<testing_support::ReaderRun&>(r) = testing_support::run_reader("tour", setup);
    return r;
  }();
  return run;
}

const tour::Article* article_of_entry(const tour::Issue& issue, const std::string& quoted_name) {
  for (const tour::Article& a : issue.articles)
    if (quoted(a.entry) == quoted_name) return &a;
  return nullptr;
}

// The article area of two shots, the pointer's place in either left out (16 x 24 from its hot
// spot, with room for either pointer image).
bool same_article_area(const testing_support::ReadPng& a, const testing_support::ReadPng& b, int ax,
                       int ay, int bx, int by) {
  auto near_pointer = [](int x, int y, int px, int py) {
    return x >= px - 4 && x < px + 16 && y >= py - 4 && y < py + 24;
  };
  for (int y = article_area_top; y <= article_area_bottom; ++y)
    for (int x = article_area_left; x <= article_area_right; ++x) {
      if (near_pointer(x, y, ax, ay) || near_pointer(x, y, bx, by)) continue;
      const auto at = static_cast<std::size_t>(y * 640 + x);
      if (a.pixels[at] != b.pixels[at]) return false;
    }
  return true;
}

std::string shot_name(int section, int number) {
  return "s" + std::to_string(section) + "-a" + std::to_string(number);
}

// Every article is opened from its section and scrolled to its end; its first page shows its
// text. Each opening ends with the working file deleted; the scroll marker of every frame redrawn
// until the next opening shows how far the reader got.
void check_articles(const TourRun& run) {
  std::map<std::string, int> furthest_marker;  // by entry
  const tour::Article* open = nullptr;
  for (const TraceCall& c : run.calls) {
    if (c.name == "dos_delete" && c.args.size() == 1) {
      open = article_of_entry(run.issue, c.args[0]);
      if (open != nullptr) furthest_marker.emplace(open->entry, 0);
    } else if (open != nullptr && c.name == "svga_sprite_put" && c.args.size() == 4 &&
               c.args[3] == std::to_string(scroll_marker_y)) {
      int& furthest = furthest_marker[open->entry];
      furthest = std::max(furthest, std::stoi(c.args[2]));
    }
  }
  ASSERT_EQ(run.issue.articles.size(), 31u);
  for (const tour::Article& a : run.issue.articles) {
    ASSERT_TRUE(furthest_marker.count(a.entry)) << a.entry << " was never opened";
    // An article of 21 lines or more can be moved, to five pixels past its end; a shorter one
    // fits its first page and its marker stays at the start.
    if (a.lines.size() >= page_lines)
      EXPECT_GE(furthest_marker[a.entry], scroll_marker_last_x)
          << a.entry << " was not scrolled to its end";
    else
      EXPECT_EQ(furthest_marker[a.entry], scroll_marker_first_x)
          << a.entry << " fits its first page";

    const std::string name = shot_name(a.section, a.number);
    const auto shot = testing_support::read_png(run.shots + "/" + name + ".png");
    ASSERT_TRUE(shot.ok) << name;
    ASSERT_EQ(shot.width, 640);
    std::size_t glyph_pixels = 0;
    for (int y = first_line_top; y < article_area_bottom; ++y)
      for (int x = 0; x < 640; ++x) {
        const int p = shot.pixels[static_cast<std::size_t>(y * 640 + x)];
        glyph_pixels += p >= 16 && p <= 47 ? 1 : 0;
      }
    EXPECT_GT(glyph_pixels, 1000u) << name << " shows no text";
  }
}

// Every line that carries links was clicked: its pictures were shown in slot order (each on the
// 320x200 screen, the browser screen saved before and put back after), and an article link
// opened its article's first page, the same page that its section's list opens.
void check_links(const TourRun& run) {
  std::vector<std::string> pictures;
  std::size_t article_links = 0;
  for (const tour::Article& a : run.issue.articles) {
    std::vector<int> lines;
    for (const tour::Link& l : a.links)
      if (std::find(lines.begin(), lines.end(), l.line) == lines.end()) lines.push_back(l.line);
    for (int line : lines) {
      const std::string clicked = shot_name(a.section, a.number) + "-line" + std::to_string(line);
      int picture = 0;
      for (const tour::Link& l : a.links) {
        if (l.line != line) continue;
        if (l.section > 0) {
          ++article_links;
          const std::string target = shot_name(l.section, l.article);
          const auto linked =
              testing_support::read_png(run.shots + "/" + clicked + "-to-" + target + ".png");
          const auto listed = testing_support::read_png(run.shots + "/" + target + ".png");
          ASSERT_TRUE(linked.ok && listed.ok) << clicked;
          tour::Click click;
          ASSERT_TRUE(tour::link_click(a, line, run.face, click)) << clicked;
          EXPECT_TRUE(same_article_area(linked, listed, click.x, click.y, 320, 40))
              << clicked << " did not open " << target;
          break;
        }
        pictures.push_back(l.picture);
        const auto shown = testing_support::read_png(run.shots + "/" + clicked + "-picture" +
                                                     std::to_string(++picture) + ".png");
        EXPECT_TRUE(shown.ok && shown.width == 320 && shown.height == 200) << clicked;
      }
    }
  }
  EXPECT_GT(article_links, 50u);
  EXPECT_GT(pictures.size(), 10u);

  std::vector<std::string> drawn;
  bool picture_mode = false;
  std::size_t saves = 0, restores = 0;
  for (const TraceCall& c : run.calls) {
    if (c.name == "svga_set_mode_320x200") picture_mode = true;
    if (c.name == "svga_set_mode_640x480") picture_mode = false;
    if (picture_mode && c.name == "svga_pcx_draw" && c.args.size() == 4)
      drawn.push_back(c.args[3].substr(1, c.args[3].size() - 2));
    saves += c.name == "svga_screen_to_xms" ? 1 : 0;
    restores += c.name == "svga_xms_to_screen" ? 1 : 0;
  }
  EXPECT_EQ(drawn, pictures);
  EXPECT_EQ(saves, pictures.size());
  EXPECT_EQ(restores, pictures.size());
}

// One run of the tour (a few seconds) serves all the checks.
TEST(Tour, ReadsTheWholeIssueFollowsEveryLinkAndEndsThroughTheQuitDialog) {
  const TourRun& run = tour_run();
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.last_line(), issue_caption);
  EXPECT_EQ(run.files_left(), std::vector<std::string>{}) << "working files left behind";
  {
    SCOPED_TRACE("articles");
    check_articles(run);
  }
  {
    SCOPED_TRACE("links");
    check_links(run);
  }
}

}  // namespace
