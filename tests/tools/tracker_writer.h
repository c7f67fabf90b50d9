// Small tracker modules written by the tests, in the three formats an issue's music/ may hold:
// ProTracker MOD (M.K. or NCHN), Scream Tracker 3 S3M and FastTracker 2 XM, laid out as those
// trackers save them (and as libxmp's loaders read them).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tracker {

using Bytes = std::vector<std::uint8_t>;

// Turns a song described in memory into the bytes of a MOD, S3M or XM file. A test fills a Module
// with patterns and samples, often made by looped_wave or noise_burst, and passes it to one of the
// three writers, which append to a byte vector through the small put functions. MOD and S3M take
// their sounds from Module::samples, XM from Module::instruments. The writers check nothing: a
// value too large for its field loses its high bits, and a pattern smaller than the writer expects
// is read out of bounds.
struct Sample {
  std::string name;
  std::vector<std::int16_t> pcm;  // signed; 8-bit samples use -128..127
  bool sixteen_bits = false;
  int loop_start = 0, loop_length = 0;  // no loop when 0
  bool ping_pong = false;               // XM only
  int volume = 64;
  int finetune = 0;       // MOD: -8..7; XM: -128..127
  int relative_note = 0;  // XM
  int c2spd = 8363;       // S3M
};

// One cell: note 0 none, else (octave, semitone) as octave * 12 + semitone + 1 with C-0 = 1;
// key_off for a note off; instrument 1-based, 0 none; volume -1 none (S3M, XM volume column
// 0..64, or XM's volume column byte as it is when xm_volume_byte); effect as the format's own
// letter or number (MOD/XM: 0..35 with 0 arpeggio; S3M: 'A'..'Z'), param.
struct Cell {
  // C-4 is 4 * 12 + 0 + 1 = 49, and the highest note, B-7, is 96.
  int note = 0;
  int instrument = 0;
  int volume = -1;
  int xm_volume_byte = 0;
  // -1 rather than 0 marks no effect, because 0 is arpeggio in MOD and XM.
  int effect = -1;
  int param = 0;
};
// One past the last note, 96. XM stores it as it is, S3M turns it into 254, and in MOD it falls
// outside the period table and so becomes no note.
constexpr int key_off = 97;

// A grid of cells stored row after row, each empty until set. The MOD and S3M writers read 64 rows
// whatever the row count says, so only a pattern meant for XM may have fewer.
struct Pattern {
  int rows = 64;
  int channels = 4;
  std::vector<Cell> cells;  // rows * channels
  Pattern(int channel_count, int row_count = 64)
      : rows(row_count),
        channels(channel_count),
        cells(static_cast<std::size_t>(row_count * channel_count)) {}
  // With 4 channels, row 2 channel 3 is cell 11. There is no bounds check, and a channel too high
  // lands in the next row.
  Cell& at(int row, int channel) {
    return cells[static_cast<std::size_t>(row * channels + channel)];
  }
  const Cell& at(int row, int channel) const {
    return cells[static_cast<std::size_t>(row * channels + channel)];
  }
};

// An XM instrument: its samples and the sample each note plays (note 1..96 -> sample index).
struct Instrument {
  std::string name;
  std::vector<Sample> samples;
  // When it is not empty it needs its full 96 entries, since write_xm reads that many.
  std::vector<int> key_map;  // 96 entries; empty: every note plays sample 0
  bool volume_envelope = false;
};

struct Module {
  std::string title;
  int channels = 4;
  // Stored by the S3M and XM writers; a MOD header has no field for them, so write_mod leaves them
  // out.
  int speed = 6, tempo = 125;
  std::vector<int> orders;
  std::vector<Pattern> patterns;
  std::vector<Sample> samples;          // MOD, S3M
  std::vector<Instrument> instruments;  // XM
  bool linear = true;                   // XM
};

