// The GDM writer against the reference writer kept with the format notes (the same module must
// give the same bytes), its pattern packing, the modules it refuses, and the synthesiser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gdm_writer.h"
#include "support/run_program.h"
#include "synth.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the first two characters as the pitch and the third as the octave digit: A#5 is octave 5
// and semitone 10, counting C as 0. A name not in the table fails the test and gives 0, the value
// used by cells without a note.
std::uint8_t n(const char* name) {
  // "C-4", "A#5": the stored note byte.
  static const char* const names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                      "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int s = 0; s < 12; ++s)
    if (names[s][0] == name[0] && names[s][1] == name[1]) return gdm::note_byte(name[2] - '0', s);
  ADD_FAILURE() << name;
  return 0;
}

// The volume defaults to -1, outside the valid 0..64, so a cell without a volume can be told from
// one that sets volume 0.
gdm::Cell cell(std::uint8_t note, std::uint8_t sample, std::uint8_t effect = 0,
               std::uint8_t param = 0, int volume = -1) {
  gdm::Cell c;
  c.note = note;
  c.sample = sample;
  c.effect = effect;
  c.param = param;
  c.volume = volume;
  return c;
}

// The reference writer's "demo" module, cell for cell.
gdm::Module demo_module() {
  using namespace gdm::fx;
  gdm::Module m;
  m.title = "gdmcheck demo";
  m.musician = "procedural";
  // The number of pans is the number of channels, here 0 to 3, and the last of them must hold an
  // event or the module is refused.
  m.pans = {3, 12, 6, 9};
  m.orders = {0, 1};
  m.message = "written by gdm_writer_check.py\r\n";

  gdm::Sample square;
  square.name = "square wave";
  square.file_name = "SQUARE.SMP";
  // A cycle takes 32 samples, so 256 hold 8 whole ones and the loop closes without a jump. The
  // loop end is exclusive: 256 is the highest value allowed here.
  for (int i = 0; i < 256; ++i)
    square.pcm.push_back(static_cast<std::int8_t>(i % 32 < 16 ? 96 : -96));
  square.looped = true;
  square.loop_start = 0;
  square.loop_end = 256;
  gdm::Sample noise;
  noise.name = "lfsr noise";
  noise.file_name = "NOISE.SMP";
  noise.volume = 48;
  // A 16-bit shift register whose low bit picks the sign of each sample. In 0xACE1 the tapped bits
  // 0, 2, 3 and 5 are 1, 0, 0 and 1, which xor to 0, so the register becomes 0x5670; its low bit
  // is 0 and the first sample is -110.
  std::uint16_t lfsr = 0xACE1;
  for (int i = 0; i < 4096; ++i) {
    const unsigned bit = (lfsr ^ (lfsr >> 2) ^ (lfsr >> 3) ^ (lfsr >> 5)) & 1u;
    lfsr = static_cast<std::uint16_t>((lfsr >> 1) | (bit << 15));
    // The envelope falls from 1 to about exp(-4) = 0.018, so the last samples are about 2 in size.
    // The rounding matters, since the bytes must equal the reference.
    const double env = std::exp(-4.0 * i / 4096);
    noise.pcm.push_back(
        static_cast<std::int8_t>(std::nearbyint(((lfsr & 1u) != 0 ? 110 : -110) * env)));
  }
  // Cells number samples from 1, with 0 for none: 1 is the square, 2 the noise.
  m.samples = {square, noise};

  gdm::Pattern p0{}, p1{};
  p0[0][0] = cell(n("C-4"), 1, set_speed, 6);
  p0[0][1] = cell(n("C-2"), 1, set_bpm, 125);
  p0[0][2] = cell(n("C-4"), 2, none, 0, 0x30);
  p0[0][3] = cell(n("E-4"), 1, arpeggio, 0x37);
  p0[2][2] = cell(n("C-4"), 2, none, 0, 0x20);
  p0[4][0] = cell(n("E-4"), 1);
  p0[4][2] = cell(n("C-4"), 2, none, 0, 0x40);
  p0[6][0] = cell(0, 0, volume_slide, 0x04);
  p0[6][2] = cell(n("C-4"), 2);
  p0[8][0] = cell(n("G-4"), 1);
  p0[8][1] = cell(n("G-2"), 1);
  p0[8][2] = cell(n("C-4"), 2);
  p0[10][3] = cell(n("C-5"), 1, extended, 0xC3);
  p0[10][2] = cell(n("C-4"), 2);
  p0[12][0] = cell(n("C-5"), 1, none, 0, 0x28);
  p0[12][2] = cell(n("C-4"), 2);
  p0[14][2] = cell(n("C-4"), 2);
  p0[15][0] = cell(0, 0, pattern_break, 0x04);
  // The break on row 15 of p0 enters this pattern at row 4, so play passes over this note. It is
  // still packed and so takes part in the byte comparison.
  p1[0][0] = cell(n("B-6"), 1);
  for (int r = 4; r < 24; r += 2) p1[static_cast<std::size_t>(r)][2] = cell(n("C-4"), 2);
  p1[4][0] = cell(n("A-4"), 1);
  p1[4][1] = cell(n("A-2"), 1);
  p1[4][3] = cell(n("C-5"), 1, volume_slide, 0x02, 0x30);
  p1[8][0] = cell(n("F-4"), 1);
  p1[8][1] = cell(n("F-2"), 1);
  p1[12][0] = cell(n("D-4"), 1);
  p1[12][1] = cell(n("D-2"), 1);
  p1[16][0] = cell(n("G-4"), 1);
  p1[16][1] = cell(n("G-2"), 1);
  // Returns to order 0, so rows 24 to 63 are not played. The refusal cases below change this cell
  // and the break in p0 by position, so moving either would upset them.
  p1[23][3] = cell(0, 0, position_jump, 0x00);
  m.patterns = {p0, p1};
  return m;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GdmWriter, SameBytesAsTheReferenceWriter) {
  const std::string dir = testing_support::make_scratch_directory("gdm-reference");
  const std::string out = dir + "/demo.gdm";
  const std::string command = std::string(QUINTRAL_PYTHON) + " " + QUINTRAL_SOURCE_DIR +
                              "/tests/tools/gdm_reference_writer.py " + out + " demo > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Bytes reference = read_file(out);
  // A fixed size is checked first, so a change in the length of the reference output shows up here
  // and is not blamed on the writer.
  ASSERT_EQ(reference.size(), 4936u);  // as recorded when the format was checked
  const Bytes ours = gdm::write_gdm(demo_module());
  ASSERT_EQ(ours.size(), reference.size());
  // The sizes were asserted equal, so the index stays inside both. Stopping at the first
  // difference gives its offset, which points to the field.
  for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], reference[i]) << "byte " << i;
}

