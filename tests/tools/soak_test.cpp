// The soak's own parts (tools/soak): the script keeps the rules that let a random run last its
// time, and the checks catch what they are there for, on small made-up traces, samples and a
// stand-in reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/screen_layout.h"
#include "platform/hosts/native/input_script.h"
#include "platform/hosts/native/png_writer.h"
#include "soak_check.h"
#include "soak_run.h"
#include "soak_script.h"
#include "support/run_program.h"
#include "tour.h"

namespace {

namespace fs = std::filesystem;
using machine::ScriptAction;

soak::Script script_of(std::uint64_t seed, std::int64_t minutes) {
  static const tour::Issue issue = tour::read_issue(fs::path(QUINTRAL_SOURCE_DIR) / "content");
  static const tour::LinkFace face =
      tour::read_link_face(fs::path(QUINTRAL_BUILD_DIR) / "issue-stage" / "FONTN1.PCX");
  return soak::make_script(issue, face, {seed, minutes * 60000});
}

// Four hours of one seed, read by the reader's own script parser: every line is good, and the
// quit dialog can neither be answered Yes by chance nor be left up. An opener (Esc, the right
// button's release) is answered ("n", "N", or the left button on No) before the next opener,
// "n" answers only, "y" comes once, at the end, and the left button is never down near Yes.
TEST(SoakScript, FourHoursKeepTheQuitDialogRules) {
  const soak::Script script = script_of(7, 240);
  const machine::InputScript parsed = machine::parse_input_script(script.text, "soak.txt");
  ASSERT_GE(parsed.end_ms, 240 * 60000);

  int x = 0, y = 0, yes_keys = 0, openers = 0;
  bool left_down = false, awaiting_answer = false;
  std::int64_t yes_at = -1;
  for (const machine::ScriptEvent& e : parsed.events) {
    const std::string where = "script line " + std::to_string(e.line);
    if (e.action == ScriptAction::move) {
      x = std::clamp(e.x, 0, 639);
      y = std::clamp(e.y, 0, 479);
      EXPECT_FALSE(left_down && soak::near_yes_button(x, y)) << where;
    } else if (e.action == ScriptAction::press && e.button == 1) {
      left_down = true;
      EXPECT_FALSE(soak::near_yes_button(x, y)) << where;
      if (x >= no_hit_left && x <= no_hit_right && y >= button_hit_top && y <= button_hit_bottom)
        awaiting_answer = false;
    } else if (e.action == ScriptAction::release && e.button == 1) {
      left_down = false;
    } else if ((e.action == ScriptAction::key_down && e.text == "\x1B") ||
               (e.action == ScriptAction::release && e.button == 2)) {
      EXPECT_FALSE(awaiting_answer) << where << ": an opener before the last one was answered";
      awaiting_answer = true;
      ++openers;
    } else if (e.action == ScriptAction::key_down && (e.text == "n" || e.text == "N")) {
      EXPECT_TRUE(awaiting_answer) << where << ": \"n\" answers nothing";
      awaiting_answer = false;
    } else if (e.action == ScriptAction::key_down && (e.text == "y" || e.text == "Y")) {
      ++yes_keys;
      yes_at = e.time_ms;
    }
  }
  EXPECT_EQ(yes_keys, 1);
  EXPECT_EQ(yes_at, script.quit_ms);
  // The final Esc of the ending brings up the dialog that the "y" answers.
  EXPECT_TRUE(awaiting_answer);
  EXPECT_GT(openers, 500);
}

TEST(SoakScript, ASeedGivesItsScriptAgain) {
  EXPECT_EQ(script_of(11, 10).text, script_of(11, 10).text);
  EXPECT_NE(script_of(11, 10).text, script_of(12, 10).text);
}

// The store's handles as the tally follows them: the lowest free handle is taken, a block not
// given back stays held, a handle freed twice and an allocation with every handle in use are
// told; lines printed while a graphics mode is set are kept.
TEST(SoakTally, FollowsTheBlocksAsTheStoreHandsThemOut) {
  soak::TraceTally tally(4);
  tally.also_count("svga_block_get_xms 224 174");
  for (const char* line : {
           "0.000 svga_xms_alloc 320",  // 1: the intro's block
           "10.000 svga_xms_free 1",
           "20.000 svga_set_mode_640x480",
           "30.000 svga_block_get_xms 0 469 639 479",    // 1
           "30.000 svga_block_get_xms 212 104 454 120",  // 2
           "40.000 svga_block_get_xms 224 174 416 291",  // 3, never given back
           "50.000 svga_screen_to_xms",                  // 4
           "60.000 svga_xms_free 4",
           "70.000 svga_block_get_xms 224 174 416 291",  // 4
           "80.000 svga_xms_free 4",
           "80.000 svga_xms_free 4",
           "90.000 svga_screen_to_xms",  // 4
           "95.000 svga_screen_to_xms",  // none left
           "96.000 dos_print_line \"Unable to free XMS handle for some reason.\"",
           "97.000 svga_set_text_mode",
           "98.000 dos_print_line \"That's all for now.\"",
           "99.000 dos_end_program 0",
       })
    tally.take(line);
  EXPECT_EQ(tally.most_held(), 4);
  EXPECT_EQ(tally.most_held_at_ms(), 50.0);
  EXPECT_EQ(tally.held(), 4);
  EXPECT_EQ(tally.end_ms(), 99.0);
  EXPECT_EQ(tally.count("svga_screen_to_xms"), 3);
  EXPECT_EQ(tally.count_with("svga_block_get_xms 224 174"), 2);
  ASSERT_EQ(tally.oddities().size(), 2u);
  EXPECT_NE(tally.oddities()[0].find("handle 4 freed, which was not held"), std::string::npos);
  EXPECT_NE(tally.oddities()[1].find("svga_screen_to_xms with every handle in use"),
            std::string::npos);
  ASSERT_EQ(tally.printed_in_graphics().size(), 1u);
  EXPECT_NE(tally.printed_in_graphics()[0].find("Unable to free"), std::string::npos);
}

// A reader that stops moving its virtual clock (here a stand-in that makes its working folder,
// writes one trace line and sleeps) is killed and reported as hung, rather than holding the soak
// up for ever; the working folder it could not remove is reported as left behind.
TEST(SoakRun, AReaderWhoseClockStandsStillIsKilledAsHung) {
  const fs::path folder = testing_support::make_scratch_directory("soak-hang");
  const fs::path stand_in = folder.parent_path() / "soak-hang-reader.sh";
  std::ofstream(stand_in) << "#!/bin/sh\nmkdir \"$TMPDIR/quintral-1-left\"\n"
                             "echo '10.000 svga_set_mode_640x480' >&3\nexec sleep 30\n";
  fs::permissions(stand_in, fs::perms::owner_all);
  const fs::path archive = folder.parent_path() / "soak-hang.dat";
  std::ofstream(archive) << "x";
  soak::RunSetup setup;
  setup.reader = {stand_in.string(), archive.string()};
  setup.folder = (folder / "run").string();
  setup.hang_after_s = 0.5;
  const soak::RunOutcome outcome = soak::run(setup);
  EXPECT_TRUE(outcome.hung);
  EXPECT_LT(outcome.real_s, 10);
  const std::vector<std::string> failures = soak::judge(outcome, {1000, "caption"});
  ASSERT_FALSE(failures.empty());
  EXPECT_NE(failures[0].find("hung"), std::string::npos) << failures[0];
  EXPECT_EQ(outcome.files_left, std::vector<std::string>{"tmp/quintral-1-left"});
}

// A checkpoint's shot against its reference: colours are compared through each picture's own
// palette; the now-playing box, whose song varies, and the strip above the bar are left out.
TEST(SoakShots, DifferByColourOutsideTheBoxAndTheStripLeftOut) {
  const fs::path folder = testing_support::make_scratch_directory("soak-shots");
  std::vector<std::uint8_t> pixels(640 * 480, 7);
  std::array<std::uint8_t, 768> palette{};
  palette[3 * 7] = 200;
  palette[3 * 9] = 200;  // colour 9 looks like colour 7
  auto write = [&](const std::string& name, int x, int y, std::uint8_t colour,
                   const std::array<std::uint8_t, 768>& rgb) {
    std::vector<std::uint8_t> changed = pixels;
    changed[static_cast<std::size_t>(y * 640 + x)] = colour;
    const std::string path = (folder / name).string();
    machine::write_indexed_png(path, 640, 480, changed.data(), rgb);
    return path;
  };
  const std::string reference = write("reference.png", 0, 0, 7, palette);
  EXPECT_EQ(soak::compare_shots(write("same-colour.png", 5, 5, 9, palette), reference), "");
  EXPECT_EQ(soak::compare_shots(write("in-the-box.png", 300, 110, 1, palette), reference), "");
  EXPECT_EQ(soak::compare_shots(write("above-the-bar.png", 100, 465, 1, palette), reference), "");
  const std::string differs =
      soak::compare_shots(write("other-colour.png", 5, 300, 1, palette), reference);
  EXPECT_NE(differs.find("1 pixels differ from the reference, the first at (5, 300)"),
            std::string::npos)
      << differs;
  std::array<std::uint8_t, 768> darker = palette;
  darker[3 * 7] = 199;
  EXPECT_NE(soak::compare_shots(write("other-palette.png", 0, 0, 7, darker), reference), "");
  EXPECT_NE(soak::compare_shots((folder / "missing.png").string(), reference), "");
}

// VmRSS over virtual time (samples every 10 s for 40 minutes): flat runs pass, however much
// the first minute grew and however memory swings, and a steady or late rise fails.
TEST(SoakMemory, FlatAfterTheFirstMinute) {
  struct Case {
    const char* name;
    long (*rss_kb)(double minute);
    bool flat;
  };
  const Case cases[] = {
      {"level", [](double) { return 12000L; }, true},
      {"the first minute grows",
       [](double m) { return m < 1 ? static_cast<long>(2000 + 10000 * m) : 12000L; }, true},
      {"swings by 300 KB", [](double m) { return 12000L + (static_cast<long>(m * 6) % 2) * 300; },
       true},
      {"a leak of 40 KB a minute", [](double m) { return 12000L + static_cast<long>(40 * m); },
       false},
      {"a rise late in the run", [](double m) { return m < 35 ? 12000L : 13000L; }, false},
  };
  for (const Case& c : cases) {
    std::vector<soak::MemorySample> samples;
    for (double s = 0; s <= 40 * 60; s += 10)
      samples.push_back({s * 1000, s / 100, c.rss_kb(s / 60)});
    const soak::MemoryVerdict verdict = soak::judge_memory(samples);
    EXPECT_EQ(verdict.flat, c.flat) << c.name << ": " << verdict.why;
  }
  EXPECT_FALSE(soak::judge_memory({{1000, 0.1, 9000}, {50000, 0.5, 9000}}).flat)
      << "nothing after the first minute";
}

}  // namespace