// Keeps the low eight bits, so a negative value is stored in two's complement: -1 becomes 0xFF.
inline void put8(Bytes& b, int v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void put16le(Bytes& b, int v) {
  put8(b, v & 0xFF);
  put8(b, (v >> 8) & 0xFF);
}
// Low half first, then the high half, each low byte first, which makes the whole little-endian.
inline void put32le(Bytes& b, std::uint32_t v) {
  put16le(b, static_cast<int>(v & 0xFFFF));
  put16le(b, static_cast<int>(v >> 16));
}
// High byte first, the order of the 16-bit fields in a MOD header.
inline void put16be(Bytes& b, int v) {
  put8(b, (v >> 8) & 0xFF);
  put8(b, v & 0xFF);
}
// Writes exactly size bytes, cutting long text and padding short text, so the fields after it keep
// their offsets. Text that fills the field gets no terminating zero.
inline void put_text(Bytes& b, const std::string& text, std::size_t size, char pad = '\0') {
  for (std::size_t i = 0; i < size; ++i)
    b.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : pad));
}
// Overwrites two bytes written earlier, for pointers and lengths known only once later data is in
// place; both bytes must already exist.
inline void put_at16le(Bytes& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// --- MOD --------------------------------------------------------------------------------------

// ProTracker's periods for octaves 1..3 (C-1 856 .. B-3 113), finetune 0.
inline int mod_period(int note) {
  static const int periods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                  428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                  214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  // C-1 (13) gives index 0 and B-3 (48) gives 35; anything outside that range gets period 0, which
  // a MOD cell reads as no note.
  const int index = note - 1 - 12;  // octave 1 is C-1 = 13
  return index >= 0 && index < 36 ? periods[index] : 0;
}

// Lays out the title, 31 sample headers, the order table, the format tag, the patterns and then
// the sample data. Nothing in the file points to the patterns or samples, so a reader finds them
// by adding up sizes, and the lengths in the headers must match the data exactly.
inline Bytes write_mod(const Module& m) {
  Bytes b;
  put_text(b, m.title, 20);
  for (int i = 0; i < 31; ++i) {
    // The format has 31 headers whatever the song uses, so unused slots are filled from a default
    // Sample of length 0.
    const Sample s =
        i < static_cast<int>(m.samples.size()) ? m.samples[static_cast<std::size_t>(i)] : Sample{};
    put_text(b, s.name, 22);
    // Lengths and loops are counted in two-byte words: 101 values are stored as 50 words, and the
    // data loop at the end drops the odd one to agree.
    put16be(b, static_cast<int>(s.pcm.size() / 2));
    // The signed value fits in four bits, so -1 is stored as 15.
    put8(b, s.finetune & 0x0F);
    put8(b, s.volume);
    put16be(b, s.loop_start / 2);
    // A loop length of one word is how MOD says there is no loop.
    put16be(b, s.loop_length > 0 ? s.loop_length / 2 : 1);
  }
  put8(b, static_cast<int>(m.orders.size()));
  put8(b, 127);
  for (int i = 0; i < 128; ++i)
    put8(b, i < static_cast<int>(m.orders.size()) ? m.orders[static_cast<std::size_t>(i)] : 0);
  // The tag tells the reader the channel count, as in 6CHN or 12CH, and stays four characters long
  // up to 99 channels.
  if (m.channels == 4) put_text(b, "M.K.", 4);
  else put_text(b, std::to_string(m.channels) + (m.channels < 10 ? "CHN" : "CH"), 4);
  for (const Pattern& p : m.patterns)
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < m.channels; ++c) {
        const Cell& cell = p.at(r, c);
        const int period = cell.note > 0 ? mod_period(cell.note) : 0;
        const int effect = cell.effect < 0 ? 0 : cell.effect;
        // The instrument number is split over bytes 0 and 2 around the 12-bit period. Note 25 has
        // period 428 (0x1AC); with instrument 17 (0x11), effect 12 and parameter 0x20 the cell is
        // 11 AC 1C 20.
        put8(b, (cell.instrument & 0xF0) | (period >> 8));
        put8(b, period & 0xFF);
        put8(b, ((cell.instrument & 0x0F) << 4) | (effect & 0x0F));
        put8(b, cell.effect < 0 ? 0 : cell.param);
      }
  for (const Sample& s : m.samples)
    for (std::size_t i = 0; i < s.pcm.size() / 2 * 2; ++i) put8(b, s.pcm[i] & 0xFF);
  return b;
}

// --- S3M --------------------------------------------------------------------------------------

