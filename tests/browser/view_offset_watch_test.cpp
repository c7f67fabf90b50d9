// The view offset as the web host sees it from the kit's drawing calls (view_offset_watch.h),
// against the viewer's own: every move the reader can make, on articles shorter than a page, of
// a few pages, and as long as the line store, each pass ending with the frame's redraw as the
// browser's loop does.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "browser/scrolling.h"
#include "platform/hosts/observers/view_offset_watch.h"
#include "viewer_fixture.h"

namespace {

using viewer_fixture::ViewerTest;

class ViewOffsetWatchTest : public ViewerTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    machine::watch_drawing(nullptr);
    ViewerTest::TearDown();
  }
};

TEST_P(ViewOffsetWatchTest, FollowsEveryMoveOfTheViewer) {
  const int lines = GetParam();
  machine::ViewOffsetWatch watch;
  machine::watch_drawing(&watch);
  open(coded_article(lines));
  watch.article_opened(lines);
  redraw_frame();
  ASSERT_EQ(watch.offset(), 0);

  // The keys, the bar's arrows and places of its track, in a fixed random order.
  std::mt19937 random(static_cast<unsigned>(lines));
  const std::string keys[] = {key_up, key_down, key_page_up, key_page_down};
  for (int pass = 0; pass < 400; ++pass) {
    const int what = static_cast<int>(random() % 10);
    const int before = view_offset;
    if (what < 6) {
      last_key = keys[what % 4];
      viewer_key();
    } else {
      mouse_y = 475;
      mouse_x = static_cast<std::int16_t>(what == 6 ? 20 : what == 7 ? 610 : 69 + random() % 501);
      bar_click();
    }
    redraw_frame();
    ASSERT_EQ(watch.offset(), std::optional<int>(view_offset))
        << "pass " << pass << ": from " << before << ", x " << mouse_x << ", key "
        << (what < 6 ? what % 4 : -1);
  }
  // Opening an article starts it at the top again.
  reopen();
  watch.article_opened(lines);
  EXPECT_EQ(watch.offset(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ViewOffsetWatchTest, ::testing::Values(5, 21, 22, 60, 300, 529),
                         [](const auto& tested) { return "lines" + std::to_string(tested.param); });

}  // namespace
