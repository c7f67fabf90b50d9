// The music as start_sound and load_module set it up on the shipped issue: each module plays at
// its own tempo on every device, the fade steps down one retrace a level, the channel count comes
// from the module's pan bytes, and a damaged driver file or module loads nothing and leaves every
// later sound call harmless.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive.h"
#include "common/music.h"
#include "common/state.h"
#include "platform/machine.h"
#include "platform/snd.h"
#include "resources/archive.h"
#include "sound/sound.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/trace.h"
#include "support/virtual_host.h"

namespace {

using Bytes = archive_tools::Bytes;
using Change = std::function<void(Bytes&)>;
using testing_support::shipped_entry;

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A module of another format that the player library plays: four-channel ProTracker, one
// sample of a square wave, one note.
Bytes protracker_module() {
  Bytes m(1084 + 1024 + 64, 0);
  const std::size_t sample = 20;  // the first of 31 sample headers of 30 bytes
  m[sample + 22] = 0;             // length in words, big-endian
  m[sample + 23] = 32;
  m[sample + 25] = 64;  // volume
  m[sample + 29] = 1;   // loop length 1 word: no loop
  m[950] = 1;           // one order, pattern 0
  std::copy_n("M.K.", 4, m.begin() + 1080);
  const std::uint8_t note[4] = {0x01, 0xAC, 0x10, 0x00};  // period 428, sample 1
  std::copy_n(note, 4, m.begin() + 1084);
  for (std::size_t i = 0; i < 64; ++i) m[1084 + 1024 + i] = i % 16 < 8 ? 0x60 : 0xA0;
  return m;
}

// A host that records the output format the engine starts.
class AudioHost : public testing_support::VirtualHost {
 public:
  void start_audio(const machine::AudioFormat& f) override {
    format = f;
    ++starts;
  }
  void stop_audio() override { ++stops; }
  bool music_heard() override { return heard; }
  machine::AudioFormat format;
  int starts = 0;
  int stops = 0;
  bool heard = true;
};

// The shipped issue, one entry changed if asked, in a scratch folder that is the current one;
// the machine reset with the audio host, the tables allocated and sound on.
class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override { use_issue("", {}); }
  void TearDown() override {
    machine_.reset();
    std::filesystem::current_path(old_);
  }

  void use_issue(const std::string& changed_entry, const Change& change) {
    if (machine_) TearDown();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("music-") + info->test_suite_name() + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string dir = testing_support::make_scratch_directory(name);
    testing_support::copy_issue(dir, [&](const std::string& entry, Bytes& data) {
      if (change && same_name(entry, changed_entry)) change(data);
    });
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    machine_ = std::make_unique<testing_support::MachineFixture>();
    host_ = AudioHost{};
    machine::set_host(&host_);
    allocate_tables();
    no_sound = 0;
    sound_card = 0;
    sound_port = -1;
    sound_irq = sound_dma = 255;
  }

  // Renders frames of the device's output; true when any sample is not 0.
  bool render(int frames) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2, 0);
    machine::render_audio(samples.data(), frames);
    const auto used = samples.begin() + frames * std::max(host_.format.channels, 1);
    return std::any_of(samples.begin(), used, [](std::int16_t s) { return s != 0; });
  }

  AudioHost host_;  // outlives the machine, which uses it until its reset
  std::unique_ptr<testing_support::MachineFixture> machine_;
  std::filesystem::path old_;
};

// --- Tempo
// ----------------------------------------------------------------------------------------

// Output of each device as SOUND.DRV's images describe it (tools/sounddrv/sound_drv_format.h).
struct DeviceOutput {
  int rate, channels;
};
constexpr DeviceOutput device_output[7] = {{44100, 2}, {44100, 2}, {22050, 1}, {44100, 1},
                                           {22050, 2}, {44100, 2}, {44100, 2}};

