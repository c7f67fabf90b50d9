// The start-up as a user sees it: the real program in the headless host, its text screen and
// exit status for each machine it refuses or accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue_texts.inc"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"

namespace {

using testing_support::make_scratch_directory;
using testing_support::run_program;

// These three hold no line end, so each case joins them with "\n" in the order the program prints
// them: card, extended memory, mouse. A case with another card or memory size spells out its own
// first line.
const std::string card = "VESA compatible video detected, 1024 kb SVGA memory.";
const std::string xms = "16384 kb extended memory detected.";
const std::string mouse = "Microsoft Mouse detected.";
// A run that passes the start-up plays the intro, loads the interface and ends through the
// shutdown with the issue's caption.
const std::string caption = std::string(issue_caption) + "\n";

struct StartupCase {
  // Also the suffix of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as gtest requires.
  const char* name;
  // One key=value setting for --machine; an empty string leaves the option out, and the run gets
  // the default machine.
  const char* machine;
  std::string expected_out;
  // 0 for a run that reaches the caption, 1 for a refused machine.
  int expected_status;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartupCase.
void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.name; }

class StartupExits : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupExits, PrintExactlyTheirLines) {
  const StartupCase& c = GetParam();
  // A folder for each case, named after it, keeps the final listing free of other cases' files.
  const std::string dir = make_scratch_directory(std::string("startup-") + c.name);
  testing_support::copy_issue(dir);
  std::vector<std::string> args{
      "--headless", "--script",
      testing_support::write_script(std::string("startup-") + c.name, "wait 60000\n"), "NOSOUND"};
  if (*c.machine != '\0') {
    args.push_back("--machine");
    args.push_back(c.machine);
  }
  const auto result = run_program(args, dir);
  // The whole output is compared, so an extra, missing or reordered line fails the case.
  EXPECT_EQ(result.out, c.expected_out);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, c.expected_status);
  // No working file is left behind.
  EXPECT_EQ(testing_support::names_in(dir), std::vector<std::string>{"quintra2.dat"});
}

// The lines before a refusal show how far the checks got: too little farmem prints no card line,
// while missing extended memory comes after it. Limits are tested from both sides: vram=511 is
// refused and 512 passes, farmem=299999 is refused and 300000 passes. A missing mouse only drops
// its line.
INSTANTIATE_TEST_SUITE_P(
    Machines, StartupExits,
    ::testing::Values(
        StartupCase{"no_supervga", "chipset=0",
                    "Sorry, unable to identify video card or it is not a SuperVGA video adapter.\n",
                    1},
        StartupCase{"chipset_21", "chipset=21",
                    "Sorry, unable to identify video card or it is not a SuperVGA video adapter.\n",
                    1},
        StartupCase{"vram_511", "vram=511",
                    "VESA compatible video detected, 511 kb SVGA memory.\n"
                    "Not enough video memory for 640x480 256-color mode. Sheesh, upgrade!\n",
                    1},
        StartupCase{"vram_512", "vram=512",
                    "VESA compatible video detected, 512 kb SVGA memory.\n" + xms + "\n" + mouse +
                        "\n" + caption,
                    0},
        StartupCase{"no_xms", "xms=0", card + "\nExtended memory services not found.\n", 1},
        StartupCase{"no_xms_handles", "xms-handles=0",
                    card + "\nExtended memory services not found.\n", 1},
        StartupCase{"farmem_299999", "farmem=299999",
                    "460KB RAM required.  Free up some memory, bubba.\n", 1},
        StartupCase{"farmem_300000", "farmem=300000",
                    card + "\n" + xms + "\n" + mouse + "\n" + caption, 0},
        StartupCase{"no_mouse", "mouse=0", card + "\n" + xms + "\n" + caption, 0},
        StartupCase{
            "no_640x480", "mode640=0",
            card + "\n" + xms + "\n" + mouse + "\nError initializing 640x480 256-color mode.\n", 1},
        StartupCase{"tseng", "chipset=15",
                    "Tseng Labs ET4000/W32/W32I video detected, 1024 kb SVGA memory.\n" + xms +
                        "\n" + mouse + "\n" + caption,
                    0},
        StartupCase{"default", "", card + "\n" + xms + "\n" + mouse + "\n" + caption, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// No issue is copied into the folder: the bad value alone must end the run, with status 2 rather
// than the 1 of a refused machine.
TEST(HostOptions, AreNotPartOfTheCommandLineAndBadOnesAreRefused) {
  const std::string dir = make_scratch_directory("startup-bad-option");
  const auto result = run_program({"--headless", "--machine", "chipset=banana"}, dir);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  // Only the setting's name is looked for, so the message can be reworded freely around it.
  EXPECT_NE(result.err.find("chipset"), std::string::npos) << result.err;
}

}  // namespace