inline Bytes write_s3m(const Module& m) {
  Bytes b;
  put_text(b, m.title, 28);
  put8(b, 0x1A);
  put8(b, 16);  // a module
  put16le(b, 0);
  // Three orders are stored as four, and the extra place is filled with 0xFF, the end mark.
  const int orders = static_cast<int>(m.orders.size() + (m.orders.size() % 2));  // even
  put16le(b, orders);
  put16le(b, static_cast<int>(m.samples.size()));
  put16le(b, static_cast<int>(m.patterns.size()));
  put16le(b, 0);       // flags
  put16le(b, 0x1320);  // Scream Tracker 3.20
  put16le(b, 2);       // unsigned samples
  put_text(b, "SCRM", 4);
  put8(b, 64);  // global volume
  put8(b, m.speed);
  put8(b, m.tempo);
  put8(b, 0x80 | 48);  // stereo, master volume 48
  put8(b, 0);
  put8(b, 0xFC);  // the pan table follows
  put_text(b, "", 8);
  put16le(b, 0);
  // Even channels take the left settings from 0 and odd ones the right settings from 8, so four
  // channels give 0, 8, 1, 9; 255 turns a channel off.
  for (int c = 0; c < 32; ++c) put8(b, c < m.channels ? (c % 2 == 0 ? c / 2 : 8 + c / 2) : 255);
  for (int i = 0; i < orders; ++i)
    put8(b, i < static_cast<int>(m.orders.size()) ? m.orders[static_cast<std::size_t>(i)] : 0xFF);
  // The pointer tables come before what they point to, so zeros hold their places until each
  // position is known.
  const std::size_t instrument_pointers = b.size();
  for (std::size_t i = 0; i < m.samples.size(); ++i) put16le(b, 0);
  const std::size_t pattern_pointers = b.size();
  for (std::size_t i = 0; i < m.patterns.size(); ++i) put16le(b, 0);
  for (int c = 0; c < 32; ++c) put8(b, 0x20 | (c < m.channels ? (c % 2 == 0 ? 3 : 12) : 8));
  // S3M pointers count units of 16 bytes, so anything pointed to must start on a multiple of 16,
  // or the division would round to an earlier place.
  auto align = [&] {
    while (b.size() % 16 != 0) put8(b, 0);
  };
  std::vector<std::size_t> headers;
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    align();
    put_at16le(b, instrument_pointers + 2 * i, static_cast<int>(b.size() / 16));
    headers.push_back(b.size());
    const Sample& s = m.samples[i];
    put8(b, 1);
    put_text(b, s.name, 12);
    put8(b, 0);
    // Stays at offset 14 of the header, where the last loop fills it in. The byte before it is the
    // pointer's high part and stays 0, so sample data must start below 1 MiB.
    put16le(b, 0);  // data pointer, below
    put32le(b, static_cast<std::uint32_t>(s.pcm.size()));
    put32le(b, static_cast<std::uint32_t>(s.loop_start));
    // S3M stores the end of the loop, one past its last value, where MOD and XM store a length.
    put32le(b, static_cast<std::uint32_t>(s.loop_length > 0 ? s.loop_start + s.loop_length : 0));
    put8(b, s.volume);
    put8(b, 0);
    put8(b, 0);
    put8(b, (s.loop_length > 0 ? 1 : 0) | (s.sixteen_bits ? 4 : 0));
    put32le(b, static_cast<std::uint32_t>(s.c2spd));
    put_text(b, "", 12);
    put_text(b, s.name, 28);
    put_text(b, "SCRS", 4);
  }
  for (std::size_t i = 0; i < m.patterns.size(); ++i) {
    align();
    put_at16le(b, pattern_pointers + 2 * i, static_cast<int>(b.size() / 16));
    const std::size_t start = b.size();
    put16le(b, 0);
    const Pattern& p = m.patterns[i];
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < p.channels; ++c) {
        const Cell& cell = p.at(r, c);
        // The low five bits hold the channel and the top three say which fields follow.
        int what = c;
        if (cell.note != 0 || cell.instrument != 0) what |= 0x20;
        if (cell.volume >= 0) what |= 0x40;
        if (cell.effect >= 0) what |= 0x80;
        // An empty cell is left out entirely; for channel 0 it would otherwise be a zero byte,
        // which ends the row.
        if (what == c) continue;
        put8(b, what);
        if (what & 0x20) {
          // Octave in the high four bits and semitone in the low: note 49 becomes 0x40. 255 means
          // no note, for a cell that holds only an instrument.
          const int n = cell.note == key_off ? 254
                        : cell.note == 0     ? 255
                                             : ((cell.note - 1) / 12) << 4 | ((cell.note - 1) % 12);
          put8(b, n);
          put8(b, cell.instrument);
        }
        if (what & 0x40) put8(b, cell.volume);
        if (what & 0x80) {
          put8(b, cell.effect - 'A' + 1);
          put8(b, cell.param);
        }
      }
      put8(b, 0);
    }
    // The packed length includes its own two bytes.
    put_at16le(b, start, static_cast<int>(b.size() - start));
  }
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    align();
    put_at16le(b, headers[i] + 14, static_cast<int>(b.size() / 16));
    const Sample& s = m.samples[i];
    for (const std::int16_t v : s.pcm) {
      // Moves signed values to the unsigned form announced in the header: in 8 bits, -128 becomes
      // 0 and 0 becomes 128.
      if (s.sixteen_bits) put16le(b, (v + 32768) & 0xFFFF);
      else put8(b, (v + 128) & 0xFF);
    }
  }
  return b;
}

