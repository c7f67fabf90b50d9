// The sound as a user meets it, with the real program in the headless host: the set-up menu read
// from a pipe, the device and settings that reach the driver, a run without sound, the order of
// the module loads, the fade of the shutdown and the music written to a WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive.h"
#include "support/issue_copy.h"
#include "support/reader_run.h"
#include "support/run_program.h"
#include "support/trace.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_program;
using testing_support::split_lines;

const std::string& startup = testing_support::startup_report;
const std::string menu =
    "Select soundcard:\n1) Gravis Ultrasound\n2) Sound Blaster 1.x\n3) Sound Blaster 2.x\n"
    "4) Sound Blaster Pro\n5) Sound Blaster 16\n6) Pro Audio Spectrum\n7) No sound\n0) Abort\n";
const std::string port_prompt = "Port address (2x0h, 0 to autodetect):\n";
const std::string irq_prompt = "IRQ (in hex, 0 to autodetect):\n";
const std::string dma_prompt = "DMA (0 to autodetect):\n";
const std::string prompts = port_prompt + irq_prompt + dma_prompt;
const std::string input_ended =
    "quintral: cannot read a key from standard input: the input has ended\n";
// Long enough for the whole intro; then the reader is left through the quit dialog from its
// first page.
const std::string whole_intro = "wait 60000\n" + testing_support::quit_from_first_page;

using Call = testing_support::TraceCall;

struct TracedRun {
  testing_support::ProgramResult result;
  std::vector<Call> trace;
  std::vector<std::string> left;  // files in the program's folder besides the archive
  std::string dir;
  std::string wav;  // the music written with --audio-out, when asked for
};

std::string scratch_name(const std::string& name) { return "sound-" + name; }

// Runs the program on a copy of the shipped issue with a trace, the words, the environment,
// standard input and (when given) an input script; extra host options before the words.
TracedRun run_traced(const std::string& name, std::vector<std::string> words,
                     const std::vector<std::string>& environment = {},
                     const std::string& input = {}, const std::string& script = {},
                     bool audio_out = false) {
  TracedRun run;
  const std::string base = testing_support::make_scratch_directory(scratch_name(name));
  run.dir = base + "/run";
  fs::create_directories(run.dir);
  testing_support::copy_issue(run.dir);
  std::vector<std::string> args{"--headless", "--trace", base + "/trace.txt"};
  std::vector<std::string> options;
  if (audio_out) {
    run.wav = base + "/music.wav";
    options = {"--audio-out", run.wav};
  }
  if (!script.empty()) {
    std::ofstream(base + "/script.txt") << script;
    args.insert(args.end(), {"--script", base + "/script.txt"});
  }
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), words.begin(), words.end());
  run.result = run_program(args, run.dir, environment, input);
  run.trace = testing_support::read_trace(base + "/trace.txt");
  for (const auto& e : fs::directory_iterator(run.dir))
    if (e.path().filename() != "quintra2.dat") run.left.push_back(e.path().filename().string());
  return run;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

std::vector<std::string> calls_named(const TracedRun& run, const std::string& prefix) {
  std::vector<std::string> found;
  for (const Call& c : run.trace)
    if (starts_with(c.text, prefix)) found.push_back(c.text);
  return found;
}

// The number of the module's 32 pan bytes at offset 81 that are not 255.
int channels_of_shipped(const std::string& module) {
  const archive_tools::Bytes data = testing_support::shipped_entry(module);
  EXPECT_GE(data.size(), 113u);
  if (data.size() < 113) return -1;
  return static_cast<int>(std::count_if(data.begin() + 81, data.begin() + 113,
                                        [](std::uint8_t p) { return p != 255; }));
}

// --- The device, from the menu or the environment
// -------------------------------------------------

struct DeviceCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> environment;
  std::string input;  // typed at the set-up menu
  std::string out;    // everything printed after the start-up lines
  int status;
  std::string err;
  std::string driver;  // the arguments of snd_load_driver; empty: no sound call at all
};

void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }

class SoundDevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SoundDevice, ReachesTheDriverWithItsSettings) {
  const DeviceCase& c = GetParam();
  const TracedRun run =
      run_traced(std::string("device-") + c.name, c.words, c.environment, c.input);
  EXPECT_EQ(run.result.out, startup + c.out);
  EXPECT_EQ(run.result.status, c.status);
  EXPECT_EQ(run.result.err, c.err);
  if (c.driver.empty()) EXPECT_EQ(calls_named(run, "snd_"), std::vector<std::string>{});
  else
    EXPECT_EQ(calls_named(run, "snd_load_driver"),
              std::vector<std::string>{"snd_load_driver \"SOUND.DRV\" " + c.driver});
  EXPECT_EQ(run.left, std::vector<std::string>{}) << "a working file was left";
}

// The run without a script is closed at its first wait, in the intro: the shutdown then prints
// the empty exit message.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundDevice,
    ::testing::Values(
        // name, words, environment, keys typed, printed after the start-up, exit status,
        // standard error, the arguments snd_load_driver receives
        // Ignored at the first prompt: 8, 9, letters, Enter, blanks and cursor keys, whose
        // escape sequences are plain bytes from a pipe.
        DeviceCase{"ignored_keys_then_no_sound", {"SETUP"}, {}, "89xqB\r \x1b[A\x1bOB7",
                   menu + "\n", 0, "", ""},
        DeviceCase{"abort", {"setup"}, {}, "0", menu, 0, "", ""},
        DeviceCase{"ignored_keys_then_abort", {"SETUP"}, {}, "9a\x1b[B0", menu, 0, "", ""},
        DeviceCase{"sb16_port_2_irq_b_dma_1", {"SETUP"}, {}, "52b1", menu + prompts + "\n", 0, "",
                   "44722 45 4096 544 11 1"},
        DeviceCase{"capital_b_ignored_at_irq", {"SETUP"}, {}, "52Bb1", menu + prompts + "\n", 0,
                   "", "44722 45 4096 544 11 1"},
        DeviceCase{"port_digit_0_detects", {"SETUP"}, {}, "50b1", menu + prompts + "\n", 0, "",
                   "44722 45 4096 -1 11 1"},
        DeviceCase{"gravis_all_detect", {"SETUP"}, {"ULTRASND=x"}, "1000", menu + prompts + "\n",
                   0, "", "0 45 4096 -1 255 255"},
        DeviceCase{"pas_letter_ignored_at_port", {"SETUP"}, {}, "6a7f9", menu + prompts + "\n", 0,
                   "", "56138 45 4096 624 15 9"},
        DeviceCase{"sb1_port_9_irq_7_dma_3", {"SETUP"}, {}, "2973", menu + prompts + "\n", 0, "",
                   "12278 45 4096 656 7 3"},
        DeviceCase{"input_ends_at_the_first_prompt", {"SETUP"}, {}, "", menu, 3, input_ended, ""},
        DeviceCase{"input_ends_at_the_port", {"SETUP"}, {}, "4", menu + port_prompt, 3,
                   input_ended, ""},
        DeviceCase{"input_ends_at_the_dma", {"SETUP"}, {}, "32f", menu + prompts, 3, input_ended,
                   ""},
        // From the environment, and with nothing chosen.
        DeviceCase{"blaster_t6", {}, {"BLASTER=A220 I5 D1 T6"}, "",
                   "Sound Blaster 16 detected.\n\n", 0, "", "44722 45 4096 -1 255 255"},
        DeviceCase{"blaster_t4", {}, {"BLASTER=A220 I5 D1 T4"}, "",
                   "Sound Blaster Pro detected.\n\n", 0, "", "33155 45 4096 -1 255 255"},
        DeviceCase{"ultrasnd", {}, {"ULTRASND=240,1,1,11,5", "BLASTER=T6"}, "",
                   "Gravis Ultrasound detected.\n\n", 0, "", "0 45 4096 -1 255 255"},
        DeviceCase{"blaster_t3_loads_the_first_image", {}, {"BLASTER=A220 T3"}, "", "\n", 0, "",
                   "0 45 4096 -1 255 255"},
        DeviceCase{"nothing_chosen_loads_the_first_image", {}, {}, "", "\n", 0, "",
                   "0 45 4096 0 0 0"},
        DeviceCase{"nosound_beats_the_environment", {"nosound"}, {"BLASTER=T6"}, "", "\n", 0, "",
                   ""}),
    [](const ::testing::TestParamInfo<DeviceCase>& p) { return std::string(p.param.name); });