TEST(GdmWriter, HeaderCountsAndChannelPans) {
  const Bytes b = gdm::write_gdm(demo_module());
  ASSERT_GE(b.size(), gdm::header_size);
  EXPECT_EQ(b[122], 1);                // orders - 1
  EXPECT_EQ(b[127], 1);                // patterns - 1
  EXPECT_EQ(b[136], 1);                // samples - 1
  EXPECT_EQ(b[113], 64);               // global volume
  EXPECT_EQ(b[116] | b[117] << 8, 3);  // played by S3M rules
  int declared = 0;
  // 255 marks an unused channel, so counting the other pans gives the number of declared channels.
  for (std::size_t i = 0; i < 32; ++i) declared += b[gdm::pan_offset + i] != 255 ? 1 : 0;
  EXPECT_EQ(declared, 4);
  EXPECT_EQ(b[gdm::pan_offset + 1], 12);
  EXPECT_EQ(b[gdm::pan_offset + 4], 255);
}

// Reads a packed pattern back: its rows as lists of (channel byte, following bytes).
int count_rows(const Bytes& packed, std::size_t& consumed) {
  // The first two bytes are the packed length, which includes themselves; the rows begin after
  // them.
  std::size_t i = 2;
  int rows = 0;
  while (i < packed.size()) {
    const std::uint8_t flag = packed[i++];
    if (flag == 0) {
      ++rows;
      continue;
    }
    // Bit 0x20 announces a note byte and a sample byte.
    if (flag & 0x20) i += 2;
    // Bit 0x40 announces pairs of effect and parameter, and bit 0x20 of an effect byte says that
    // another pair follows. For 0x24, 0x34, 0x4C, 40 the loop runs twice: 0x24 has that bit, 0x4C
    // has not.
    if (flag & 0x40) {
      std::uint8_t fx = 0;
      do {
        fx = packed[i];
        i += 2;
      } while (fx & 0x20);
    }
  }
  consumed = i;
  return rows;
}

