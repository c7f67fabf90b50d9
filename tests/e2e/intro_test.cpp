// The intro as a reader sees it: the real program in the headless host, checked through the
// platform calls it makes (its trace, each call with its virtual time), the pictures it shows
// and the line it ends with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gdm_writer.h"
#include "issue_texts.inc"
#include "platform/png_read.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/reader_run.h"
#include "support/run_program.h"
#include "support/trace.h"

namespace {

namespace fs = std::filesystem;
using archive_tools::Bytes;
using testing_support::file_text;
using testing_support::make_scratch_directory;
using testing_support::shipped_entry;

constexpr double retrace_ms = 1000.0 / 60;            // 640x480 refreshes at 60 Hz
constexpr double tick_ms = 65536.0 / 1193182 * 1000;  // the DOS clock's tick, about 54.9 ms
constexpr int dac_index_port = 0x3C8;
constexpr int dac_data_port = 0x3C9;
constexpr int tile_count = 192;

using testing_support::startup_report;

// --- The trace --------------------------------------------------------------------------------

using Call = testing_support::TraceCall;
using testing_support::read_trace;

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Index of the first call of that name at or after from (none when there is none before to).
std::size_t find_call(const std::vector<Call>& calls, std::string_view name, std::size_t from,
                      std::size_t to = none) {
  for (std::size_t i = from; i < std::min(to, calls.size()); ++i)
    if (calls[i].name == name) return i;
  return none;
}

// Index of the last call of that name before the index (none when there is none after from).
std::size_t last_call_before(const std::vector<Call>& calls, std::string_view name,
                             std::size_t before, std::size_t from = 0) {
  for (std::size_t i = std::min(before, calls.size()); i-- > from;)
    if (calls[i].name == name) return i;
  return none;
}

std::size_t count_calls(const std::vector<Call>& calls, std::string_view name, std::size_t from,
                        std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < std::min(to, calls.size()); ++i)
    n += calls[i].name == name ? 1 : 0;
  return n;
}

// --- A run of the reader ------------------------------------------------------------------------

// Long enough for the whole intro, then the reader is left as a reader leaves it from its first
// page (Esc, Esc, "y").
const std::string and_quit = testing_support::quit_from_first_page;

struct RunSetup {
  bool sound = false;
  std::string script = "wait 120000\n" + and_quit;
  std::string machine;
  std::function<void(const std::string& name, Bytes& data)> change;
};

RunSetup timing(bool sound, const std::string& script = "wait 120000\n" + and_quit) {
  RunSetup setup;
  setup.sound = sound;
  setup.script = script;
  return setup;
}

RunSetup machine(const std::string& settings) {
  RunSetup setup;
  setup.machine = settings;
  return setup;
}

// The landmarks of the intro in a run's trace.
struct Intro {
  std::size_t begin = none;  // the intro's first call, right after the font's working file is gone
  std::size_t text_end = none;   // the darkening's svga_palette_get, or the logo's screen-off
  std::size_t logo = none;       // the logo part's svga_screen_off
  std::size_t tiles = none;      // the logo part's svga_screen_on, before the first tile
  std::size_t hand_over = none;  // snd_stop_music with sound, svga_palette_morph without
  std::size_t end = none;  // one past the hand-over's svga_mouse_detect (and svga_mouse_enter)
};

struct ReaderRun : testing_support::ReaderRun {
  Intro intro;

  double ms(std::size_t i) const { return calls.at(i).ms; }
  std::string trace_text() const { return file_text(fs::path(work).parent_path() / "trace.txt"); }
};

Intro find_intro(const std::vector<Call>& calls, bool sound) {
  Intro in;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].name == "dos_delete" && calls[i].args == std::vector<std::string>{"\"head.fnt\""})
      in.begin = i + 1;
  if (in.begin == none) return in;
  in.logo = find_call(calls, "svga_screen_off", in.begin);
  in.text_end = std::min(in.logo, find_call(calls, "svga_palette_get", in.begin));
  if (in.logo == none) return in;
  in.tiles = find_call(calls, "svga_screen_on", in.logo);
  if (in.tiles == none) return in;
  in.hand_over = find_call(calls, sound ? "snd_stop_music" : "svga_palette_morph", in.tiles);
  if (in.hand_over == none) return in;
  const std::size_t detect = find_call(calls, "svga_mouse_detect", in.hand_over);
  if (detect == none) return in;
  in.end = detect + 1;
  if (in.end < calls.size() && calls[in.end].name == "svga_mouse_enter") ++in.end;
  return in;
}

// Runs the reader on a copy of the shipped issue (changed by setup.change) with the script,
// tracing every platform call. With sound it finds the first card of the set-up, by ULTRASND.
ReaderRun run_reader(const std::string& name, const RunSetup& setup) {
  testing_support::ReaderSetup reader;
  reader.script = setup.script;
  reader.sound = setup.sound;
  reader.machine = setup.machine;
  reader.change = setup.change;
  reader.skip = false;  // the intro is what is looked at
  ReaderRun run{testing_support::run_reader("intro-" + name, reader), {}};
  run.intro = find_intro(run.calls, setup.sound);
  return run;
}

