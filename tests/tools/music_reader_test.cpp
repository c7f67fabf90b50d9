// The shipped modules as the reader itself meets them: loaded out of an archive through its
// sound set-up, the channel count it computes from the pan bytes equals the channels each song
// uses, and the intro module paces the intro's waits when played by the reader's sound engine.
#include <gtest/gtest.h>
#include <xmp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/state.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/snd.h"
#include "platform/sound/sound_drv_format.h"
#include "sound/sound.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Virtual time in which the sound engine's output is mixed as the clock moves, as the
// headless host does, so that music rows advance while the program waits or polls.
class MixingHost : public testing_support::VirtualHost {
 public:
  void start_audio(const machine::AudioFormat& f) override {
    format = f;
    on = true;
    start = clock;
    mixed = 0;
  }
  void stop_audio() override { on = false; }
  void wait_until(double t) override {
    if (on && t > clock) {
      const auto due = static_cast<long long>((t - start) * format.rate);
      std::vector<std::int16_t> buffer;
      while (mixed < due) {
        const int frames = static_cast<int>(std::min<long long>(1024, due - mixed));
        buffer.resize(static_cast<std::size_t>(frames * format.channels));
        machine::render_audio(buffer.data(), frames);
        mixed += frames;
      }
    }
    VirtualHost::wait_until(t);
  }
  machine::AudioFormat format;
  bool on = false;
  double start = 0;
  long long mixed = 0;
};

// An archive of the reader's layout holding the named files.
Bytes make_archive(const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes b(8 + 20 * entries.size(), 0);
  std::copy_n("QNTRL2", 6, b.begin());
  b[6] = static_cast<std::uint8_t>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = 8 + 20 * i;
    std::string name = entries[i].first;
    name.resize(12, ' ');
    std::copy(name.begin(), name.end(), b.begin() + static_cast<long>(at));
    const auto position = static_cast<std::uint32_t>(b.size() + 1);  // 1-based
    const auto size = static_cast<std::uint32_t>(entries[i].second.size());
    for (int k = 0; k < 4; ++k) {
      b[at + 12 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(position >> (8 * k));
      b[at + 16 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
    }
    b.insert(b.end(), entries[i].second.begin(), entries[i].second.end());
  }
  return b;
}

// The channels libxmp finds a module to use (the highest channel with an event, plus one).
int xmp_channels(const Bytes& module) {
  xmp_context ctx = xmp_create_context();
  int channels = -1;
  if (xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())) == 0) {
    xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    channels = mi.mod->chn;
    xmp_release_module(ctx);
  }
  xmp_free_context(ctx);
  return channels;
}

class ReaderMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = testing_support::make_scratch_directory("reader-music");
    old = fs::current_path();
    fs::current_path(dir);
    machine::set_host(&host);
    machine::reset(machine::Profile{});
    SoundDriverImage image;
    image.device = 1;
    image.length = static_cast<std::int32_t>(sound_driver_header_size);
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"SOUND.DRV", encode_sound_driver_header(image)}};
    for (const char* name : {"Q2INTRO.GDM", "8BITFTW.GDM", "SBOMB.GDM"}) {
      modules.push_back(read_file(std::string(QUINTRAL_ISSUE_STAGE) + "/" + name));
      ASSERT_GE(modules.back().size(), 157u) << name << " is not staged";
      entries.emplace_back(name, modules.back());
    }
    const Bytes archive = make_archive(entries);
    std::ofstream("quintra2.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    allocate_tables();
    no_sound = 0;
    sound_card = 1;
    sound_port = -1;
    sound_irq = 255;
    sound_dma = 255;
  }
  void TearDown() override {
    snd_stop_music();
    snd_stop_output();
    snd_unload_module();
    snd_free_driver();
    machine::reset(machine::Profile{});
    machine::set_host(nullptr);
    fs::current_path(old);
  }

  // Polls the row as the intro does until it is at least row; the virtual time it took.
  double wait_for_row(int row) {
    const double from = machine::now();
    for (int polls = 0; snd_music_row() < row; ++polls)
      if (polls > 100000) ADD_FAILURE() << "row " << row << " never came";
    return machine::now() - from;
  }

  MixingHost host;
  fs::path old;
  std::vector<Bytes> modules;
};

TEST_F(ReaderMusic, ChannelCountIsTheChannelsEachSongUses) {
  start_sound();  // the driver, then the intro module
  EXPECT_EQ(channel_count, xmp_channels(modules[0]));
  EXPECT_EQ(channel_count, 7);
  for (const std::size_t song : {1u, 2u}) {
    snd_stop_music();
    snd_stop_output();
    snd_unload_module();
    load_module(song_files[song]);
    EXPECT_EQ(channel_count, xmp_channels(modules[song])) << song_files[song];
  }
  // No working file is left behind.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"quintra2.dat"}));
}

TEST_F(ReaderMusic, IntroModulePacesTheIntroWaits) {
  start_sound();
  snd_start_music();
  // The text part: row 4 exactly, then rows 16, 32 and 48, each about 117 ms a row.
  const double row = 6 * 2.5 / 128;
  double t = 0;
  for (const int wanted : {4, 16, 32, 48}) {
    t += wait_for_row(wanted);
    EXPECT_NEAR(t, wanted * row, 0.03) << wanted;
  }
  // The logo part: each tile is drawn (the growing square's pauses), then the row is read and
  // waited out; 192 tiles, then row 16 once more.
  snd_music_order(1);
  const double logo_start = machine::now();
  for (int tile = 0; tile < 192; ++tile) {
    for (int j = 1; j <= 19; ++j) cpu_count_to(6000);
    cpu_count_to(10000);
    const std::int16_t seen = snd_music_row();
    while (snd_music_row() == seen) {
    }
  }
  const double tiles = machine::now() - logo_start;
  EXPECT_NEAR(tiles, 192 * row, 0.2);
  EXPECT_LT(snd_music_row(), 16);  // a new pattern has begun: the final wait has rows to go
  wait_for_row(16);
  EXPECT_NEAR(machine::now() - logo_start, 208 * row, 0.2);
}

}  // namespace