// The row of every output frame of a module played by a libxmp context of its own at that rate:
// rows[k] is the row once k + 1 frames have been mixed.
std::vector<int> reference_rows(const Bytes& module, int rate, int frames) {
  std::vector<int> rows;
  xmp_context ctx = xmp_create_context();
  EXPECT_EQ(xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())), 0);
  EXPECT_EQ(xmp_start_player(ctx, rate, 0), 0);
  xmp_frame_info info;
  while (static_cast<int>(rows.size()) < frames) {
    xmp_play_frame(ctx);
    xmp_get_frame_info(ctx, &info);
    const int length = info.buffer_size / 4;  // stereo 16-bit
    EXPECT_GT(length, 0);
    rows.insert(rows.end(), static_cast<std::size_t>(std::max(length, 1)), info.row);
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return rows;
}

struct TempoCase {
  const char* module;
  int device;
};

void PrintTo(const TempoCase& c, std::ostream* out) {
  *out << c.module << " on device " << c.device;
}

class ModuleTempo : public MusicTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(ModuleTempo, RowsAdvanceAsTheModuleSays) {
  const TempoCase& c = GetParam();
  const Bytes module = shipped_entry(c.module);
  ASSERT_GE(module.size(), 116u);
  sound_card = static_cast<std::int16_t>(c.device);
  start_sound();
  if (std::string(c.module) != "q2intro.gdm") {
    snd_stop_music();
    snd_stop_output();
    snd_unload_module();
    load_module(c.module);
  }
  ASSERT_EQ(ems_flag, 1) << "the module did not load";
  const DeviceOutput out = device_output[c.device];
  ASSERT_GE(host_.starts, 1);
  EXPECT_EQ(host_.format.rate, out.rate);
  EXPECT_EQ(host_.format.channels, out.channels);
  snd_start_music();

  // The first row change comes after speed ticks of 2.5 s / bpm each (header bytes 114, 115).
  const double first_change = module[114] * 2.5 / module[115];
  const int seconds = 20;
  const int chunk = out.rate / 100;  // 10 ms
  const std::vector<int> expected = reference_rows(module, out.rate, seconds * out.rate);
  int mixed = 0, mismatches = 0, changes = 0, last = 0;
  double first_change_seen = -1;
  while (mixed + chunk <= seconds * out.rate) {
    render(chunk);
    mixed += chunk;
    const int row = snd_music_row();
    if (row != expected[static_cast<std::size_t>(mixed - 1)]) ++mismatches;
    if (row != last && first_change_seen < 0) first_change_seen = mixed / double(out.rate);
    if (row != last) ++changes;
    last = row;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(changes, seconds * 4) << "the rows hardly moved";
  EXPECT_NEAR(first_change_seen, first_change, 0.011);
}

std::vector<TempoCase> tempo_cases() {
  std::vector<TempoCase> cases;
  for (const char* m : {"q2intro.gdm", "8bitftw.gdm", "sbomb.gdm"})
    for (int d = 0; d <= 6; ++d) cases.push_back({m, d});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ShippedModules, ModuleTempo, ::testing::ValuesIn(tempo_cases()),
                         [](const ::testing::TestParamInfo<TempoCase>& p) {
                           std::string name = p.param.module;
                           name.resize(name.find('.'));
                           return name + "_device_" + std::to_string(p.param.device);
                         });

// Music that nobody hears is not mixed, and its rows fall at the very frames they fall at when
// it is: the row after every piece of output (pieces of uneven sizes, down to one frame) over the
// whole intro module and both songs, once round and on into their loops, on a stereo and a mono
// device, mixed and only moved on.
TEST_F(MusicTest, UnheardMusicsRowsFallAtTheFramesOfMixedMusic) {
  for (const char* name : {"q2intro.gdm", "8bitftw.gdm", "sbomb.gdm"}) {
    const Bytes module = shipped_entry(name);
    // How long the song plays once round, by the player itself.
    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())), 0)
        << name;
    xmp_start_player(ctx, 44100, 0);
    xmp_frame_info info;
    xmp_get_frame_info(ctx, &info);
    const double seconds = info.total_time / 1000.0 + 5.0;
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    for (const int device : {0, 2}) {
      SCOPED_TRACE(std::string(name) + " on device " + std::to_string(device));
      // (frame, row) at every change of the row.
      auto timeline = [&](bool heard) {
        use_issue("", {});
        host_.heard = heard;
        sound_card = static_cast<std::int16_t>(device);
        start_sound();
        if (std::string(name) != "q2intro.gdm") {
          snd_stop_music();
          snd_stop_output();
          snd_unload_module();
          load_module(name);
        }
        EXPECT_EQ(ems_flag, 1) << "the module did not load";
        snd_start_music();
        const auto frames = static_cast<long>(seconds * host_.format.rate);
        std::vector<std::int16_t> samples(2 * 1024);
        std::vector<std::pair<long, int>> changes;
        unsigned piece = 12345;
        int last = -1;
        for (long done = 0; done < frames;) {
          piece = piece * 1103515245u + 12345u;
          const int n = static_cast<int>((piece >> 16) % 1024) + 1;
          if (heard) machine::render_audio(samples.data(), n);
          else machine::advance_audio(n);
          done += n;
          const int row = snd_music_row();
          if (row != last) changes.emplace_back(done, row);
          last = row;
        }
        return changes;
      };
      const auto mixed = timeline(true);
      const auto unheard = timeline(false);
      EXPECT_GT(mixed.size(), static_cast<std::size_t>(seconds * 4)) << "the rows hardly moved";
      EXPECT_TRUE(mixed == unheard)
          << mixed.size() << " changes mixed, " << unheard.size() << " unheard";
    }
  }
}