// The runs that several tests read, made once: the whole intro without and with sound.
const ReaderRun& plain_run(bool sound) {
  static const ReaderRun quiet = run_reader("plain-nosound", timing(false));
  static const ReaderRun loud = run_reader("plain-sound", timing(true));
  return sound ? loud : quiet;
}

// A time in ms rounded down to a multiple of 50 ms, where a retrace ends: a scripted shot there
// adds no poll of its own.
long on_a_retrace(double ms) { return static_cast<long>(ms / 50) * 50; }

// --- The colour registers as the trace writes them -----------------------------------------------

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

void PrintTo(const Rgb& c, std::ostream* out) {
  *out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The DAC's colour table after the port writes among calls [from, to): index register,
// component counter and auto-increment, as the VGA had them. Colours never written stay -1.
std::array<Rgb, 256> dac_after(const std::vector<Call>& calls, std::size_t from, std::size_t to) {
  std::array<Rgb, 256> table;
  table.fill({-1, -1, -1});
  int index = 0, component = 0;
  for (std::size_t i = from; i < std::min(to, calls.size()); ++i) {
    if (calls[i].name != "port_out") continue;
    const long port = calls[i].number(0), value = calls[i].number(1);
    if (port == dac_index_port) {
      index = static_cast<int>(value);
      component = 0;
    } else if (port == dac_data_port) {
      Rgb& c = table[static_cast<std::size_t>(index)];
      (component == 0 ? c.r : component == 1 ? c.g : c.b) = static_cast<int>(value);
      if (++component == 3) component = 0, index = (index + 1) & 0xFF;
    }
  }
  return table;
}

// The retrace waits of the text part: each one ends a step of a fade, 17 steps a fade.
std::vector<std::size_t> fade_steps(const ReaderRun& run) {
  std::vector<std::size_t> steps;
  for (std::size_t i = run.intro.begin; i < run.intro.text_end; ++i)
    if (run.calls[i].name == "svga_wait_retrace") steps.push_back(i);
  return steps;
}

// The colour a fade's step t showed (the colours are set before the step's retrace wait).
Rgb fade_colour(const ReaderRun& run, int fade, int t, int colour) {
  const std::vector<std::size_t> steps = fade_steps(run);
  const std::size_t step = steps.at(static_cast<std::size_t>(17 * fade + t));
  return dac_after(run.calls, run.intro.begin, step)[static_cast<std::size_t>(colour)];
}

// Index of the first call of fade f: the first of the 17 colour writes (4 port writes each) of
// its step 0, right before the step's retrace wait.
std::size_t fade_start(const ReaderRun& run, int fade) {
  const std::size_t first_wait = fade_steps(run).at(static_cast<std::size_t>(17 * fade));
  const std::size_t start = first_wait - 17 * 4;
  for (std::size_t i = start; i < first_wait; ++i) EXPECT_EQ(run.calls.at(i).name, "port_out");
  return start;
}

// Index of the call right after fade f's last retrace wait: when the fade has ended.
std::size_t fade_end(const ReaderRun& run, int fade) {
  return fade_steps(run).at(static_cast<std::size_t>(17 * fade + 16)) + 1;
}

// --- The text part ----------------------------------------------------------------------------

TEST(IntroRun, ReachesTheHandOverAndEndsWithTheCaption) {
  for (const bool sound : {false, true}) {
    SCOPED_TRACE(sound ? "with sound" : "without sound");
    const ReaderRun& run = plain_run(sound);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.last_line(), issue_caption);
    ASSERT_NE(run.intro.end, none) << "the intro did not reach its hand-over";
    EXPECT_EQ(fade_steps(run).size(), 5u * 17) << "two lines faded in and out, the third in";
    EXPECT_EQ(count_calls(run.calls, "svga_block_put", run.intro.tiles, run.intro.hand_over),
              static_cast<std::size_t>(tile_count));
    EXPECT_EQ(run.files_left(), std::vector<std::string>{});
    EXPECT_EQ(run.left_by_program(), std::vector<std::string>{});
  }
}

struct FadeCase {
  int fade;  // 0 line 1 in, 1 line 1 out, 2 line 2 in, 3 line 2 out, 4 line 3 in
  int t;
  int colour;
  Rgb expected;
};