// --- XM ---------------------------------------------------------------------------------------

inline Bytes write_xm(const Module& m) {
  Bytes b;
  put_text(b, "Extended Module: ", 17);
  put_text(b, m.title, 20);
  put8(b, 0x1A);
  put_text(b, "FastTracker v2.00", 20, ' ');
  put16le(b, 0x0104);
  // Counted from this field itself: 4 bytes, eight 16-bit fields and the 256-entry order table
  // make 276.
  put32le(b, 276);
  put16le(b, static_cast<int>(m.orders.size()));
  put16le(b, 0);
  put16le(b, m.channels);
  put16le(b, static_cast<int>(m.patterns.size()));
  put16le(b, static_cast<int>(m.instruments.size()));
  put16le(b, m.linear ? 1 : 0);
  put16le(b, m.speed);
  put16le(b, m.tempo);
  for (int i = 0; i < 256; ++i)
    put8(b, i < static_cast<int>(m.orders.size()) ? m.orders[static_cast<std::size_t>(i)] : 0);
  for (const Pattern& p : m.patterns) {
    put32le(b, 9);
    put8(b, 0);
    put16le(b, p.rows);
    // Packed apart from the file, because the size has to be written before the data.
    Bytes data;
    for (int r = 0; r < p.rows; ++r)
      for (int c = 0; c < p.channels; ++c) {
        const Cell& cell = p.at(r, c);
        // The volume column starts at 0x10, so volume 0 is stored as 0x10 and 64 as 0x50, while a
        // plain 0 means no volume. A raw byte, when given, wins over the volume.
        const int volume = cell.xm_volume_byte != 0 ? cell.xm_volume_byte
                           : cell.volume >= 0       ? 0x10 + cell.volume
                                                    : 0;
        // The high bit marks a packed cell, and the low bits say which fields follow. Note 49 with
        // instrument 1 alone is 83 31 01, and an empty cell is the single byte 80, since XM cells
        // cannot be skipped.
        int what = 0x80;
        if (cell.note != 0) what |= 1;
        if (cell.instrument != 0) what |= 2;
        if (volume != 0) what |= 4;
        if (cell.effect >= 0) what |= 8 | 16;
        put8(data, what);
        if (what & 1) put8(data, cell.note);
        if (what & 2) put8(data, cell.instrument);
        if (what & 4) put8(data, volume);
        if (what & 8) put8(data, cell.effect);
        if (what & 16) put8(data, cell.param);
      }
    put16le(b, static_cast<int>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
  }
  for (const Instrument& ins : m.instruments) {
    // The size of the full instrument header, up to the 22 spare bytes; it is written in full even
    // for an instrument without samples.
    put32le(b, 263);
    put_text(b, ins.name, 22);
    put8(b, 0);
    put16le(b, static_cast<int>(ins.samples.size()));
    put32le(b, 40);
    for (int n = 0; n < 96; ++n)
      put8(b, ins.key_map.empty() ? 0 : ins.key_map[static_cast<std::size_t>(n)]);
    // Volume envelope: full, then down to 0 over 64 ticks; the pan envelope unused.
    const int points[4][2] = {{0, 64}, {16, 48}, {64, 0}, {0, 0}};
    for (int p = 0; p < 12; ++p) {
      put16le(b, p < 3 ? points[p][0] : 0);
      put16le(b, p < 3 ? points[p][1] : 0);
    }
    for (int p = 0; p < 12; ++p) put32le(b, 0);
    put8(b, ins.volume_envelope ? 3 : 0);
    put8(b, 0);
    put8(b, 0), put8(b, 0), put8(b, 0);  // volume sustain, loop start, loop end
    put8(b, 0), put8(b, 0), put8(b, 0);  // pan sustain, loop start, loop end
    put8(b, ins.volume_envelope ? 1 : 0);
    put8(b, 0);
    put8(b, 0), put8(b, 0), put8(b, 0), put8(b, 0);  // vibrato
    put16le(b, ins.volume_envelope ? 0x400 : 0);     // fadeout
    put_text(b, "", 22);
    for (const Sample& s : ins.samples) {
      // XM counts lengths and loops in bytes, so 1000 sixteen-bit values are stored as 2000.
      const int unit = s.sixteen_bits ? 2 : 1;
      put32le(b, static_cast<std::uint32_t>(s.pcm.size() * unit));
      put32le(b, static_cast<std::uint32_t>(s.loop_start * unit));
      put32le(b, static_cast<std::uint32_t>(s.loop_length * unit));
      put8(b, s.volume);
      put8(b, s.finetune & 0xFF);
      put8(b, (s.loop_length > 0 ? (s.ping_pong ? 2 : 1) : 0) | (s.sixteen_bits ? 16 : 0));
      put8(b, 128);
      put8(b, s.relative_note & 0xFF);
      put8(b, 0);
      put_text(b, s.name, 22);
    }
    // A second loop, because the data of an instrument's samples follows the headers of them all.
    for (const Sample& s : ins.samples) {
      int last = 0;
      for (const std::int16_t v : s.pcm) {
        // XM stores the difference from the previous value, starting from 0 for each sample.
        // Differences wrap: from 100 to -100 is -200, stored as 56, and 100 + 56 = 156 reads back
        // as -100 in 8 bits.
        const int delta = v - last;
        last = v;
        if (s.sixteen_bits) put16le(b, delta & 0xFFFF);
        else put8(b, delta & 0xFF);
      }
    }
  }
  return b;
}

// --- Samples ----------------------------------------------------------------------------------

// One period of a wave, repeated: each of its values from -1 to 1 at phase 0..1.
template <class Wave>
Sample looped_wave(const std::string& name, int period, int periods, Wave wave,
                   bool sixteen_bits = false) {
  Sample s;
  s.name = name;
  s.sixteen_bits = sixteen_bits;
  // The peak stays below the limits of 127 and 32767, so a wave that keeps to -1..1 cannot
  // overflow.
  const double full = sixteen_bits ? 30000 : 110;
  for (int i = 0; i < period * periods; ++i)
    s.pcm.push_back(static_cast<std::int16_t>(
        std::lround(full * wave(static_cast<double>(i % period) / period))));
  s.loop_start = 0;
  // The loop spans whole periods, so its end joins its start with no break in the wave.
  s.loop_length = static_cast<int>(s.pcm.size());
  return s;
}

// A decaying noise burst, not looped.
inline Sample noise_burst(const std::string& name, int length, bool sixteen_bits = false) {
  Sample s;
  s.name = name;
  s.sixteen_bits = sixteen_bits;
  // A fixed start value gives the same noise on each run, so tests can rely on the exact bytes.
  std::uint32_t state = 12345;
  const double full = sixteen_bits ? 28000 : 100;
  for (int i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    // Fifteen bits of the state, 0 to 32767, are scaled to run from -1 to just under 1.
    const double v = ((state >> 16) & 0x7FFF) / 16384.0 - 1.0;
    // The level falls to about e^-4, or 2 percent, by the end. A length of 0 never enters the
    // loop, so nothing is divided by zero.
    s.pcm.push_back(static_cast<std::int16_t>(std::lround(full * v * std::exp(-4.0 * i / length))));
  }
  return s;
}

}  // namespace tracker