// --- The fade ------------------------------------------------------------------------------------

// fade_music_out, as switch_song and the shutdown run it: the volume asked, then every level from
// it down to 0, each followed by one retrace.
class MusicFade : public MusicTest, public ::testing::WithParamInterface<int> {};

TEST_P(MusicFade, StepsFromTheVolumeDownToZeroOneRetraceEach) {
  const std::int16_t volume = static_cast<std::int16_t>(GetParam());
  sound_card = 5;
  start_sound();
  snd_start_music();
  snd_music_volume(volume);
  const std::string trace = std::filesystem::current_path().string() + "/fade.trace";
  machine::open_trace(trace);
  fade_music_out();
  machine::close_trace();
  std::vector<std::string> expected{"snd_music_volume 255"};
  for (int v = volume; v >= 0; --v) {
    expected.push_back("snd_music_volume " + std::to_string(v));
    expected.push_back("svga_wait_retrace 1");
  }
  std::vector<std::string> calls;
  for (const auto& call : testing_support::read_trace(trace)) calls.push_back(call.text);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(snd_music_volume(255), 0);
}

INSTANTIATE_TEST_SUITE_P(Volumes, MusicFade, ::testing::Values(0, 1, 10, 64));

// --- Channel count
// --------------------------------------------------------------------------------

struct PanCase {
  const char* name;
  Change change;
  int expected;  // -1: as many as the shipped module's pan bytes below 255
};

void PrintTo(const PanCase& c, std::ostream* out) { *out << c.name; }