TEST(IntroText, FadesWriteTheirColoursStepByStep) {
  const ReaderRun& run = plain_run(false);
  ASSERT_EQ(fade_steps(run).size(), 5u * 17);
  // The fade-in goes from the background (30, 34, 63) to white; the fade-out from the grey ramp
  // 3 * (64 - i) + 8 back to the background. At t = 8 the halves round to the even neighbour.
  const FadeCase cases[] = {
      {0, 0, 48, {30, 34, 63}},  {0, 8, 48, {46, 48, 63}}, {0, 8, 64, {46, 48, 63}},
      {0, 16, 56, {63, 63, 63}}, {1, 0, 48, {56, 56, 56}}, {1, 0, 64, {8, 8, 8}},
      {1, 8, 48, {43, 45, 60}},  {1, 8, 49, {42, 44, 58}}, {1, 8, 64, {19, 21, 36}},
      {1, 16, 52, {30, 34, 63}}, {2, 8, 60, {46, 48, 63}}, {3, 8, 49, {42, 44, 58}},
      {4, 0, 48, {30, 34, 63}},  {4, 8, 57, {46, 48, 63}}, {4, 16, 64, {63, 63, 63}},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE("fade " + std::to_string(c.fade) + " t " + std::to_string(c.t) + " colour " +
                 std::to_string(c.colour));
    EXPECT_EQ(fade_colour(run, c.fade, c.t, c.colour), c.expected);
  }
  // Between a fade-in and its fade-out the text stands in the grey ramp; the background stays.
  const auto held = dac_after(run.calls, run.intro.begin, fade_start(run, 1));
  EXPECT_EQ(held[48], (Rgb{56, 56, 56}));
  EXPECT_EQ(held[56], (Rgb{32, 32, 32}));
  EXPECT_EQ(held[64], (Rgb{8, 8, 8}));
  EXPECT_EQ(held[0], (Rgb{30, 34, 63}));
}

TEST(IntroText, TouchesOnlyTheBackgroundAndTheTextColoursBeforeTheDarkening) {
  const ReaderRun& run = plain_run(false);
  ASSERT_NE(run.intro.text_end, none);
  ASSERT_EQ(run.calls[run.intro.text_end].name, "svga_palette_get");
  int data_writes = 3;
  std::set<long> indices;
  for (std::size_t i = run.intro.begin; i < run.intro.text_end; ++i) {
    const Call& c = run.calls[i];
    EXPECT_EQ(c.name.rfind("svga_palette", 0), std::string::npos) << c.name << " at " << c.ms;
    if (c.name != "port_out") continue;
    if (c.number(0) == dac_index_port) {
      EXPECT_EQ(data_writes, 3) << "one red-green-blue triple per colour set, at " << c.ms;
      data_writes = 0;
      indices.insert(c.number(1));
    } else {
      EXPECT_EQ(c.number(0), dac_data_port);
      ++data_writes;
    }
  }
  EXPECT_EQ(data_writes, 3);
  std::set<long> expected{0};
  for (long i = 48; i <= 64; ++i) expected.insert(i);
  EXPECT_EQ(indices, expected);
}

// The DOS clock's tick count at a virtual time: the headless host's day starts at 10:00:00.
long clock_ticks(double ms) {
  return static_cast<long>(std::floor((36000.0 + ms / 1000) / (tick_ms / 1000) + 1e-9));
}

// A clock wait among calls [from, to): from its first reading of the clock to the reading that
// ended it, the clock moved by the first whole number of ticks that is more than the seconds,
// and the reading before that one was still short of them. Returns the first reading's index.
std::size_t expect_clock_wait(const ReaderRun& run, std::size_t from, std::size_t to,
                              double seconds) {
  const std::size_t start = find_call(run.calls, "dos_time_of_day", from, to);
  const std::size_t end = last_call_before(run.calls, "dos_time_of_day", to, from);
  const std::size_t before = last_call_before(run.calls, "dos_time_of_day", end, from);
  EXPECT_TRUE(start != none && before != none && before > start) << "no clock wait";
  if (start == none || before == none) return none;
  const long needed = static_cast<long>(std::floor(seconds / (tick_ms / 1000))) + 1;
  EXPECT_EQ(clock_ticks(run.ms(end)) - clock_ticks(run.ms(start)), needed);
  EXPECT_LT(clock_ticks(run.ms(before)) - clock_ticks(run.ms(start)), needed);
  return start;
}

