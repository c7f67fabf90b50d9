// Virtual time costs nothing while nothing can change: a day's wait in the browser, with the
// music playing and without, costs the platform calls of the intro, its events and the shutdown,
// not a poll at every retrace (5 million of them in a day) nor the mixing of a day of music that
// nobody hears; and the run ends as it always does. A script is a day long at most.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue_texts.inc"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/trace.h"
#include "tour.h"

namespace {

TEST(VirtualTime, ADayInTheBrowserCostsTheCallsOfItsEventsNotThoseOfItsRetraces) {
  const std::string dir = testing_support::make_scratch_directory("virtual-time-day");
  testing_support::copy_issue(dir);
  const std::string script = testing_support::write_script(
      "virtual-time-day",
      tour::skip_intro_script() + "wait 86000000\nkey Esc\nwait 300\nkey y\nwait 3000\n");
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with music" : "without");
    std::vector<std::string> arguments = {"--headless", "--script", script, "--trace",
                                          dir + "/trace.txt"};
    if (!sound) arguments.emplace_back("NOSOUND");
    const auto result = testing_support::run_program(arguments, dir, {"ULTRASND=240,1,1,11,7"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.ends_with(std::string(issue_caption) + "\n")) << result.out;
    const auto calls = testing_support::read_trace(dir + "/trace.txt");
    ASSERT_FALSE(calls.empty());
    EXPECT_GT(calls.back().ms, 86000000.0);
    EXPECT_LT(calls.size(), 200000u);
  }
}

TEST(VirtualTime, AScriptLongerThanADayIsABadLine) {
  const std::string dir = testing_support::make_scratch_directory("virtual-time-longer");
  testing_support::copy_issue(dir);
  const std::string script =
      testing_support::write_script("virtual-time-longer", "wait 86400000\nkey y\nwait 1\n");
  const auto result = testing_support::run_program({"--headless", "--script", script}, dir);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "quintral: " + script +
                            ":3: the script's waits come to 86400001 ms, more than a day (86400000 "
                            "ms) of virtual time\n");
  EXPECT_EQ(testing_support::names_in(dir), std::vector<std::string>{"quintra2.dat"});
}

}  // namespace