class ChannelCount : public MusicTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(ChannelCount, IsThePanBytesThatAreNot255) {
  const PanCase& c = GetParam();
  use_issue("q2intro.gdm", c.change);
  int expected = c.expected;
  if (expected < 0) {
    const Bytes module = shipped_entry("q2intro.gdm");
    expected = static_cast<int>(std::count_if(module.begin() + 81, module.begin() + 113,
                                              [](std::uint8_t p) { return p != 255; }));
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, 32);
  }
  sound_card = 5;
  start_sound();
  EXPECT_EQ(channel_count, expected);
  // The module's own bytes are the header the engine fills.
  Bytes module = shipped_entry("q2intro.gdm");
  if (c.change) c.change(module);
  EXPECT_TRUE(std::equal(module_header.begin(), module_header.end(), module.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Pans, ChannelCount,
    ::testing::Values(
        PanCase{"shipped", {}, -1},
        PanCase{"all_unused", [](Bytes& m) { std::fill(m.begin() + 81, m.begin() + 113, 255); }, 0},
        PanCase{"all_used", [](Bytes& m) { std::fill(m.begin() + 81, m.begin() + 113, 8); }, 32},
        PanCase{"only_the_last",
                [](Bytes& m) {
                  std::fill(m.begin() + 81, m.begin() + 113, 255);
                  m[112] = 16;
                },
                1}),
    [](const ::testing::TestParamInfo<PanCase>& p) { return std::string(p.param.name); });

// --- Damaged files
// --------------------------------------------------------------------------------

// After a failed load every later call of the flow is harmless: no output, silence, a volume
// that answers, and rows that still move so that a wait on them ends.
void expect_silent_but_moving(const std::function<bool(int)>& render) {
  snd_start_music();
  EXPECT_FALSE(render(4096));
  EXPECT_EQ(snd_music_volume(255), 64);
  EXPECT_EQ(snd_music_volume(10), 10);
  std::int16_t row = snd_music_row();
  for (int polls = 0; polls < 60 && row == 0; ++polls) row = snd_music_row();
  EXPECT_NE(row, 0) << "a wait on the rows would never end";
  snd_music_order(1);
  EXPECT_FALSE(render(4096));
  snd_stop_music();
  snd_stop_output();
  snd_unload_module();
  snd_free_driver();
  EXPECT_FALSE(render(4096));
}

struct DamageCase {
  const char* name;
  Change change;
  bool may_load = false;  // what is left is still a module to the player
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// Damage to the image of device 5 (at 44722) or to the whole file.
const std::vector<DamageCase> driver_damage{
    {"empty", [](Bytes& d) { d.clear(); }},
    {"truncated_in_the_header", [](Bytes& d) { d.resize(44722 + 30); }},
    {"truncated_in_the_image", [](Bytes& d) { d.resize(44722 + 100); }},
    {"wrong_signature", [](Bytes& d) { d[44722] = 'X'; }},
    {"length_past_the_end", [](Bytes& d) { put32(d, 44722 + 4, 0x7FFFFFF0u); }},
    {"length_shorter_than_the_header", [](Bytes& d) { put32(d, 44722 + 4, 51); }},
    {"device_0", [](Bytes& d) { d[44722 + 8] = 0; }},
    {"three_channels", [](Bytes& d) { d[44722 + 9] = 3; }},
    {"12_bits", [](Bytes& d) { d[44722 + 10] = 12; }},
    {"rate_0", [](Bytes& d) { put32(d, 44722 + 12, 0); }},
    {"rate_huge", [](Bytes& d) { put32(d, 44722 + 12, 0xFFFFFFFFu); }},
};

class DamagedDriver : public MusicTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedDriver, LoadsNothingAndLaterCallsAreHarmless) {
  use_issue("SOUND.DRV", GetParam().change);
  extract_entry("SOUND.DRV");
  std::int16_t port = -1, irq = 255, dma = 255;
  EXPECT_EQ(snd_load_driver("SOUND.DRV", 44722, 45, 4096, port, irq, dma), 0);
  EXPECT_EQ(port, -1);
  EXPECT_EQ(irq, 255);
  EXPECT_EQ(dma, 255);
  // The rest of start_sound on top of it.
  load_module("q2intro.gdm");
  EXPECT_EQ(ems_flag, 0);
  EXPECT_EQ(host_.starts, 0);
  expect_silent_but_moving([this](int n) { return render(n); });
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedDriver, ::testing::ValuesIn(driver_damage),
                         [](const ::testing::TestParamInfo<DamageCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(MusicTest, DriverImageOffsetsOutsideTheFileLoadNothing) {
  extract_entry("SOUND.DRV");
  for (const std::int32_t offset : {-1, 66378 - 51, 66378, 1 << 30}) {
    std::int16_t port = -1, irq = 255, dma = 255;
    EXPECT_EQ(snd_load_driver("SOUND.DRV", offset, 45, 4096, port, irq, dma), 0) << offset;
    EXPECT_EQ(port, -1) << offset;
  }
  std::int16_t port = -1, irq = 255, dma = 255;
  EXPECT_EQ(snd_load_driver("NOSUCH.DRV", 0, 45, 4096, port, irq, dma), 0);
}

// Damage to the song that replaces the intro music, as the end of the intro loads it: the intro
// module is released and nothing plays.
const std::vector<DamageCase> module_damage{
    {"empty", [](Bytes& m) { m.clear(); }},
    {"header_only_in_part", [](Bytes& m) { m.resize(100); }},
    {"header_only", [](Bytes& m) { m.resize(157); }},
    {"wrong_signature", [](Bytes& m) { m[0] = 'X'; }},
    {"wrong_second_signature", [](Bytes& m) { m[71] = 'X'; }},
    {"orders_past_the_end", [](Bytes& m) { put32(m, 118, 0xFFFFFF00u); }},
    {"patterns_past_the_end",
     [](Bytes& m) { put32(m, 123, static_cast<std::uint32_t>(m.size())); }},
    {"sample_headers_past_the_end", [](Bytes& m) { put32(m, 128, 0x7FFFFFFFu); }},
    // The player takes missing sample data for silent samples.
    {"sample_data_past_the_end",
     [](Bytes& m) { put32(m, 132, static_cast<std::uint32_t>(m.size() + 1)); }, true},
    {"255_samples_255_patterns",
     [](Bytes& m) {
       m[136] = 255;
       m[127] = 255;
     }},
    // The player would play it; the engine plays GDM modules only.
    {"another_format", [](Bytes& m) { m = protracker_module(); }},
};

class DamagedModule : public MusicTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedModule, LoadsNothingAndLaterCallsAreHarmless) {
  use_issue("8bitftw.gdm", GetParam().change);
  sound_card = 5;
  start_sound();
  ASSERT_EQ(ems_flag, 1);
  snd_start_music();
  EXPECT_TRUE(render(44100));
  snd_stop_music();
  snd_stop_output();
  snd_unload_module();
  load_module("8bitftw.gdm");
  if (GetParam().may_load && ems_flag == 1) {
    snd_start_music();
    EXPECT_FALSE(render(44100));
    EXPECT_EQ(snd_music_volume(255), 64);
    return;
  }
  EXPECT_EQ(ems_flag, 0) << "the damaged module was loaded";
  expect_silent_but_moving([this](int n) { return render(n); });
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedModule, ::testing::ValuesIn(module_damage),
                         [](const ::testing::TestParamInfo<DamageCase>& p) {
                           return std::string(p.param.name);
                         });

// A module the player takes, but whose frames hold no sample when it is the first the player
// plays: no note anywhere, and a first order that names a pattern that does not exist. The
// mixing waited for ever for a sample.
TEST_F(MusicTest, AModuleThatPlaysFramesWithoutSamplesEndsInSilenceWithRowsThatMove) {
  use_issue("q2intro.gdm", [](Bytes& m) {
    auto u32 = [&](std::size_t at) {
      return static_cast<std::size_t>(m[at] | m[at + 1] << 8 | m[at + 2] << 16 | m[at + 3] << 24);
    };
    const std::size_t orders = u32(118), patterns = u32(123);
    m[122] = 1;  // two orders: a missing pattern, then pattern 0
    m[orders] = 200;
    m[orders + 1] = 0;
    m[127] = 0;  // one pattern, empty: its length (66), then 64 rows that end at once
    m[patterns] = 66;
    m[patterns + 1] = 0;
    std::fill_n(m.begin() + static_cast<long>(patterns) + 2, 64, std::uint8_t{0});
  });
  sound_card = 5;
  start_sound();
  ASSERT_EQ(ems_flag, 1) << "the player no longer takes the module";
  expect_silent_but_moving([this](int n) { return render(n); });
}

TEST_F(MusicTest, CallsWithNothingLoadedAreHarmless) {
  EXPECT_EQ(snd_start_output(8, 0), 0);
  EXPECT_EQ(host_.starts, 0);
  EXPECT_EQ(snd_music_order(1), -1);
  snd_stop_music();
  snd_stop_output();
  snd_unload_module();
  snd_free_driver();
  EXPECT_FALSE(render(1024));
  EXPECT_EQ(snd_music_volume(255), 64);
  EXPECT_EQ(snd_music_volume(65), 64) << "65 is no volume";
  EXPECT_EQ(snd_music_volume(-1), 64);
  EXPECT_EQ(snd_music_row(), 0);
}

}  // namespace