TEST(IntroTiming, WithoutSoundTheClockPacesTheText) {
  const ReaderRun& run = plain_run(false);
  ASSERT_EQ(fade_steps(run).size(), 5u * 17);
  const std::size_t first_read = expect_clock_wait(run, run.intro.begin, fade_start(run, 0), 0.5);
  const std::size_t screen_on = find_call(run.calls, "svga_screen_on", run.intro.begin);
  EXPECT_LT(screen_on, fade_start(run, 0));

  // Each fade takes 17 retraces, one a step; each hold of 2 s starts when its fade has ended.
  for (int f = 0; f < 5; ++f) {
    SCOPED_TRACE("fade " + std::to_string(f));
    EXPECT_NEAR(run.ms(fade_end(run, f)) - run.ms(fade_start(run, f)), 17 * retrace_ms, 0.01);
  }
  const std::pair<int, std::size_t> holds[] = {
      {0, fade_start(run, 1)}, {2, fade_start(run, 3)}, {4, run.intro.text_end}};
  for (const auto& [fade, next] : holds) {
    SCOPED_TRACE("hold after fade " + std::to_string(fade));
    const std::size_t start = expect_clock_wait(run, fade_end(run, fade), next, 2.0);
    if (start != none) {
      EXPECT_DOUBLE_EQ(run.ms(start), run.ms(fade_end(run, fade)));
    }
  }
  // Line 2 and line 3 follow their fade-outs at once.
  EXPECT_DOUBLE_EQ(run.ms(fade_start(run, 2)), run.ms(fade_end(run, 1)));
  EXPECT_DOUBLE_EQ(run.ms(fade_start(run, 4)), run.ms(fade_end(run, 3)));
  ASSERT_NE(first_read, none);
  EXPECT_NEAR(run.ms(run.intro.text_end) - run.ms(first_read), 500 + 3 * 2000 + 5 * 17 * retrace_ms,
              4 * (tick_ms + retrace_ms));

  // The darkening: 32 steps of 8 levels, one a retrace.
  std::vector<long> levels;
  for (std::size_t i = run.intro.text_end; i < run.intro.logo; ++i)
    if (run.calls[i].name == "svga_palette_dim") levels.push_back(run.calls[i].number(2));
  ASSERT_EQ(levels.size(), 32u);
  for (std::size_t k = 0; k < levels.size(); ++k) EXPECT_EQ(levels[k], static_cast<long>(8 * k));
  EXPECT_NEAR(run.ms(run.intro.logo) - run.ms(run.intro.text_end), 32 * retrace_ms, 0.01);
}

// --- The music paces the intro ------------------------------------------------------------------

// The length of a row of the module in ms: speed ticks of 2.5 s / BPM (header bytes 114, 115).
double row_ms_of(const Bytes& module) { return module.at(114) * 2500.0 / module.at(115); }

// The time, from the start of the music, of the last row poll before the call: the poll that
// ended the wait on the rows.
double last_row_poll(const ReaderRun& run, std::size_t before) {
  const std::size_t start = find_call(run.calls, "snd_start_music", run.intro.begin);
  const std::size_t poll = last_call_before(run.calls, "snd_music_row", before, run.intro.begin);
  EXPECT_NE(poll, none);
  return poll == none ? -1 : run.ms(poll) - run.ms(start);
}

TEST(IntroTiming, WithSoundTheIntroMusicsRowsPaceIt) {
  const ReaderRun& run = plain_run(true);
  ASSERT_NE(run.intro.end, none);
  const Bytes module = shipped_entry("Q2INTRO.GDM");
  const double row = row_ms_of(module);
  // The player reports a row from its first tick on; the program polls once a retrace.
  const double slack = retrace_ms + row / module.at(114) + 0.5;
  EXPECT_EQ(run.calls[run.intro.begin].name, "snd_start_music");
  const std::size_t screen_on = find_call(run.calls, "svga_screen_on", run.intro.begin);
  EXPECT_NEAR(last_row_poll(run, screen_on), 4 * row, slack);
  EXPECT_NEAR(last_row_poll(run, fade_start(run, 1)), 16 * row, slack);
  EXPECT_NEAR(last_row_poll(run, fade_start(run, 3)), 32 * row, slack);
  EXPECT_NEAR(last_row_poll(run, run.intro.text_end), 48 * row, slack);
  // No clock is read with sound.
  EXPECT_EQ(count_calls(run.calls, "dos_time_of_day", run.intro.begin, run.intro.end), 0u);

  // The logo restarts the music at its second position and shows one tile a row.
  const std::size_t order =
      find_call(run.calls, "snd_music_order", run.intro.tiles, run.intro.hand_over);
  ASSERT_NE(order, none);
  EXPECT_EQ(run.calls[order].args, std::vector<std::string>{"1"});
  const std::size_t first_tile = find_call(run.calls, "svga_block_put", run.intro.tiles);
  const std::size_t last_tile = last_call_before(run.calls, "svga_block_put", run.intro.hand_over);
  EXPECT_NEAR((run.ms(last_tile) - run.ms(first_tile)) / (tile_count - 1), row, 1.0);
}

// A module of two channels with one silent sample: the first channel carries the effects that
// shape the order of rows, the second a note on row 0 of every pattern.
gdm::Module row_module(std::vector<std::uint8_t> orders, int patterns) {
  gdm::Module m;
  m.title = "Row test";
  m.musician = "tests";
  m.pans = {7, 8};
  m.speed = 6;
  m.bpm = 125;  // 120 ms a row
  m.orders = std::move(orders);
  m.patterns.resize(static_cast<std::size_t>(patterns));
  for (gdm::Pattern& p : m.patterns)
    p[0][1] = gdm::Cell{gdm::note_byte(4, 0), 1, gdm::fx::none, 0, 32};
  gdm::Sample s;
  s.name = "silence";
  s.file_name = "SILENCE.SAM";
  s.pcm.assign(64, 0);
  m.samples.push_back(s);
  return m;
}

