// GDM ("General Digital Music" 1.0) module writer for the music.
//
// File layout, little-endian, all offsets absolute:
//   header (157 bytes) | order table | sample headers (62 bytes each) | packed patterns |
//   sample data (8-bit unsigned PCM, back to back) | song message
//
// The writer keeps to the subset that libxmp and libopenmpt play alike (checked against both):
//   - format version 1.0, the DOS EOF bytes 0D 0A 1A, original format 3 (S3M rules),
//     header global volume 64; the order, pattern and sample counts stored as N - 1;
//   - channels 0..N-1 declared with pans 0..15 and the other 32 - N pan bytes 255, channel N-1
//     carrying at least one event, so both players count N channels;
//   - 64 rows per pattern, each row ended by a zero byte, nothing after the 64th;
//   - at most one effect per cell plus an optional set-volume, which goes into effect slot 1;
//   - pattern breaks to rows 0..9 only (one player reads the row as BCD, the other binary);
//     pitch slides below 0xE0; no 0xFE / 0xFF in the order table;
//   - samples 8-bit mono, never compressed, "use default volume" set, no default pan, the
//     loop end stored as one past the last looped sample.
// A module outside that subset is refused with a message saying which part is wrong.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gdm {

inline constexpr std::size_t header_size = 157;
inline constexpr std::size_t sample_header_size = 62;
inline constexpr std::size_t pan_offset = 81;  // 32 channel-pan bytes, 255 = channel unused
inline constexpr int rows_per_pattern = 64;
inline constexpr int max_channels = 32;
inline constexpr std::uint8_t unused_channel = 255;

// GDM's own effect numbers (not the MOD numbers).
namespace fx {
inline constexpr std::uint8_t none = 0x00;
inline constexpr std::uint8_t porta_up = 0x01;       // 01..DF
inline constexpr std::uint8_t porta_down = 0x02;     // 01..DF
inline constexpr std::uint8_t tone_porta = 0x03;     // speed
inline constexpr std::uint8_t vibrato = 0x04;        // x speed, y depth
inline constexpr std::uint8_t tremolo = 0x07;        // x speed, y depth
inline constexpr std::uint8_t volume_slide = 0x0A;   // x0 up, 0y down, per tick
inline constexpr std::uint8_t position_jump = 0x0B;  // order index
inline constexpr std::uint8_t set_volume = 0x0C;     // 0..64
inline constexpr std::uint8_t pattern_break = 0x0D;  // row 0..9 of the next pattern
inline constexpr std::uint8_t extended = 0x0E;       // Cy note cut at tick y, Dy note delay
inline constexpr std::uint8_t set_speed = 0x0F;      // ticks per row 1..255
inline constexpr std::uint8_t arpeggio = 0x10;       // x, y semitones
inline constexpr std::uint8_t global_volume = 0x13;  // 0..64
inline constexpr std::uint8_t set_bpm = 0x1F;        // 32..255
}  // namespace fx

// One channel of one row. note: 0 = none, else the stored byte ((octave << 4) | semitone) + 1;
// sample: 0 = none (keep the channel's), else 1-based; effect/param: one effect, fx::none for
// none; volume: -1 = none, else 0..64, written as a set-volume in the second effect slot.
struct Cell {
  std::uint8_t note = 0;
  std::uint8_t sample = 0;
  std::uint8_t effect = fx::none;
  std::uint8_t param = 0;
  int volume = -1;

  bool empty() const { return note == 0 && sample == 0 && effect == fx::none && volume < 0; }
};

// 64 rows of 32 channels; only the declared channels may hold events.
using Pattern = std::array<std::array<Cell, max_channels>, rows_per_pattern>;

// An 8-bit mono sample, signed values as the synthesiser makes them (-128..127).
struct Sample {
  std::string name;       // up to 31 characters
  std::string file_name;  // DOS 8.3 name, up to 12 characters
  std::vector<std::int8_t> pcm;
  bool looped = false;
  std::uint32_t loop_start = 0;  // first looped sample
  std::uint32_t loop_end = 0;    // one past the last looped sample
  std::uint16_t c4_rate = 8363;  // playback rate of note C-4, in Hz
  std::uint8_t volume = 64;      // default volume 0..64
};

struct Module {
  std::string title;                 // up to 31 characters
  std::string musician;              // up to 31 characters
  std::vector<std::uint8_t> pans;    // one per channel 0..N-1, each 0 (left) .. 15 (right)
  std::uint8_t speed = 6;            // ticks per row, 1..255
  std::uint8_t bpm = 125;            // 32..255; a tick lasts 2.5 s / bpm
  std::vector<std::uint8_t> orders;  // pattern indices, 1..256 entries
  std::vector<Pattern> patterns;     // 1..256
  std::vector<Sample> samples;       // 1..255
  std::string message;               // optional song message, stored as it is
  // Pattern breaks to any row 0..63, the row written in BCD (0x10 is row 10), as libxmp, the
  // reader's player, reads it; the other player reads rows past 9 as binary. For modules made
  // from tracker modules, whose breaks go anywhere; the issue's own songs keep to rows 0..9.
  bool breaks_past_row_9 = false;
};

struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The stored note byte of a note (semitone 0 = C .. 11 = B, octave 0..7).
std::uint8_t note_byte(int octave, int semitone);

// The packed form of one pattern: its 16-bit length (itself included), then 64 rows, each a
// list of channel events ended by a zero byte. The pattern must be valid.
std::vector<std::uint8_t> pack_pattern(const Pattern& pattern);

// Why the module cannot be written within the subset above ("" when it can). Names the part:
// "pattern 2 row 15 channel 3: ...", "sample 4: ...", "order 7: ...".
std::string module_problem(const Module& module);

// The bytes of the GDM file. Throws WriteError with module_problem's message when it is not "".
std::vector<std::uint8_t> write_gdm(const Module& module);

}  // namespace gdm
