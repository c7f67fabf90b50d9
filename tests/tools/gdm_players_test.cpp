// The three shipped modules, as staged for the archive, in two players no one here wrote:
// libxmp (the one the reader plays with) and libopenmpt. Both must load each module, see the
// same channels, orders and patterns, walk the same orders and rows, and make sound; the intro
// module must keep the intro's timing.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Position = std::pair<int, int>;  // order, row

constexpr int rate = 44100;

struct Shipped {
  const char* entry;
  bool song;  // one of the music player's songs (the other is the intro's)
};
const Shipped shipped[] = {{"Q2INTRO.GDM", false}, {"8BITFTW.GDM", true}, {"SBOMB.GDM", true}};

Bytes read_module(const char* entry) {
  std::ifstream in(std::string(QUINTRAL_ISSUE_STAGE) + "/" + entry, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Xmp {
  explicit Xmp(const Bytes& b) : ctx(xmp_create_context()) {
    loaded = xmp_load_module_from_memory(ctx, b.data(), static_cast<long>(b.size())) == 0;
    if (loaded) xmp_get_module_info(ctx, &info);
  }
  ~Xmp() {
    if (started) xmp_end_player(ctx);
    if (loaded) xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
  void start() {
    ASSERT_EQ(xmp_start_player(ctx, rate, 0), 0);
    started = true;
  }
  xmp_frame_info frame() {
    xmp_frame_info fi{};
    xmp_get_frame_info(ctx, &fi);
    return fi;
  }
  xmp_context ctx;
  xmp_module_info info{};
  bool loaded = false, started = false;
};

struct OpenMpt {
  explicit OpenMpt(const Bytes& b)
      : mod(openmpt_module_create_from_memory2(b.data(), b.size(), nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr)) {}
  ~OpenMpt() {
    if (mod != nullptr) openmpt_module_destroy(mod);
  }
  std::string metadata(const char* key) const {
    const char* v = openmpt_module_get_metadata(mod, key);
    std::string s = v != nullptr ? v : "";
    openmpt_free_string(v);
    return s;
  }
  openmpt_module* mod;
};

double rms(const std::vector<std::int16_t>& s) {
  double sum = 0;
  for (const std::int16_t v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// The highest channel any cell of any pattern writes to, plus one: the channels the song uses.
int channels_used(openmpt_module* mod) {
  int used = 0;
  for (int p = 0; p < openmpt_module_get_num_patterns(mod); ++p)
    for (int r = 0; r < openmpt_module_get_pattern_num_rows(mod, p); ++r)
      for (int c = 0; c < openmpt_module_get_num_channels(mod); ++c)
        for (const int command :
             {OPENMPT_MODULE_COMMAND_NOTE, OPENMPT_MODULE_COMMAND_INSTRUMENT,
              OPENMPT_MODULE_COMMAND_VOLUMEEFFECT, OPENMPT_MODULE_COMMAND_EFFECT})
          if (openmpt_module_get_pattern_row_channel_command(mod, p, r, c, command) != 0)
            used = std::max(used, c + 1);
  return used;
}

class ShippedModule : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedModule, BothPlayersLoadItAlike) {
  const Bytes b = read_module(GetParam().entry);
  ASSERT_GE(b.size(), 157u) << GetParam().entry << " is not staged";
  Xmp x(b);
  ASSERT_TRUE(x.loaded);
  OpenMpt m(b);
  ASSERT_NE(m.mod, nullptr);
  EXPECT_EQ(m.metadata("type"), "gdm");

  // The reader counts the pan bytes at offset 81 that are not 255.
  int declared = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const std::uint8_t pan = b[81 + i];
    if (pan != 255) {
      ++declared;
      EXPECT_EQ(static_cast<int>(i), declared - 1) << "channel " << i << " follows an unused one";
      EXPECT_LE(pan, 15);
    }
  }
  EXPECT_EQ(x.info.mod->chn, declared);
  EXPECT_EQ(openmpt_module_get_num_channels(m.mod), declared);
  EXPECT_EQ(channels_used(m.mod), declared);

  EXPECT_EQ(x.info.mod->len, openmpt_module_get_num_orders(m.mod));
  EXPECT_EQ(x.info.mod->pat, openmpt_module_get_num_patterns(m.mod));
  for (int o = 0; o < x.info.mod->len; ++o)
    EXPECT_EQ(x.info.mod->xxo[o], openmpt_module_get_order_pattern(m.mod, o));
  EXPECT_EQ(x.info.mod->ins, openmpt_module_get_num_samples(m.mod));
  for (int p = 0; p < openmpt_module_get_num_patterns(m.mod); ++p)
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(m.mod, p), 64);
}

TEST_P(ShippedModule, BothPlayersMakeSound) {
  const Bytes b = read_module(GetParam().entry);
  Xmp x(b);
  ASSERT_TRUE(x.loaded);
  x.start();
  std::vector<std::int16_t> xs(static_cast<std::size_t>(3 * rate * 2));
  ASSERT_EQ(xmp_play_buffer(x.ctx, xs.data(), static_cast<int>(xs.size() * 2), 0), 0);
  OpenMpt m(b);
  ASSERT_NE(m.mod, nullptr);
  std::vector<std::int16_t> ms(static_cast<std::size_t>(3 * rate * 2));
  ASSERT_EQ(openmpt_module_read_interleaved_stereo(m.mod, rate, 3 * rate, ms.data()),
            static_cast<std::size_t>(3 * rate));
  // Of 32767: well above silence, in each of the first three seconds as a whole.
  EXPECT_GT(rms(xs), 500) << "libxmp";
  EXPECT_GT(rms(ms), 500) << "libopenmpt";
}

// Every (order, row) the song passes through, from its start until it goes round.
std::vector<Position> xmp_walk(Xmp& x) {
  std::vector<Position> walk;
  x.start();
  for (int frame = 0; frame < 200000 && xmp_play_frame(x.ctx) == 0; ++frame) {
    const xmp_frame_info fi = x.frame();
    if (fi.loop_count > 0) break;
    if (walk.empty() || walk.back() != Position{fi.pos, fi.row}) walk.emplace_back(fi.pos, fi.row);
  }
  return walk;
}

std::vector<Position> openmpt_walk(OpenMpt& m) {
  std::vector<Position> walk;
  std::vector<std::int16_t> buffer(2 * 64);
  // 64 frames at a time: much less than a tick, so no row is missed.
  while (openmpt_module_read_interleaved_stereo(m.mod, rate, 64, buffer.data()) > 0) {
    const Position p{openmpt_module_get_current_order(m.mod),
                     openmpt_module_get_current_row(m.mod)};
    if (walk.empty() || walk.back() != p) walk.push_back(p);
  }
  return walk;
}

TEST_P(ShippedModule, BothPlayersWalkTheSameOrdersAndRows) {
  const Bytes b = read_module(GetParam().entry);
  Xmp x(b);
  OpenMpt m(b);
  ASSERT_TRUE(x.loaded);
  ASSERT_NE(m.mod, nullptr);
  const std::vector<Position> a = xmp_walk(x), c = openmpt_walk(m);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.front(), (Position{0, 0}));
  // libopenmpt reports the row being rendered at the end of each read, so it may see the first
  // row of the next round before it stops: compare what both saw of one round.
  ASSERT_GE(c.size(), a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    ASSERT_EQ(a[i], c[i]) << "step " << i << ": libxmp " << a[i].first << "/" << a[i].second;
  // The players round a tick to whole samples differently: within 0.2 % over a whole song.
  const double seconds = openmpt_module_get_duration_seconds(m.mod);
  EXPECT_NEAR(x.frame().total_time / 1000.0, seconds, 0.002 * seconds);
}

TEST(Songs, PlayOneToThreeMinutesBeforeTheyGoRound) {
  for (const Shipped& s : shipped) {
    if (!s.song) continue;
    OpenMpt m(read_module(s.entry));
    ASSERT_NE(m.mod, nullptr) << s.entry;
    const double seconds = openmpt_module_get_duration_seconds(m.mod);
    EXPECT_GE(seconds, 60.0) << s.entry;
    EXPECT_LE(seconds, 180.0) << s.entry;
  }
}

INSTANTIATE_TEST_SUITE_P(Issue, ShippedModule, ::testing::ValuesIn(shipped),
                         [](const ::testing::TestParamInfo<Shipped>& p) {
                           std::string name = p.param.entry;
                           return name.substr(0, name.find('.'));
                         });

// The intro waits for rows 4, 16, 32 and 48 of order 0, then shows one tile per row from
// order 1 on (192 tiles) and waits for row 16 once more.
TEST(IntroModule, KeepsTheIntroTiming) {
  const Bytes b = read_module("Q2INTRO.GDM");
  Xmp x(b);
  ASSERT_TRUE(x.loaded);
  x.start();
  ASSERT_EQ(xmp_play_frame(x.ctx), 0);
  const xmp_frame_info first = x.frame();
  const double row_seconds = first.speed * 2.5 / first.bpm;
  EXPECT_GE(row_seconds, 0.080);
  EXPECT_LE(row_seconds, 0.130);
  RecordProperty("rows_per_second", std::to_string(1.0 / row_seconds));

  // Rows as libxmp plays them: row R of order 0 begins R row-lengths in.
  double t = 0;
  std::vector<double> begins(64, -1);
  for (int frame = 0; frame < 100000; ++frame) {
    const xmp_frame_info fi = x.frame();
    if (fi.pos != 0) break;
    if (begins[static_cast<std::size_t>(fi.row)] < 0) begins[static_cast<std::size_t>(fi.row)] = t;
    t += fi.frame_time / 1e6;
    ASSERT_EQ(xmp_play_frame(x.ctx), 0);
  }
  for (const int row : {4, 16, 32, 48})
    EXPECT_NEAR(begins[static_cast<std::size_t>(row)], row * row_seconds, 0.002) << row;

  // Each of those rows brings a new note.
  OpenMpt m(b);
  ASSERT_NE(m.mod, nullptr);
  const int text = openmpt_module_get_order_pattern(m.mod, 0);
  for (const int row : {4, 16, 32, 48}) {
    bool note = false;
    for (int c = 0; c < openmpt_module_get_num_channels(m.mod); ++c)
      note = note || openmpt_module_get_pattern_row_channel_command(
                         m.mod, text, row, c, OPENMPT_MODULE_COMMAND_NOTE) != 0;
    EXPECT_TRUE(note) << "no note on row " << row;
  }

  // From order 1: 192 rows (one per tile) and 16 more pass without going back to the text part.
  ASSERT_EQ(xmp_set_position(x.ctx, 1), 1);
  Position now{-1, -1};
  for (int frame = 0; frame < 100 && now != Position{1, 0}; ++frame) {
    ASSERT_EQ(xmp_play_frame(x.ctx), 0);
    now = {x.frame().pos, x.frame().row};
  }
  ASSERT_EQ(now, (Position{1, 0}));
  for (int rows = 0; rows < 192 + 16;) {
    ASSERT_EQ(xmp_play_frame(x.ctx), 0);
    const Position p{x.frame().pos, x.frame().row};
    if (p == now) continue;
    now = p;
    ++rows;
    ASSERT_GE(now.first, 1) << "back in the text part after " << rows << " rows";
  }
  EXPECT_EQ(now, (Position{4, 16}));
}

}  // namespace