void set_effect(gdm::Module& m, int pattern, int row, std::uint8_t effect, std::uint8_t param) {
  gdm::Cell& c = m.patterns[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(row)][0];
  c.effect = effect;
  c.param = param;
}

RunSetup with_intro_module(const gdm::Module& module) {
  const Bytes bytes = gdm::write_gdm(module);
  RunSetup setup = timing(true);
  setup.change = [bytes](const std::string& name, Bytes& data) {
    if (name == "Q2INTRO.GDM") data = bytes;
  };
  return setup;
}

TEST(IntroTiming, TheFirstWaitEndsOnlyAtRowFourItself) {
  // Order 0 breaks at its row 2 to row 5 of order 1, which passes row 4 by; order 2 plays it:
  // 3 + 59 + 4 rows after the start. A wait for "row 4 or later" would end after 3 rows.
  gdm::Module m = row_module({0, 1, 1, 1}, 2);
  set_effect(m, 0, 2, gdm::fx::pattern_break, 5);
  const ReaderRun run = run_reader("row-four-passed-by", with_intro_module(m));
  ASSERT_NE(run.intro.end, none);
  EXPECT_EQ(run.last_line(), issue_caption);
  const std::size_t screen_on = find_call(run.calls, "svga_screen_on", run.intro.begin);
  EXPECT_NEAR(last_row_poll(run, screen_on), 66 * 120.0, retrace_ms + 20.5);
}

TEST(IntroTiming, TheLaterWaitsEndAtOnceWhenTheMusicIsPastTheirRow) {
  // Row 4 lasts one tick of 20 ms and every row after it as long, until row 19 slows them to
  // 35 ms: each fade-in ends with the music past the row that its hold waits for (about 18,
  // 36 and 53 against 16, 32 and 48). A wait for that row exactly would wait a whole pattern.
  gdm::Module m = row_module({0, 1}, 2);
  set_effect(m, 0, 4, gdm::fx::set_speed, 1);
  set_effect(m, 0, 19, gdm::fx::set_bpm, 71);
  const ReaderRun run = run_reader("rows-passed", with_intro_module(m));
  ASSERT_NE(run.intro.end, none);
  EXPECT_EQ(run.last_line(), issue_caption);
  const std::size_t screen_on = find_call(run.calls, "svga_screen_on", run.intro.begin);
  EXPECT_NEAR(last_row_poll(run, screen_on), 4 * 120.0, retrace_ms + 20.5);
  ASSERT_EQ(fade_steps(run).size(), 5u * 17);
  const std::pair<int, std::size_t> holds[] = {
      {0, fade_start(run, 1)}, {2, fade_start(run, 3)}, {4, run.intro.text_end}};
  for (const auto& [fade, next] : holds) {
    SCOPED_TRACE("hold after fade " + std::to_string(fade));
    EXPECT_EQ(count_calls(run.calls, "snd_music_row", fade_end(run, fade), next), 1u)
        << "the row is read once";
  }
}

// --- Keys
// ------------------------------------------------------------------------------------------

class IntroKeys : public ::testing::TestWithParam<bool> {};

TEST_P(IntroKeys, AKeyDuringTheFirstWaitIsTakenByTheHoldOfLineOne) {
  const bool sound = GetParam();
  const ReaderRun run = run_reader(std::string("key-first-wait-") + (sound ? "sound" : "nosound"),
                                   timing(sound, "wait 100\nkey Space\nwait 120000\n" + and_quit));
  const ReaderRun& plain = plain_run(sound);
  ASSERT_NE(run.intro.end, none);
  EXPECT_EQ(run.last_line(), issue_caption);
  // The first wait ends as it would without the key.
  const std::size_t screen_on = find_call(run.calls, "svga_screen_on", run.intro.begin);
  EXPECT_DOUBLE_EQ(run.ms(screen_on),
                   plain.ms(find_call(plain.calls, "svga_screen_on", plain.intro.begin)));
  // Line 1 fades in; its hold takes the key and the logo follows: no fade-out, no line 2, no
  // darkening.
  EXPECT_EQ(fade_steps(run).size(), 17u);
  EXPECT_EQ(run.calls[run.intro.text_end].name, "svga_screen_off");
  EXPECT_EQ(count_calls(run.calls, "svga_fill_screen", run.intro.begin, run.intro.logo), 1u);
  EXPECT_LE(run.ms(run.intro.logo) - run.ms(fade_end(run, 0)), 3 * retrace_ms + 0.01);
  // The key is gone: the logo is built in full.
  EXPECT_EQ(count_calls(run.calls, "svga_block_put", run.intro.tiles, run.intro.hand_over),
            static_cast<std::size_t>(tile_count));
}

