// The short soak: minutes of virtual time of random keys, moves and clicks over the shipped
// issue (tools/soak), once with sound and once without. The run must reach every part of the
// browser and end through its quit dialog with no crash, no stray line, no working file left,
// at most four extended-memory blocks held at once, every checkpoint's screen as a clean run
// shows it and, outside the sanitizer build, resident memory flat after the first minute.
// `make soak` runs the same for hours with a fresh seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "issue_texts.inc"
#include "platform/png_read.h"
#include "soak_run.h"
#include "soak_script.h"
#include "support/issue_copy.h"
#include "support/reader_run.h"
#include "support/run_program.h"
#include "tour.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is held back by the sanitizer: its leak check at the reader's exit stands in.
constexpr bool judge_memory = false;
#else
constexpr bool judge_memory = true;
#endif

constexpr std::int64_t minutes = 5;

struct SoakCase {
  const char* name;
  std::uint64_t seed;
  bool sound;
};
void PrintTo(const SoakCase& c, std::ostream* out) { *out << c.name; }
std::string case_name(const testing::TestParamInfo<SoakCase>& param) { return param.param.name; }

class ShortSoak : public testing::TestWithParam<SoakCase> {};

TEST_P(ShortSoak, RandomInputReachesTheWholeBrowserAndTheReaderEndsCleanly) {
  const SoakCase& c = GetParam();
  const tour::Issue issue = tour::read_issue(fs::path(QUINTRAL_SOURCE_DIR) / "content");
  const tour::LinkFace face =
      tour::read_link_face(fs::path(QUINTRAL_BUILD_DIR) / "issue-stage" / "FONTN1.PCX");
  const soak::Script script = soak::make_script(issue, face, {c.seed, minutes * 60000});
  ASSERT_GE(script.checkpoints.size(), 4u);

  soak::RunSetup setup;
  setup.reader = {QUINTRAL_BINARY, testing_support::shipped_archive_path()};
  setup.folder = testing_support::make_scratch_directory(std::string("soak-") + c.name);
  setup.script = script.text;
  setup.checkpoints = script.checkpoints;
  setup.reference_script = soak::make_reference_script(issue, face).text;
  setup.sound = c.sound;
  const soak::RunOutcome outcome = soak::run(setup);

  soak::Plan plan{script.quit_ms, issue_caption};
  plan.judge_memory = judge_memory;
  const std::string account = soak::describe(outcome, c.sound, judge_memory) + "seed " +
                              std::to_string(c.seed) + "; " +
                              soak::replay_commands(QUINTRAL_BUILD_DIR, c.seed, minutes, c.sound);
  for (const std::string& failure : soak::judge(outcome, plan)) ADD_FAILURE() << failure;
  for (const soak::ReachedCount& r : soak::reached_counts(outcome)) {
    if (c.sound || !r.sound_only) {
      EXPECT_GT(r.count, 0) << r.label << " never reached";
    }
  }
  if (HasFailure()) std::cout << account;
}

INSTANTIATE_TEST_SUITE_P(Soak, ShortSoak,
                         testing::Values(SoakCase{"sound", 20240611, true},
                                         SoakCase{"nosound", 19980402, false}),
                         case_name);

// Found by the soak: clicks at one instant, the last two on the section menu. The menu's wait
// for the first menu click's release took in the second one whole, yet its press was reported
// by the next status read, and the menu then waited for a release that had already been
// counted: the reader answered nothing until the next click. Now the wait takes the second
// click in, and the key after it is answered.
TEST(SoakFindings, ClicksAtOneInstantOnTheMenuLeaveTheReaderAnswering) {
  testing_support::ReaderSetup setup;
  setup.script =
      "click left 286 295\nclick left 500 10\nclick left 500 30\n"
      "wait 300\nkey 3\nwait 300\nshot after.png\n" +
      testing_support::quit_from_first_page;
  const testing_support::ReaderRun run = testing_support::run_reader("menu-double-click", setup);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto shot = testing_support::read_png(run.shot("after.png"));
  ASSERT_TRUE(shot.ok && shot.width == 640);
  // Section 3's list of six, its first row marked (colour 254 over rows 210..235).
  EXPECT_EQ(shot.pixels[static_cast<std::size_t>(222 * 640 + 15)], 254)
      << "the key 3 was not answered";
}

}  // namespace
