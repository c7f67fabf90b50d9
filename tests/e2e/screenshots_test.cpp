// The README's pictures are made by tools/screenshots/script.txt (make screenshots). When the
// issue changes under it, the script must still show what each shot is named for: the intro
// while it plays, the marked row of a list, a picture link under the pointer that the click then
// shows, and the quit dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/reader_run.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint8_t pixel(const testing_support::ReadPng& png, int x, int y) {
  return png.pixels.at(static_cast<std::size_t>(y * png.width + x));
}

TEST(Screenshots, EveryShotOfTheScriptShowsWhatItIsNamedFor) {
  testing_support::ReaderSetup setup;
  setup.script = read_text(std::string(QUINTRAL_SOURCE_DIR) + "/tools/screenshots/script.txt");
  ASSERT_FALSE(setup.script.empty());
  setup.sound = true;
  setup.skip = false;
  const testing_support::ReaderRun run = testing_support::run_reader("screenshots", setup);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.last_line(), issue_caption);
  EXPECT_EQ(run.files_left(), std::vector<std::string>{});

  // The intro gives its extended-memory block back as it hands over to the interface: after
  // the intro's shot.
  double intro_end = -1;
  for (const testing_support::TraceCall& c : run.calls)
    if (c.name == "svga_xms_free") {
      intro_end = c.ms;
      break;
    }
  EXPECT_GT(intro_end, 29500.0);
  const auto intro = testing_support::read_png(run.shot("intro.png"));
  EXPECT_TRUE(intro.ok && intro.width == 640);

  const auto first = testing_support::read_png(run.shot("first-page.png"));
  EXPECT_TRUE(first.ok && first.width == 640);

  // Row 3 of eleven: its mark (colour 254) spans rows 195..220 from x 10.
  const auto list = testing_support::read_png(run.shot("section-list.png"));
  ASSERT_TRUE(list.ok && list.width == 640);
  EXPECT_EQ(pixel(list, 15, 207), 254);

  const auto links = testing_support::read_png(run.shot("article-links.png"));
  EXPECT_TRUE(links.ok && links.width == 640);
  const auto picture = testing_support::read_png(run.shot("linked-picture.png"));
  EXPECT_TRUE(picture.ok && picture.width == 320 && picture.height == 200)
      << "the click showed no picture";

  // The dialog's panel, colour 117, inside its outline at (224,174)-(416,291).
  const auto quit = testing_support::read_png(run.shot("quit-dialog.png"));
  ASSERT_TRUE(quit.ok && quit.width == 640);
  EXPECT_EQ(pixel(quit, 230, 180), 117);
}

}  // namespace