TEST(GdmWriter, PatternsHoldExactlySixtyFourRowsAndTheirLength) {
  const gdm::Pattern empty{};
  const Bytes e = gdm::pack_pattern(empty);
  // Two length bytes and one zero byte to end each of the 64 rows.
  EXPECT_EQ(e.size(), 66u);
  EXPECT_EQ(e[0] | e[1] << 8, 66);
  for (std::size_t i = 2; i < e.size(); ++i) EXPECT_EQ(e[i], 0);

  gdm::Pattern busy{};
  // If each cell takes 7 bytes, as channel 0 does below, a row takes 32 * 7 + 1 = 225 and the
  // pattern 64 * 225 + 2 = 14402, so both bytes of the length are needed.
  for (std::size_t r = 0; r < 64; ++r)
    for (std::size_t ch = 0; ch < 32; ++ch)
      busy[r][ch] = cell(n("C-4"), 1, gdm::fx::vibrato, 0x34, 40);
  const Bytes b = gdm::pack_pattern(busy);
  std::size_t consumed = 0;
  EXPECT_EQ(count_rows(b, consumed), 64);
  // Ending exactly at the last byte rules out a final cell that runs past the end.
  EXPECT_EQ(consumed, b.size());
  EXPECT_EQ(static_cast<std::size_t>(b[0] | b[1] << 8), b.size());
  // Channel 0: note, sample, the effect in slot 0 announcing another, the volume in slot 1.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 2, b.begin() + 9),
            (std::vector<std::uint8_t>{0x60, n("C-4"), 1, 0x04 | 0x20, 0x34, 0x0C | 0x40, 40}));
}

TEST(GdmWriter, RefusesWhatThePlayersWouldReadDifferently) {
  struct Case {
    const char* what;
    void (*spoil)(gdm::Module&);
    const char* message;
  };
  // Each case changes the demo module in one place, often to the first value past a limit: with
  // two patterns, order 1 cannot name pattern 2, and with two samples, sample 3 does not exist.
  const Case cases[] = {
      {"pan above 15", [](gdm::Module& m) { m.pans[1] = 16; }, "channel 1: pan outside 0..15"},
      {"no channels", [](gdm::Module& m) { m.pans.clear(); }, "1 to 32 channels"},
      {"last channel silent", [](gdm::Module& m) { m.pans.push_back(8); },
       "channel 4 is declared but never used"},
      {"event on an undeclared channel",
       [](gdm::Module& m) { m.patterns[0][5][6] = cell(n("C-4"), 1); },
       "pattern 0 row 5 channel 6: the channel is not declared"},
      {"break to row 10", [](gdm::Module& m) { m.patterns[0][15][0].param = 10; },
       "pattern break to a row above 9"},
      {"pitch slide E0",
       [](gdm::Module& m) { m.patterns[1][30][0] = cell(0, 0, gdm::fx::porta_up, 0xE0); },
       "pitch slide parameter outside 01..DF"},
      {"order FE", [](gdm::Module& m) { m.orders[1] = 0xFE; },
       "order 1: pattern numbers FE and FF"},
      {"order past the patterns", [](gdm::Module& m) { m.orders[1] = 2; }, "order 1: no pattern 2"},
      {"jump past the orders", [](gdm::Module& m) { m.patterns[1][23][3].param = 2; },
       "position jump past the order list"},
      {"two set-volumes",
       [](gdm::Module& m) { m.patterns[0][0][2] = cell(0, 0, gdm::fx::set_volume, 10, 20); },
       "two set-volume effects"},
      {"volume 65", [](gdm::Module& m) { m.patterns[0][0][2].volume = 65; }, "volume above 64"},
      {"semitone 12", [](gdm::Module& m) { m.patterns[0][0][0].note = 0x4D; }, "is not a note"},
      {"missing sample", [](gdm::Module& m) { m.patterns[0][0][0].sample = 3; },
       "sample 3 does not exist"},
      {"effect slot of an unknown effect",
       [](gdm::Module& m) { m.patterns[0][0][0].effect = 0x11; }, "not one both players know"},
      {"loop past the end", [](gdm::Module& m) { m.samples[0].loop_end = 257; },
       "sample 1: loop outside the sample"},
      {"no samples", [](gdm::Module& m) { m.samples.clear(); }, "1 to 255 samples"},
      {"BPM 31", [](gdm::Module& m) { m.bpm = 31; }, "BPM below 32"},
      {"speed 0", [](gdm::Module& m) { m.speed = 0; }, "speed 0"},
      {"title of 32", [](gdm::Module& m) { m.title = std::string(32, 'x'); },
       "title is longer than 31"},
      {"no orders", [](gdm::Module& m) { m.orders.clear(); }, "order list needs 1 to 256"},
  };
  // The unchanged demo must pass first; otherwise a case could be refused for a reason it did not
  // cause.
  EXPECT_EQ(gdm::module_problem(demo_module()), "");
  for (const Case& c : cases) {
    gdm::Module m = demo_module();
    c.spoil(m);
    const std::string problem = gdm::module_problem(m);
    EXPECT_NE(problem.find(c.message), std::string::npos) << c.what << ": " << problem;
    EXPECT_THROW(gdm::write_gdm(m), gdm::WriteError) << c.what;
  }
}