TEST_P(IntroKeys, AKeyDuringTheTilesEndsTheLogoAndTheHandOverFollowsAtOnce) {
  const bool sound = GetParam();
  const ReaderRun run =
      run_reader(std::string("key-tiles-") + (sound ? "sound" : "nosound"),
                 timing(sound, "wait 15000\nkey Space\nwait 120000\n" + and_quit));
  ASSERT_NE(run.intro.end, none);
  EXPECT_EQ(run.last_line(), issue_caption);
  EXPECT_EQ(run.result.status, 0);
  const std::size_t tiles =
      count_calls(run.calls, "svga_block_put", run.intro.tiles, run.intro.hand_over);
  EXPECT_GT(tiles, 0u);
  EXPECT_LT(tiles, static_cast<std::size_t>(tile_count));
  // The tile on screen when the key came is finished, then the loop ends without the final wait.
  const std::size_t last_tile = last_call_before(run.calls, "svga_block_put", run.intro.hand_over);
  EXPECT_NEAR(run.ms(last_tile), 15000, 200);
  EXPECT_LE(run.ms(run.intro.hand_over) - run.ms(last_tile), tick_ms + 3 * retrace_ms);
}

INSTANTIATE_TEST_SUITE_P(BothTimings, IntroKeys, ::testing::Values(false, true),
                         [](const auto& tested) {
                           return std::string(tested.param ? "Sound" : "NoSound");
                         });

// --- Failures ---------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  const char* machine;
  const char* logo_damage;  // "" = the logo as shipped; see damage_logo
  std::string last_line;
  std::size_t tiles_shown;
  std::vector<std::string> files_left;  // by the program (the run's end removes them)
  // The run time's line on what failed, when the program ends without a message of its own.
  std::string why;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class IntroFailures : public ::testing::TestWithParam<FailureCase> {};

// "header": cut inside its header; "marker": the marker byte before its palette overwritten,
// so that only the reading of the palette fails; "data": its image data cut in half, the
// palette kept at the end, so that only the drawing runs out of data.
void damage_logo(const std::string& damage, Bytes& data) {
  const std::size_t palette_at = data.size() - 769;
  if (damage == "header") data.resize(100);
  if (damage == "marker") data[palette_at] = 0;
  if (damage == "data")
    data.erase(data.begin() + static_cast<std::ptrdiff_t>(palette_at / 2),
               data.begin() + static_cast<std::ptrdiff_t>(palette_at));
}

TEST_P(IntroFailures, EndTheRunThroughTheShutdown) {
  const FailureCase& c = GetParam();
  RunSetup setup = machine(c.machine);
  const std::string damage = c.logo_damage;
  setup.change = [damage](const std::string& name, Bytes& data) {
    if (name == "QUINTRA2.PCX") damage_logo(damage, data);
  };
  const ReaderRun run = run_reader(std::string("failure-") + c.name, setup);
  EXPECT_EQ(run.result.out, startup_report + c.last_line + "\n");
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, c.why.empty() ? "" : "quintral: " + c.why + "\n");
  ASSERT_NE(run.intro.begin, none);
  EXPECT_EQ(count_calls(run.calls, "svga_block_put", run.intro.begin, run.calls.size()),
            c.tiles_shown);
  // The run ends in the intro: the mouse is never entered, the interface never loaded.
  EXPECT_EQ(find_call(run.calls, "svga_mouse_enter", run.intro.begin), none);
  EXPECT_EQ(run.left_by_program(), c.files_left);
  EXPECT_EQ(run.files_left(), std::vector<std::string>{}) << "the run's end takes them";
}

