// The DOS services beside files and keyboard: the command interpreter's one command, the clock
// in ticks, far memory, command line, environment, text screen and the end of the program.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "platform/dos.h"
#include "platform/dos/key_buffer.h"
#include "platform/machine.h"
#include "support/terminal.h"
#include "support/virtual_host.h"

namespace {

// Length of one clock tick in seconds, about 0.0549, which makes some 18.2 ticks a second.
constexpr double tick = 65536.0 / 1193182.0;

// The delay is given in quarter seconds, so 3 reads back as 0.75. A rate need not come back as
// typed: 32 gives 30 and 1 gives 2. Letter case, tabs, extra blanks, blanks around the equals
// sign, a leading zero and the order of the two settings make no difference.
TEST(DosShell, ModeConSetsTheTypematicHoweverItIsWritten) {
  struct Case {
    const char* command;
    double rate, delay;
  };
  const Case cases[] = {
      {"mode con rate=30 delay=1", 30, 0.25},          {"MODE CON RATE=30 DELAY=1", 30, 0.25},
      {"  Mode\tcon   rate = 20  delay= 2 ", 20, 0.5}, {"mode con delay=4 rate=1", 2, 1.0},
      {"mode con rate=032 delay=3", 30, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testing_support::MachineFixture fixture;
    testing::internal::CaptureStdout();
    EXPECT_EQ(dos_shell(c.command), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_DOUBLE_EQ(machine::typematic_rate(), c.rate);
    EXPECT_DOUBLE_EQ(machine::typematic_delay(), c.delay);
  }
}

TEST(DosShell, EveryOtherCommandIsRefusedAndNothingRuns) {
  // The values 0 and 33 for the rate and 0 and 5 for the delay lie just outside the limits, whose
  // ends (1 and 32, 1 and 4) the test above accepts. The twenty-digit rate is too large for 64
  // bits and must not wrap round to one in range.
  const char* const commands[] = {
      "",
      "   ",
      "dir",
      "touch dos_shell_ran",
      "mode con rate=30 delay=1 && touch dos_shell_ran",
      "mode con rate=33 delay=1",
      "mode con rate=0 delay=1",
      "mode con rate=30 delay=0",
      "mode con rate=30 delay=5",
      "mode con rate=-1 delay=1",
      "mode con rate=99999999999999999999 delay=1",
      "mode con rate=3x delay=1",
      "mode con rate= delay=1",
      "mode con rate=30",
      "mode con delay=1",
      "mode con rate=30 rate=30",
      "mode con rate=30 delay=1 extra",
      "mode con: rate=30 delay=1",
      "mode lpt1 rate=30 delay=1",
      "modecon rate=30 delay=1",
      "mode con rate=30 delay=1\r",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    testing_support::MachineFixture fixture;
    testing::internal::CaptureStdout();
    EXPECT_EQ(dos_shell(command), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad command or file name\n");
    // The fixture is made anew for each command, so these are the values a fresh machine starts
    // with.
    EXPECT_DOUBLE_EQ(machine::typematic_rate(), 10.9) << "the setting is untouched";
    EXPECT_DOUBLE_EQ(machine::typematic_delay(), 0.5);
  }
  // Two of the commands above would create this file in the current directory if a host shell were
  // given them.
  EXPECT_FALSE(std::ifstream("dos_shell_ran").good()) << "a command ran on the host";
}

TEST(DosClock, AdvancesInWholeTicksFromTheHostsTimeOfDay) {
  testing_support::MachineFixture fixture;  // its host starts at 10:00:00
  std::set<float> seen;
  for (int ms = 0; ms <= 1000; ms += 5) {
    // Set outright on each pass, which also discards the time that the previous reading let go by.
    fixture.host.clock = ms / 1000.0;
    const float time = dos_time_of_day();
    // At 0 ms, 36000 s is 655434.45 ticks; rounded down to 655434 ticks this gives about 35999.975
    // s.
    const double expected = std::floor((36000.0 + ms / 1000.0) / tick) * tick;
    ASSERT_EQ(time, static_cast<float>(expected)) << "at " << ms << " ms";
    seen.insert(time);
  }
  // The second runs from tick 655434 to tick 655452, which is 19 different readings; the bounds
  // leave one to either side.
  EXPECT_GE(seen.size(), 18u);
  EXPECT_LE(seen.size(), 20u);
}

TEST(DosClock, EachReadingLetsTimePassSoAWaitLoopEnds) {
  testing_support::MachineFixture fixture;
  dos_time_of_day();
  EXPECT_GT(fixture.host.clock, 0.0) << "a reading is a poll: the host idles after it";
  const float start = dos_time_of_day();
  // The limit turns a clock that stands still into a failed test instead of an endless loop.
  int polls = 0;
  while (dos_time_of_day() <= start + 0.5f && polls < 100000) ++polls;
  EXPECT_LT(polls, 100000);
  // Nine ticks are 0.494 s and ten are 0.549 s, so the loop ends on the tenth tick after start. As
  // start may itself lag the clock by up to a tick, the margin is wider than one tick.
  EXPECT_NEAR(fixture.host.clock, 0.5, 0.1);
}

// A host whose run begins one second before midnight.
class BeforeMidnightHost : public testing_support::VirtualHost {
 public:
  double time_of_day_at_start() override { return 86399.0; }
};

TEST(DosClock, DoesNotWrapAtMidnightSoAWaitAcrossItEnds) {
  BeforeMidnightHost host;
  // Installed by hand, because this test needs its own starting time. The host is a local object,
  // so it has to be taken out again before the test returns.
  machine::set_host(&host);
  machine::reset(machine::Profile{});
  const float start = dos_time_of_day();
  // The wait ends past 86401 s. A clock that went back to 0 at midnight would never get there, and
  // the loop would run to its limit.
  int polls = 0;
  while (dos_time_of_day() <= start + 2.0f && polls < 100000) ++polls;
  EXPECT_LT(polls, 100000);
  EXPECT_GT(dos_time_of_day(), 86400.0f);
  machine::reset(machine::Profile{});
  machine::set_host(nullptr);
}

TEST(DosMemory, ReleaseTakesFromTheFreeFarMemoryDownToNothing) {
  machine::Profile profile;
  profile.farmem = 520000;
  testing_support::MachineFixture fixture{profile};
  EXPECT_EQ(dos_free_far_memory(), 520000);
  EXPECT_EQ(dos_release_memory(180000), 340000);
  EXPECT_EQ(dos_free_far_memory(), 340000);
  EXPECT_EQ(dos_release_memory(0), 340000);
  EXPECT_EQ(dos_release_memory(-5), 340000) << "a negative amount gives nothing back";
  // Only 340000 are left, so the result stops at 0 and does not become -60000.
  EXPECT_EQ(dos_release_memory(400000), 0);
  EXPECT_EQ(dos_free_far_memory(), 0);
  machine::reset(profile);
  EXPECT_EQ(dos_free_far_memory(), 520000) << "a reset forgets the releases";
}

TEST(DosCommandLine, JoinsTheWordsWithSingleBlanks) {
  {
    testing_support::MachineFixture fixture;
    EXPECT_EQ(dos_command_line(), "");
  }
  // The word with a blank inside is joined without quotes, so the result no longer shows where the
  // words were divided.
  testing_support::MachineFixture fixture{machine::Profile{}, {"SETUP", "nosound", "x y"}};
  EXPECT_EQ(dos_command_line(), "SETUP nosound x y");
}

TEST(DosEnvironment, GivesTheValueOrEmpty) {
  testing_support::MachineFixture fixture;
  ::setenv("QUINTRAL_TEST_SETTING", "A220 I5 D1 T4", 1);
  EXPECT_EQ(dos_environment("QUINTRAL_TEST_SETTING"), "A220 I5 D1 T4");
  ::unsetenv("QUINTRAL_TEST_SETTING");
  // The variable is looked up on each call; a value remembered from the call before would fail
  // here.
  EXPECT_EQ(dos_environment("QUINTRAL_TEST_SETTING"), "");
  EXPECT_EQ(dos_environment(""), "");
}

TEST(DosTextScreen, LinesGoToStandardOutputAndAPipeIsNeverCleared) {
  testing_support::MachineFixture fixture;
  testing::internal::CaptureStdout();  // standard output is then a file, not a terminal
  dos_print_line("first");
  dos_clear_text_screen();
  dos_print_line("");
  dos_print_line("last line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n\nlast line\n");
}

TEST(DosTextScreen, ATerminalIsNeverClearedSoThatItsScrollbackStays) {
  testing_support::MachineFixture fixture;
  // Standard output on a pseudo-terminal for the length of the test.
  const testing_support::Terminal screen;
  ASSERT_GE(screen.terminal, 0) << "no pseudo-terminal";
  // Text still in the buffer must go to the old output before the descriptor is switched.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(screen.terminal, STDOUT_FILENO);
  ASSERT_EQ(isatty(STDOUT_FILENO), 1);
  dos_print_line("a line of the person's");
  dos_clear_text_screen();
  dos_print_line("the reader's");
  // Flushed while the terminal is still in place, or the lines could end up in the restored
  // output.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string shown;
  char buffer[256];
  pollfd ready{screen.controller, POLLIN, 0};
  // The terminal side is still open, so no end of file is awaited: 100 ms without output ends the
  // reading.
  while (poll(&ready, 1, 100) > 0) {
    const ssize_t got = read(screen.controller, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  // The terminal turns each LF into CR LF. Any control sequence sent by the clear would show up
  // between the two lines.
  EXPECT_EQ(shown, "a line of the person's\r\nthe reader's\r\n");
}

TEST(DosEndProgram, ThrowsTheEndWithItsStatus) {
  testing_support::MachineFixture fixture;
  try {
    dos_end_program(7);
    // Reached only if the call returns, since the exception leaves the block before it.
    FAIL() << "dos_end_program returned";
  } catch (const machine::ProgramEnd& end) {
    EXPECT_EQ(end.status, 7);
  }
}

}  // namespace