TEST(Synth, PitchedWavesAreTunedAndLoopOnWholeCycles) {
  for (const synth::Wave w : {synth::Wave::square, synth::Wave::pulse, synth::Wave::triangle,
                              synth::Wave::saw, synth::Wave::sine, synth::Wave::bass}) {
    synth::Instrument in;
    in.name = "w";
    in.wave = w;
    in.loop = true;
    in.attack_ms = 7;
    in.decay_ms = 50;
    in.sustain = 0.5;
    in.duty = 0.25;
    const gdm::Sample s = synth::render(in);
    ASSERT_TRUE(s.looped);
    EXPECT_EQ(s.loop_end, s.pcm.size());
    EXPECT_EQ(s.loop_end - s.loop_start, 64u);  // one cycle: C-4 at 16744 / 64 = 261.6 Hz
    // The part before the loop is whole cycles too, so the wave enters the loop in step.
    EXPECT_EQ(s.loop_start % 64, 0u);
    EXPECT_EQ(s.c4_rate, 16744);
    // The loop is at the sustain level: half the peak (0.9 * 127), within rounding.
    int peak = 0;
    for (std::size_t i = s.loop_start; i < s.loop_end; ++i)
      peak = std::max(peak, std::abs(int{s.pcm[i]}));
    // 0.5 * 0.9 * 127 = 57.15. A loop that began before the attack and decay were over could miss
    // this level.
    EXPECT_NEAR(peak, 57, 2) << static_cast<int>(w);
  }
}

TEST(Synth, SoundsThatEndFallToSilenceAndRepeatExactly) {
  for (const synth::Wave w : {synth::Wave::kick, synth::Wave::snare, synth::Wave::hat,
                              synth::Wave::noise, synth::Wave::saw}) {
    synth::Instrument in;
    in.name = "drum";
    in.wave = w;
    in.length_ms = 200;
    const gdm::Sample a = synth::render(in), b = synth::render(in);
    // Two renderings in a row must match, so noise has to start afresh each time and carry no
    // state over.
    EXPECT_EQ(a.pcm, b.pcm);
    EXPECT_FALSE(a.looped);
    // 200 ms at 16.744 samples a millisecond is 3348.8, so 3348 or 3349 samples pass.
    EXPECT_NEAR(static_cast<double>(a.pcm.size()), 200 * 16.744, 1.0);
    // Ending on zero avoids a click when the sound stops.
    EXPECT_EQ(a.pcm.back(), 0);
    int peak = 0;
    for (const std::int8_t v : a.pcm) peak = std::max(peak, std::abs(int{v}));
    EXPECT_GT(peak, 90) << static_cast<int>(w);
  }
  synth::Instrument noise;
  noise.name = "noise";
  noise.wave = synth::Wave::noise;
  synth::Instrument other = noise;
  // The seed is the one difference between the two instruments, so unequal samples show that it
  // reaches the noise.
  other.seed = 2;
  EXPECT_NE(synth::render(noise).pcm, synth::render(other).pcm);
}

}  // namespace