// The extended-memory copies are counted together, puts then gets: 192 puts store the logo.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntroFailures,
    ::testing::Values(
        FailureCase{"first_store",
                    "xms-fail-copy=1",
                    "",
                    "",
                    0,
                    {},
                    "cannot copy into extended memory (handle 1): the copy failed"},
        FailureCase{"last_store",
                    "xms-fail-copy=192",
                    "",
                    "",
                    0,
                    {},
                    "cannot copy into extended memory (handle 1): the copy failed"},
        FailureCase{"first_fetch",
                    "xms-fail-copy=193",
                    "",
                    "",
                    0,
                    {},
                    "cannot copy out of extended memory (handle 1): the copy failed"},
        FailureCase{"fetch_of_tile_58",
                    "xms-fail-copy=250",
                    "",
                    "",
                    57,
                    {},
                    "cannot copy out of extended memory (handle 1): the copy failed"},
        FailureCase{"no_intro_block",
                    "xms-fail-alloc=1",
                    "",
                    "",
                    0,
                    {},
                    "cannot copy into extended memory (handle 0): no block was allocated for it"},
        FailureCase{"free_refused",
                    "xms-fail-free=1",
                    "",
                    "Unable to free XMS handle for some reason.",
                    tile_count,
                    {},
                    ""},
        FailureCase{"logo_header_cut",
                    "",
                    "header",
                    "",
                    0,
                    {"QUINTRA2.PCX"},
                    "cannot read the picture quintra2.pcx: its header is cut short"},
        FailureCase{"logo_marker_lost",
                    "",
                    "marker",
                    "",
                    0,
                    {"QUINTRA2.PCX"},
                    "cannot read the picture quintra2.pcx: no 256-colour palette at its end"},
        FailureCase{
            "logo_data_cut",
            "",
            "data",
            "",
            0,
            {"QUINTRA2.PCX"},
            "cannot draw the picture quintra2.pcx: its data ends before the picture is complete"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// --- The hand-over ------------------------------------------------------------------------------

// The calls of the hand-over that matter, from its start to the mouse: the engine's, the
// palette's, the extended-memory free, the mouse's, and the song file opened for the engine.
std::vector<std::string> hand_over_calls(const ReaderRun& run) {
  std::vector<std::string> names;
  for (std::size_t i = run.intro.hand_over; i < run.intro.end; ++i) {
    const Call& c = run.calls[i];
    if (c.name.rfind("snd_", 0) == 0 && c.name != "snd_ems_present") names.push_back(c.name);
    if (c.name == "svga_palette_morph")
      names.push_back(c.name + " " + c.args.at(0) + " " + c.args.at(1) + " " + c.args.at(2));
    if (c.name == "svga_xms_free" || c.name.rfind("svga_mouse", 0) == 0) names.push_back(c.name);
    if (c.name == "dos_open" && c.args.at(2) == "1") names.push_back("open " + c.args.at(1));
  }
  return names;
}

TEST(IntroHandOver, SwitchesToSongOneFadesToWhiteAndEntersTheMouse) {
  const std::vector<std::string> with_sound{
      "snd_stop_music",       "snd_stop_output", "snd_unload_module", "open \"quintra2.dat\"",
      "open \"8bitftw.gdm\"", "snd_load_gdm",    "snd_start_output",  "svga_palette_morph 0 255 16",
      "svga_xms_free",        "snd_start_music", "svga_mouse_detect", "svga_mouse_enter"};
  EXPECT_EQ(hand_over_calls(plain_run(true)), with_sound);
  const std::vector<std::string> without_sound{"svga_palette_morph 0 255 16", "svga_xms_free",
                                               "svga_mouse_detect", "svga_mouse_enter"};
  EXPECT_EQ(hand_over_calls(plain_run(false)), without_sound);

  // The fade to white takes 16 retraces; the caption is the last line.
  for (const bool sound : {false, true}) {
    const ReaderRun& run = plain_run(sound);
    const std::size_t morph = find_call(run.calls, "svga_palette_morph", run.intro.hand_over);
    EXPECT_NEAR(run.ms(morph + 1) - run.ms(morph), 16 * retrace_ms, 0.01);
    EXPECT_EQ(run.last_line(), issue_caption);
  }
  // Without sound the engine is never called.
  for (const Call& c : plain_run(false).calls) EXPECT_NE(c.name.rfind("snd_", 0), 0u) << c.name;
}

TEST(IntroHandOver, WithoutAMouseNothingIsEntered) {
  const ReaderRun run = run_reader("no-mouse", machine("mouse=0"));
  EXPECT_EQ(hand_over_calls(run), (std::vector<std::string>{"svga_palette_morph 0 255 16",
                                                            "svga_xms_free", "svga_mouse_detect"}));
  EXPECT_EQ(run.last_line(), issue_caption);
  EXPECT_EQ(run.result.status, 0);
}

// --- The logo and the runs' repeatability --------------------------------------------------------

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 768> palette{};
};

// A 256-colour PCX picture (version 5, run-length encoded, one plane of 8 bits) decoded.
Picture decode_pcx(const Bytes& d) {
  Picture p;
  auto word = [&](std::size_t at) { return d.at(at) | (d.at(at + 1) << 8); };
  p.width = word(8) - word(4) + 1;
  p.height = word(10) - word(6) + 1;
  const int line_bytes = word(66);
  std::size_t at = 128;
  for (int y = 0; y < p.height; ++y) {
    std::vector<std::uint8_t> line;
    while (static_cast<int>(line.size()) < line_bytes) {
      std::uint8_t b = d.at(at++), n = 1;
      if ((b & 0xC0) == 0xC0) n = b & 0x3F, b = d.at(at++);
      line.insert(line.end(), n, b);
    }
    p.pixels.insert(p.pixels.end(), line.begin(), line.begin() + p.width);
  }
  EXPECT_EQ(d.at(d.size() - 769), 12) << "the palette's marker";
  std::copy(d.end() - 768, d.end(), p.palette.begin());
  return p;
}

// The script of the repeatability runs: shots of line 1 in its hold, of the tiles midway and of
// the finished logo during the final wait (times found from a run without pictures).
std::string shots_script(const ReaderRun& plain) {
  const std::size_t last_tile =
      last_call_before(plain.calls, "svga_block_put", plain.intro.hand_over);
  const long logo_done = on_a_retrace((plain.ms(last_tile) + plain.ms(plain.intro.hand_over)) / 2);
  const double first_tile = plain.ms(find_call(plain.calls, "svga_block_put", plain.intro.tiles));
  const long midway = on_a_retrace((first_tile + plain.ms(last_tile)) / 2);
  const long line_one = on_a_retrace(plain.ms(fade_end(plain, 0)) + 500);
  std::ostringstream s;
  s << "wait " << line_one << "\nshot line1.png\n"
    << "wait " << midway - line_one << "\nshot tiles.png\n"
    << "wait " << logo_done - midway << "\nshot logo.png\n"
    << "wait 120000\n"
    << and_quit;
  return s.str();
}

std::vector<std::pair<long, long>> tile_order(const ReaderRun& run) {
  std::vector<std::pair<long, long>> order;
  for (std::size_t i = run.intro.tiles; i < run.intro.hand_over; ++i)
    if (run.calls[i].name == "svga_block_put")
      order.emplace_back(run.calls[i].number(1), run.calls[i].number(2));
  return order;
}

// The pictures of tests/golden: a shot must show what its golden picture shows (size, pixels
// and palette). QUINTRAL_UPDATE_GOLDEN=1 in the environment makes the shot of the case that
// may write it the new golden picture; a shot that differs is kept beside the golden picture
// as ACTUAL.png.
void expect_golden(const fs::path& shot, const std::string& name, const std::string& actual_name,
                   bool may_update) {
  const fs::path golden = fs::path(QUINTRAL_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
  const fs::path actual = golden.parent_path() / (actual_name + ".png");
  const char* update = std::getenv("QUINTRAL_UPDATE_GOLDEN");
  if (may_update && update != nullptr && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    fs::remove(actual);
    return;
  }
  const auto want = testing_support::read_png(golden.string());
  const auto got = testing_support::read_png(shot.string());
  ASSERT_TRUE(got.ok) << shot;
  const bool same = want.ok && want.width == got.width && want.height == got.height &&
                    want.pixels == got.pixels && want.palette == got.palette;
  if (same) {
    fs::remove(actual);
    return;
  }
  fs::copy_file(shot, actual, fs::copy_options::overwrite_existing);
  ADD_FAILURE() << shot << " differs from " << golden << " (kept as " << actual
                << "; QUINTRAL_UPDATE_GOLDEN=1 makes it the golden picture)";
}

class IntroRepeats : public ::testing::TestWithParam<bool> {};

TEST_P(IntroRepeats, TwoRunsShowTheSameFramesAndTheTilesInTheSameShuffledOrder) {
  const bool sound = GetParam();
  const ReaderRun& plain = plain_run(sound);
  ASSERT_NE(plain.intro.end, none);
  const std::string script = shots_script(plain);
  const std::string mode = sound ? "sound" : "nosound";
  const ReaderRun first = run_reader("repeat-1-" + mode, timing(sound, script));
  const ReaderRun second = run_reader("repeat-2-" + mode, timing(sound, script));
  EXPECT_EQ(first.trace_text(), second.trace_text());
  for (const char* shot : {"line1.png", "tiles.png", "logo.png"}) {
    const std::string a = file_text(fs::path(first.shots) / shot);
    EXPECT_FALSE(a.empty()) << shot;
    EXPECT_EQ(a, file_text(fs::path(second.shots) / shot)) << shot;
  }
  // Every tile once, in the same order as a run without pictures, and not in grid order.
  const auto order = tile_order(first);
  EXPECT_EQ(order, tile_order(plain));
  std::set<std::pair<long, long>> places(order.begin(), order.end());
  EXPECT_EQ(places.size(), static_cast<std::size_t>(tile_count));
  EXPECT_TRUE(std::all_of(order.begin(), order.end(), [](const auto& p) {
    return p.first % 40 == 0 && p.first < 640 && p.second % 40 == 0 && p.second < 480;
  }));
  EXPECT_FALSE(std::is_sorted(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return std::pair(a.second, a.first) < std::pair(b.second, b.first);
  }));

  // Line 1 standing in its grey ramp on the background looks the same with and without sound.
  expect_golden(fs::path(first.shots) / "line1.png", "intro-line1",
                "intro-line1-" + mode + "-actual", !sound);

  // The finished logo is the picture of the archive, in its palette taken to 6 bits.
  const auto shown = testing_support::read_png(fs::path(first.shots) / "logo.png");
  ASSERT_TRUE(shown.ok);
  const Picture logo = decode_pcx(shipped_entry("QUINTRA2.PCX"));
  ASSERT_EQ(logo.width, 640);
  ASSERT_EQ(logo.height, 480);
  EXPECT_TRUE(shown.pixels == logo.pixels) << "the logo's pixels differ from the picture's";
  for (std::size_t i = 0; i < 768; ++i) {
    const int six = logo.palette[i] / 4;
    ASSERT_EQ(shown.palette[i], (six << 2) | (six >> 4)) << "palette byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(BothTimings, IntroRepeats, ::testing::Values(false, true),
                         [](const auto& tested) {
                           return std::string(tested.param ? "Sound" : "NoSound");
                         });

}  // namespace
