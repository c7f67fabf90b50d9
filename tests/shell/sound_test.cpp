// The choice of the sound device: command line words, the set-up menu fed from the key buffer,
// and the ULTRASND and BLASTER variables, with what each prints and the settings it leaves.
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/state.h"
#include "platform/machine.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace {

// Sets or removes an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Settings that no path of the choice writes, so that an untouched variable shows.
constexpr std::int16_t untouched = 77;

struct ChoiceCase {
  const char* name;
  std::vector<std::string> words;
  const char* ultrasnd;  // nullptr: not set
  const char* blaster;
  const char* keys;  // typed at the set-up menu
  std::string out;
  std::vector<std::string> variables_read;
  std::int16_t no_sound, card, port, irq, dma;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

const std::string menu =
    "Select soundcard:\n1) Gravis Ultrasound\n2) Sound Blaster 1.x\n3) Sound Blaster 2.x\n"
    "4) Sound Blaster Pro\n5) Sound Blaster 16\n6) Pro Audio Spectrum\n7) No sound\n0) Abort\n";
const std::string prompts =
    "Port address (2x0h, 0 to autodetect):\nIRQ (in hex, 0 to autodetect):\n"
    "DMA (0 to autodetect):\n";
const std::vector<std::string> both{"ULTRASND", "BLASTER"};
const std::vector<std::string> ultrasnd_only{"ULTRASND"};
const std::vector<std::string> none{};
constexpr std::int16_t u = untouched;

class SoundDeviceChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The names of the environment variables the choice asked for, from the trace.
std::vector<std::string> variables_in_trace(const std::string& path) {
  std::vector<std::string> names;
  std::ifstream in(path);
  const std::string marker = " dos_environment \"";
  for (std::string line; std::getline(in, line);)
    if (const auto at = line.find(marker); at != std::string::npos)
      names.push_back(line.substr(at + marker.size(), line.size() - at - marker.size() - 1));
  return names;
}

TEST_P(SoundDeviceChoice, SetsTheDeviceAndPrintsItsLine) {
  const ChoiceCase& c = GetParam();
  testing_support::MachineFixture machine({}, c.words);
  const ScopedVariable ultrasnd("ULTRASND", c.ultrasnd);
  const ScopedVariable blaster("BLASTER", c.blaster);
  for (const char* k = c.keys; *k != '\0'; ++k) {
    machine::key_down(std::string(1, *k));
    machine::key_up(std::string(1, *k));
  }
  no_sound = 0;
  sound_card = sound_port = sound_irq = sound_dma = untouched;
  const std::string trace =
      testing_support::make_scratch_directory(std::string("sound-choice-") + c.name) + "/trace.txt";
  machine::open_trace(trace);

  testing::internal::CaptureStdout();
  choose_sound_device();
  const std::string out = testing::internal::GetCapturedStdout();
  machine::close_trace();

  EXPECT_EQ(out, c.out);
  EXPECT_EQ(variables_in_trace(trace), c.variables_read);
  EXPECT_EQ(no_sound, c.no_sound);
  EXPECT_EQ(sound_card, c.card);
  EXPECT_EQ(sound_port, c.port);
  EXPECT_EQ(sound_irq, c.irq);
  EXPECT_EQ(sound_dma, c.dma);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundDeviceChoice,
    ::testing::Values(
        // name, words, ULTRASND, BLASTER, keys, printed, variables read,
        // no_sound, card, port, irq, dma
        // Both words in any case: the menu runs and nothing else is looked at.
        ChoiceCase{"setup_beats_nosound_and_environment", {"nOsOuNd", "SetUp"}, "x", "T6", "7",
                   menu, none, 1, u, u, u, u},
        ChoiceCase{"setup_inside_a_word", {"/setupx"}, nullptr, nullptr, "52b1", menu + prompts,
                   none, 0, 5, 0x220, 11, 1},
        ChoiceCase{"menu_port_9_irq_f_dma_9", {"setup"}, nullptr, nullptr, "19f9", menu + prompts,
                   none, 0, 1, 0x290, 15, 9},
        ChoiceCase{"menu_all_detect", {"SETUP"}, nullptr, nullptr, "6000", menu + prompts, none,
                   0, 6, -1, 255, 255},
        ChoiceCase{"nosound_lower_case", {"nosound"}, "x", "T6", "", "", none, 1, u, u, u, u},
        ChoiceCase{"nosound_after_blanks", {"", "  x", "NOSOUNDS"}, nullptr, nullptr, "", "", none,
                   1, u, u, u, u},
        // ULTRASND wins over BLASTER, which is then not read at all.
        ChoiceCase{"ultrasnd_with_blaster", {}, "220,1,1,5,5", "A220 I5 D1 T6", "",
                   "Gravis Ultrasound detected.\n", ultrasnd_only, 0, 1, -1, 255, 255},
        ChoiceCase{"empty_ultrasnd_is_unset", {}, "", "T1", "", "Sound Blaster 1.x detected.\n",
                   both, 0, 2, -1, 255, 255},
        ChoiceCase{"blaster_t1", {}, nullptr, "A220 I7 D1 T1", "", "Sound Blaster 1.x detected.\n",
                   both, 0, 2, -1, 255, 255},
        ChoiceCase{"blaster_t2", {}, nullptr, "A220 I7 D1 T2", "", "Sound Blaster 2.x detected.\n",
                   both, 0, 3, -1, 255, 255},
        ChoiceCase{"blaster_t4", {}, nullptr, "A220 I5 D1 T4", "", "Sound Blaster Pro detected.\n",
                   both, 0, 4, -1, 255, 255},
        ChoiceCase{"blaster_t6", {}, nullptr, "A220 I5 D1 T6", "", "Sound Blaster 16 detected.\n",
                   both, 0, 5, -1, 255, 255},
        ChoiceCase{"blaster_first_t_counts", {}, nullptr, "T4 T6", "",
                   "Sound Blaster Pro detected.\n", both, 0, 4, -1, 255, 255},
        // An unknown type prints nothing and chooses no device, but asks for detection.
        ChoiceCase{"blaster_t3_alone", {}, nullptr, "A220 I5 D1 T3", "", "", both, 0, u, -1, 255,
                   255},
        ChoiceCase{"blaster_t_at_the_end", {}, nullptr, "A220 I5 D1 T", "", "", both, 0, u, -1,
                   255, 255},
        // Without a T the value's first character is the type.
        ChoiceCase{"blaster_without_t_6", {}, nullptr, "6", "", "Sound Blaster 16 detected.\n",
                   both, 0, 5, -1, 255, 255},
        ChoiceCase{"blaster_without_t_a220", {}, nullptr, "A220 I5", "", "", both, 0, u, -1, 255,
                   255},
        ChoiceCase{"empty_blaster_sets_nothing", {}, nullptr, "", "", "", both, 0, u, u, u, u},
        ChoiceCase{"nothing_sets_nothing", {}, nullptr, nullptr, "", "", both, 0, u, u, u, u}),
    [](const ::testing::TestParamInfo<ChoiceCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST(SoundSetupMenu, AbortEndsTheProgramAfterTheMenu) {
  testing_support::MachineFixture machine({}, {"SETUP"});
  machine::key_down("0");
  machine::key_up("0");
  no_sound = 0;
  sound_card = untouched;
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    choose_sound_device();
  } catch (const machine::ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), menu);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(no_sound, 0);
  EXPECT_EQ(sound_card, untouched);
}

}  // namespace