// clang-format on

// --- Without sound
// --------------------------------------------------------------------------------

struct QuietCase {
  const char* name;
  std::vector<std::string> words;
  std::string input;
};

void PrintTo(const QuietCase& c, std::ostream* out) { *out << c.name; }

class WithoutSound : public ::testing::TestWithParam<QuietCase> {};

TEST_P(WithoutSound, NoSoundCallAndTheIntroWaitsByTheClock) {
  const QuietCase& c = GetParam();
  const TracedRun run =
      run_traced(std::string("quiet-") + c.name, c.words, {"BLASTER=T6"}, c.input, whole_intro);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(calls_named(run, "snd_"), std::vector<std::string>{});
  EXPECT_GT(calls_named(run, "dos_time_of_day").size(), 100u);
  EXPECT_EQ(calls_named(run, "dos_shell"),
            std::vector<std::string>{"dos_shell \"mode con rate=30 delay=1\""});
  // The intro ran to its end by the clock and set the caption, the shutdown's last line.
  const auto lines = split_lines(run.result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back(), "");
  // It handed over to the browser by itself: the first article was open before the quit.
  const auto first_article = std::find_if(run.trace.begin(), run.trace.end(), [](const Call& call) {
    return call.text == "dos_delete \"intro.txt\"";
  });
  ASSERT_NE(first_article, run.trace.end());
  EXPECT_LT(first_article->ms, 60000.0) << "the intro did not end by itself";
  // The shutdown does not blank the display.
  const auto start = std::find_if(run.trace.rbegin(), run.trace.rend(), [](const Call& call) {
    return call.text == "dos_set_break_handler 0";
  });
  ASSERT_NE(start, run.trace.rend());
  EXPECT_TRUE(std::none_of(run.trace.rbegin(), start,
                           [](const Call& call) { return call.text == "svga_screen_off"; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutSound,
                         ::testing::Values(QuietCase{"nosound_word", {"NoSound"}, ""},
                                           QuietCase{"menu_7", {"SETUP"}, "7"}),
                         [](const ::testing::TestParamInfo<QuietCase>& p) {
                           return std::string(p.param.name);
                         });

// --- The module loads
// -----------------------------------------------------------------------------

// The calls that load the driver and the modules and start, stop and release them, with the
// working files they go through; the module file's own close is the one after snd_load_gdm.
std::vector<std::string> sound_story(const TracedRun& run) {
  std::vector<std::string> story;
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    const std::string& t = run.trace[i].text;
    const bool module_open = starts_with(t, "dos_open ") && t.find(".gdm\" 1") != std::string::npos;
    const bool sound_call = starts_with(t, "snd_") && !starts_with(t, "snd_music_row") &&
                            !starts_with(t, "snd_music_volume");
    const bool module_close =
        starts_with(t, "dos_close") && i > 0 && starts_with(run.trace[i - 1].text, "snd_load_gdm");
    const bool working_delete =
        starts_with(t, "dos_delete \"SOUND.DRV\"") ||
        (starts_with(t, "dos_delete") && t.find(".gdm") != std::string::npos);
    if (sound_call || module_open || module_close || working_delete ||
        starts_with(t, "dos_file_handle"))
      story.push_back(starts_with(t, "snd_load_gdm ")
                          ? "snd_load_gdm H" + t.substr(t.rfind(' ', t.rfind(' ') - 1))
                          : t);
  }
  return story;
}

TEST(ModuleLoads, FollowTheLoadOrderWithTheChannelsOfEachModule) {
  const TracedRun run = run_traced("loads", {}, {"BLASTER=T6"}, "", whole_intro);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::string intro_channels = std::to_string(channels_of_shipped("q2intro.gdm"));
  const std::string song_channels = std::to_string(channels_of_shipped("8bitftw.gdm"));
  const std::vector<std::string> expected{
      "snd_load_driver \"SOUND.DRV\" 44722 45 4096 -1 255 255", "dos_delete \"SOUND.DRV\"",
      // load_module("q2intro.gdm")
      "snd_ems_present", "dos_open 1 \"q2intro.gdm\" 1", "dos_file_handle 1", "snd_load_gdm H 0 0",
      "dos_close 1", "dos_delete \"q2intro.gdm\"", "snd_start_output " + intro_channels + " 0",
      // the intro
      "snd_start_music", "snd_music_order 1", "snd_stop_music", "snd_stop_output",
      "snd_unload_module",
      // load_module("8bitftw.gdm")
      "snd_ems_present", "dos_open 1 \"8bitftw.gdm\" 1", "dos_file_handle 1", "snd_load_gdm H 0 0",
      "dos_close 1", "dos_delete \"8bitftw.gdm\"", "snd_start_output " + song_channels + " 0",
      "snd_start_music",
      // the shutdown
      "snd_stop_music", "snd_stop_output", "snd_unload_module", "snd_free_driver"};
  EXPECT_EQ(sound_story(run), expected);
  EXPECT_EQ(run.left, std::vector<std::string>{});
}

// --- The shutdown's fade
// --------------------------------------------------------------------------

struct FadeCase {
  const char* name;
  std::string script;
  int blocks_held;  // the browser's off-screen blocks that the shutdown gives back
};

void PrintTo(const FadeCase& c, std::ostream* out) { *out << c.name; }

class ShutdownFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(ShutdownFade, FadesFrom64InOneRetracePerStepBehindABlankScreen) {
  const TracedRun run =
      run_traced(std::string("fade-") + GetParam().name, {}, {}, "", GetParam().script);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const auto start = std::find_if(run.trace.rbegin(), run.trace.rend(), [](const Call& c) {
    return c.text == "dos_set_break_handler 0";
  });
  ASSERT_NE(start, run.trace.rend());
  const std::vector<Call> tail(start.base(), run.trace.end());
  std::vector<std::string> expected{"svga_screen_off", "snd_music_volume 255"};
  for (int v = 64; v >= 0; --v) {
    expected.push_back("snd_music_volume " + std::to_string(v));
    expected.push_back("svga_wait_retrace 1");
  }
  for (const char* c : {"snd_stop_music", "snd_stop_output", "snd_unload_module", "snd_free_driver",
                        "svga_screen_on", "svga_mouse_detect", "svga_mouse_exit",
                        "svga_set_text_mode", "dos_clear_text_screen"})
    expected.push_back(c);
  // The bottom bar's and the now-playing box's blocks, saved when the browser started, and the
  // backdrop of the quit dialog that was answered Yes.
  for (int i = 0; i < GetParam().blocks_held; ++i) expected.push_back("svga_xms_free");
  std::vector<std::string> calls;
  for (const Call& c : tail) calls.push_back(c.name == "svga_xms_free" ? c.name : c.text);
  ASSERT_GE(calls.size(), expected.size() + 2);
  EXPECT_EQ(
      std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(expected.size())),
      expected);
  EXPECT_TRUE(starts_with(calls[expected.size()], "dos_print_line"));
  EXPECT_EQ(calls[expected.size() + 1], "dos_end_program 0");
  // One retrace of 640x480 (60 Hz) per step: the first wait ends at the next retrace, each
  // further one a whole period later.
  const double period = 1000.0 / 60;
  const std::size_t fade_end = 2 + 2 * 65;
  for (std::size_t i = 4; i < fade_end; i += 2)
    EXPECT_NEAR(tail[i].ms - tail[i - 2].ms, period, 0.01) << calls[i];
  const double fade = tail[fade_end].ms - tail[2].ms;
  EXPECT_GT(fade, 64 * period + 0.001);
  EXPECT_LE(fade, 65 * period + 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShutdownFade,
    ::testing::Values(FadeCase{"after_the_intro", whole_intro, 3},
                      // Closed while the intro music plays: the fade is the same.
                      FadeCase{"closed_in_the_intro", "wait 5000\nclose\n", 0}),
    [](const ::testing::TestParamInfo<FadeCase>& p) { return std::string(p.param.name); });

// --- Damaged sound files
// --------------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  const char* entry;
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedSoundFile : public ::testing::TestWithParam<DamagedCase> {};

// The intro waits on the music's rows; with nothing playable loaded they still move, so the run
// goes through the intro and ends by itself, silent.
TEST_P(DamagedSoundFile, TheIntroStillEndsByItself) {
  const DamagedCase& c = GetParam();
  const std::string base =
      testing_support::make_scratch_directory(std::string("sound-damaged-") + c.name);
  testing_support::copy_issue(base, [&](const std::string& name, archive_tools::Bytes& data) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    if (lower == c.entry) data.assign(data.size(), 0);
  });
  std::ofstream(base + "/script.txt") << whole_intro;
  const auto result = run_program(
      {"--headless", "--script", base + "/script.txt", "--audio-out", base + "/music.wav"}, base,
      {"BLASTER=T6"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const auto lines = split_lines(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back(), "") << "the intro did not reach its caption";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSoundFile,
                         ::testing::Values(DamagedCase{"driver_file", "sound.drv"},
                                           DamagedCase{"intro_module", "q2intro.gdm"}),
                         [](const ::testing::TestParamInfo<DamagedCase>& p) {
                           return std::string(p.param.name);
                         });

// --- The music in a WAV file
// ----------------------------------------------------------------------

struct WavCase {
  const char* name;
  std::vector<std::string> environment;
  int rate, channels;
  bool eight_bit;  // the device keeps only the top 8 bits of each sample
};

void PrintTo(const WavCase& c, std::ostream* out) { *out << c.name; }

class MusicWav : public ::testing::TestWithParam<WavCase> {};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST_P(MusicWav, HoldsTheIntroMusicInTheDevicesShape) {
  const WavCase& c = GetParam();
  const std::string name = std::string("wav-") + c.name;
  const TracedRun run = run_traced(name, {}, c.environment, "", whole_intro, true);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  std::ifstream in(run.wav, std::ios::binary);
  const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le16(b, 20), 1);  // PCM
  EXPECT_EQ(le16(b, 22), c.channels);
  EXPECT_EQ(le32(b, 24), static_cast<std::uint32_t>(c.rate));
  // The host writes 16-bit samples for every device; an 8-bit device's have empty low bytes.
  EXPECT_EQ(le16(b, 34), 16);
  EXPECT_EQ(le16(b, 32), 2 * c.channels);
  EXPECT_EQ(le32(b, 28), static_cast<std::uint32_t>(2 * c.channels * c.rate));
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  ASSERT_EQ(le32(b, 40), b.size() - 44);

  std::vector<std::int16_t> samples((b.size() - 44) / 2);
  std::memcpy(samples.data(), b.data() + 44, samples.size() * 2);
  // Mixed in virtual time: as many frames as the run lasted.
  const double seconds = static_cast<double>(samples.size()) / c.channels / c.rate;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_NEAR(seconds, run.trace.back().ms / 1000.0, 0.05);
  // Music, not silence, while the intro plays (from 2 s to 10 s).
  double sum = 0;
  const std::size_t from = 2u * c.rate * c.channels, to = 10u * c.rate * c.channels;
  ASSERT_LT(to, samples.size());
  for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  EXPECT_GT(std::sqrt(sum / double(to - from)), 1000.0);
  const auto low_bytes =
      std::count_if(samples.begin(), samples.end(), [](std::int16_t s) { return (s & 0xFF) != 0; });
  if (c.eight_bit) EXPECT_EQ(low_bytes, 0);
  else EXPECT_GT(low_bytes, static_cast<long>(samples.size() / 2));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, MusicWav,
    ::testing::Values(WavCase{"first_image", {}, 44100, 2, false},
                      WavCase{"sound_blaster_1", {"BLASTER=T1"}, 22050, 1, true},
                      WavCase{"sound_blaster_pro", {"BLASTER=T4"}, 22050, 2, true},
                      WavCase{"sound_blaster_16", {"BLASTER=T6"}, 44100, 2, false}),
    [](const ::testing::TestParamInfo<WavCase>& p) { return std::string(p.param.name); });

}  // namespace
