/*
 * Turns a song held in memory into the bytes of a GDM module. write_gdm first has module_problem
 * check the song as a whole, then its orders, samples and non-empty cells; the first problem is
 * thrown as a WriteError before a byte is built. The put helpers then append fields to byte
 * buffers, one each for sample headers, sample data and patterns. The sizes of those buffers give
 * the offsets the header stores, and the parts are joined in that same order at the end. The later
 * casts and minus-one counts rely on the checks having passed.
 */
#include "gdm_writer.h"

#include <string_view>

namespace gdm {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t format_major = 1, format_minor = 0;
constexpr std::uint16_t tracker_id = 0x5151;  // ours; players show it as an unknown tracker
constexpr std::uint8_t tracker_major = 1, tracker_minor = 0;
constexpr std::uint16_t original_format_s3m = 3;   // play by S3M rules
constexpr std::uint8_t header_global_volume = 64;  // one player ignores this byte: keep it full

// Sample header flags.
constexpr std::uint8_t flag_loop = 0x01;
constexpr std::uint8_t flag_default_volume = 0x04;
constexpr std::uint8_t no_default_pan = 255;

// Channel event bits.
constexpr std::uint8_t has_note = 0x20;
constexpr std::uint8_t has_effects = 0x40;
// Same value as has_note but in a different byte: this bit sits in an effect byte and says one
// more effect follows for the same channel.
constexpr std::uint8_t another_effect = 0x20;

void put8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
// Low byte first, as GDM numbers are little-endian: 0x1234 is stored as 34 12. put8 masks off the
// higher bits, so v needs no trimming here.
void put16(Bytes& b, std::uint32_t v) {
  put8(b, v);
  put8(b, v >> 8);
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A fixed text field: the text, then zero bytes up to size (one at least).
void put_text(Bytes& b, std::string_view text, std::size_t size) {
  // Text beyond size is cut, and text of exactly size bytes gets no zero after it, which is how
  // the four-byte tags are written.
  for (std::size_t i = 0; i < size; ++i)
    put8(b, i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
}

bool printable(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Returns an empty string when the text is fine. The 32-byte fields are checked with a limit of
// 31, which leaves room for a closing zero.
std::string text_problem(std::string_view what, std::string_view text, std::size_t max_length) {
  if (text.size() > max_length)
    return std::string(what) + " is longer than " + std::to_string(max_length) + " characters";
  if (!printable(text)) return std::string(what) + " holds a character other than printable ASCII";
  return "";
}

// 0 means no note. Otherwise the byte less one holds the octave (0..7) in its high half and the
// semitone (0..11) in its low half: 0x4C gives octave 4, semitone 11, while 0x4D gives semitone 12
// and is refused.
bool valid_note(std::uint8_t stored) {
  return stored == 0 || (stored >= 1 && ((stored - 1) & 0x0F) <= 11 && ((stored - 1) >> 4) <= 7);
}

// Why one cell's effect cannot be written; orders is the length of the order list.
std::string effect_problem(const Cell& c, std::size_t orders, bool breaks_past_row_9) {
  const std::uint8_t p = c.param;
  const int x = p >> 4, y = p & 0x0F;
  switch (c.effect) {
    case fx::none: return p == 0 ? "" : "a parameter without an effect";
    case fx::porta_up:
    case fx::porta_down:
      return p >= 0x01 && p <= 0xDF ? "" : "pitch slide parameter outside 01..DF";
    case 0x05:
    // One half of the parameter must be 0: 0x40 and 0x04 pass, 0x42 does not, and 00 is allowed
    // here, unlike for the plain volume slide below.
    case 0x06: return x == 0 || y == 0 ? "" : "a volume slide both up and down";
    case fx::volume_slide:
      return p != 0 ? "" : "volume slide 00 (the players remember different values)";
    case fx::position_jump: return p < orders ? "" : "position jump past the order list";
    case fx::set_volume:
      // A set-volume effect and a volume of the cell's own would both be written as set-volume, so
      // only one of them may be present.
      if (c.volume >= 0) return "two set-volume effects";
      return p <= 64 ? "" : "volume above 64";
    case fx::pattern_break:
      // With breaks_past_row_9 the parameter is packed decimal, so 0x59 is row 59 and passes,
      // while 0x5A and 0x64 fail. Without it only 0..9 pass, where decimal and binary readings
      // agree; 0x10 could mean row 10 or row 16.
      if (breaks_past_row_9)
        return x <= 6 && y <= 9 && p <= 0x63 ? "" : "pattern break to a row that is not BCD 00..63";
      return p <= 9 ? "" : "pattern break to a row above 9 (the players read it differently)";
    case fx::set_speed: return p >= 1 ? "" : "speed 0";
    case fx::global_volume: return p <= 64 ? "" : "global volume above 64";
    case 0x1E:
      return p == 0x01 || (p >= 0x80 && p <= 0x8F) ? "" : "special effect other than 01 or 80..8F";
    case fx::set_bpm: return p >= 32 ? "" : "BPM below 32";
    case fx::tone_porta:
    case fx::vibrato:
    case fx::tremolo:
    case 0x08:  // tremor
    case 0x09:  // sample offset
    case fx::extended:
    case fx::arpeggio:
    case 0x12:  // retrigger with volume slide
    case 0x14:  // fine vibrato
      return "";
    default: return "effect number " + std::to_string(c.effect) + " is not one both players know";
  }
}

std::string cell_problem(const Cell& c, std::size_t samples, std::size_t orders,
                         bool breaks_past_row_9) {
  if (!valid_note(c.note)) return "note byte " + std::to_string(c.note) + " is not a note";
  // Sample numbers count from 1 and 0 means none, so a number equal to the count is still valid.
  if (c.sample > samples) return "sample " + std::to_string(c.sample) + " does not exist";
  if (c.volume > 64) return "volume above 64";
  return effect_problem(c, orders, breaks_past_row_9);
}

std::string sample_problem(const Sample& s) {
  if (auto p = text_problem("name", s.name, 31); !p.empty()) return p;
  if (auto p = text_problem("file name", s.file_name, 12); !p.empty()) return p;
  if (s.pcm.size() > 0xFFFFFFFFu) return "too long";
  // loop_end is one past the last looped byte, so it may equal the sample's length. The loop
  // fields of an unlooped sample are not checked, because write_gdm stores zeros for them.
  if (s.looped && !(s.loop_start < s.loop_end && s.loop_end <= s.pcm.size()))
    return "loop outside the sample";
  if (s.c4_rate == 0) return "C-4 rate 0";
  if (s.volume > 64) return "volume above 64";
  return "";
}

}  // namespace

// The 1 added keeps octave 0, semitone 0 apart from the 0 that means no note. Octave 4, semitone 9
// gives 0x49 + 1 = 0x4A. Ranges are not checked here; valid_note does that when the module is
// written.
std::uint8_t note_byte(int octave, int semitone) {
  return static_cast<std::uint8_t>(((octave << 4) | semitone) + 1);
}

std::vector<std::uint8_t> pack_pattern(const Pattern& pattern) {
  Bytes out;
  for (const auto& row : pattern) {
    for (std::size_t ch = 0; ch < row.size(); ++ch) {
      const Cell& c = row[ch];
      // A sample number without a note also counts, and is written with a note byte of 0.
      const bool note = c.note != 0 || c.sample != 0;
      const int effects = (c.effect != fx::none ? 1 : 0) + (c.volume >= 0 ? 1 : 0);
      if (!note && effects == 0) continue;
      // The channel takes the low five bits and the flags the bits above. Channel 2 with a note
      // and a volume gives 0x62. At least one flag is set on every event written, so even channel
      // 0 cannot be mistaken for the 0 that ends a row.
      put8(out, static_cast<std::uint32_t>(ch) | (note ? has_note : 0) |
                    (effects > 0 ? has_effects : 0));
      if (note) {
        put8(out, c.note);
        put8(out, c.sample);
      }
      // The real effect goes into slot 0, the set-volume into the slot after it.
      int slot = 0;
      if (c.effect != fx::none) {
        put8(out,
             static_cast<std::uint32_t>(c.effect & 0x1F) | (effects == 2 ? another_effect : 0));
        put8(out, c.param);
        ++slot;
      }
      if (c.volume >= 0) {
        put8(out,
             static_cast<std::uint32_t>(fx::set_volume) | static_cast<std::uint32_t>(slot << 6));
        put8(out, static_cast<std::uint32_t>(c.volume));
      }
    }
    put8(out, 0);  // end of the row
  }
  Bytes packed;
  // The stored length counts its own two bytes, hence the 2 added.
  put16(packed, static_cast<std::uint32_t>(out.size() + 2));
  packed.insert(packed.end(), out.begin(), out.end());
  return packed;
}

std::string module_problem(const Module& m) {
  if (auto p = text_problem("title", m.title, 31); !p.empty()) return p;
  if (auto p = text_problem("musician", m.musician, 31); !p.empty()) return p;
  const std::size_t channels = m.pans.size();
  if (channels < 1 || channels > max_channels) return "the module needs 1 to 32 channels";
  for (std::size_t ch = 0; ch < channels; ++ch)
    if (m.pans[ch] > 15) return "channel " + std::to_string(ch) + ": pan outside 0..15";
  if (m.speed < 1) return "speed 0";
  if (m.bpm < 32) return "BPM below 32";
  if (m.orders.empty() || m.orders.size() > 256) return "the order list needs 1 to 256 entries";
  if (m.patterns.empty() || m.patterns.size() > 256) return "the module needs 1 to 256 patterns";
  if (m.samples.empty() || m.samples.size() > 255) return "the module needs 1 to 255 samples";
  for (std::size_t i = 0; i < m.orders.size(); ++i) {
    if (m.orders[i] >= 0xFE)
      return "order " + std::to_string(i) +
             ": pattern numbers FE and FF mean skip and end to one player";
    if (m.orders[i] >= m.patterns.size())
      return "order " + std::to_string(i) + ": no pattern " + std::to_string(m.orders[i]);
  }
  for (std::size_t i = 0; i < m.samples.size(); ++i)
    if (auto p = sample_problem(m.samples[i]); !p.empty())
      return "sample " + std::to_string(i + 1) + ": " + p;
  // Only the highest declared channel has to be used: with 4 declared, channel 3 needs a non-empty
  // cell somewhere, while channels 0 to 2 may stay silent.
  bool last_channel_used = false;
  for (std::size_t pi = 0; pi < m.patterns.size(); ++pi) {
    for (std::size_t r = 0; r < rows_per_pattern; ++r) {
      // Goes through all the channels a pattern can hold, not just the declared ones, so that a
      // cell outside the declared range is reported rather than written.
      for (std::size_t ch = 0; ch < max_channels; ++ch) {
        const Cell& c = m.patterns[pi][r][ch];
        if (c.empty()) continue;
        const std::string where = "pattern " + std::to_string(pi) + " row " + std::to_string(r) +
                                  " channel " + std::to_string(ch) + ": ";
        if (ch >= channels) return where + "the channel is not declared";
        if (auto p = cell_problem(c, m.samples.size(), m.orders.size(), m.breaks_past_row_9);
            !p.empty())
          return where + p;
        if (ch == channels - 1) last_channel_used = true;
      }
    }
  }
  if (!last_channel_used)
    return "channel " + std::to_string(channels - 1) +
           " is declared but never used (one player counts only used channels)";
  return "";
}

std::vector<std::uint8_t> write_gdm(const Module& m) {
  if (const std::string problem = module_problem(m); !problem.empty()) throw WriteError(problem);

  Bytes sample_headers;
  Bytes sample_data;
  // Each header takes 62 bytes, and the sample bytes are gathered in the same order as the
  // headers, since no offset is stored per sample.
  for (const Sample& s : m.samples) {
    put_text(sample_headers, s.name, 32);
    put_text(sample_headers, s.file_name, 12);
    put8(sample_headers, 0);  // EMS handle
    put32(sample_headers, static_cast<std::uint32_t>(s.pcm.size()));
    put32(sample_headers, s.looped ? s.loop_start : 0);
    put32(sample_headers, s.looped ? s.loop_end : 0);
    put8(sample_headers, flag_default_volume | (s.looped ? flag_loop : 0));
    put16(sample_headers, s.c4_rate);
    put8(sample_headers, s.volume);
    put8(sample_headers, no_default_pan);
    // The format stores unsigned bytes: 0x80 is silence.
    for (const std::int8_t v : s.pcm)
      put8(sample_data, static_cast<std::uint32_t>(static_cast<std::uint8_t>(v + 128)));
  }
  Bytes patterns;
  for (const Pattern& p : m.patterns) {
    const Bytes packed = pack_pattern(p);
    patterns.insert(patterns.end(), packed.begin(), packed.end());
  }

  // Each offset is the one before plus the size of that part. The header fields written below add
  // up to 157 bytes, and header_size must match: with 10 orders and 2 samples, the sample headers
  // then start at 167 and the patterns at 167 + 2 * 62 = 291.
  const std::uint32_t order_offset = header_size;
  const auto sample_header_offset = static_cast<std::uint32_t>(order_offset + m.orders.size());
  const auto pattern_offset =
      static_cast<std::uint32_t>(sample_header_offset + sample_headers.size());
  const auto sample_data_offset = static_cast<std::uint32_t>(pattern_offset + patterns.size());
  const auto message_offset = static_cast<std::uint32_t>(sample_data_offset + sample_data.size());

  Bytes b;
  put_text(b, "GDM\xFE", 4);
  put_text(b, m.title, 32);
  put_text(b, m.musician, 32);
  put_text(b, "\x0D\x0A\x1A", 3);
  put_text(b, "GMFS", 4);
  put8(b, format_major);
  put8(b, format_minor);
  put16(b, tracker_id);
  put8(b, tracker_major);
  put8(b, tracker_minor);
  for (std::size_t ch = 0; ch < max_channels; ++ch)
    put8(b, ch < m.pans.size() ? m.pans[ch] : unused_channel);
  put8(b, header_global_volume);
  put8(b, m.speed);
  put8(b, m.bpm);
  put16(b, original_format_s3m);
  put32(b, order_offset);
  // Stored as the count less one, so that 256 entries fit in a byte as 255; this is why an empty
  // list is refused earlier. Patterns and samples are counted the same way.
  put8(b, static_cast<std::uint32_t>(m.orders.size() - 1));
  put32(b, pattern_offset);
  put8(b, static_cast<std::uint32_t>(m.patterns.size() - 1));
  put32(b, sample_header_offset);
  put32(b, sample_data_offset);
  put8(b, static_cast<std::uint32_t>(m.samples.size() - 1));
  put32(b, m.message.empty() ? 0 : message_offset);
  put32(b, static_cast<std::uint32_t>(m.message.size()));
  put32(b, 0);  // scrolly script: none
  put16(b, 0);
  put32(b, 0);  // text graphic: none
  put16(b, 0);

  // This order must stay the one used to work out the offsets, or the header would point into the
  // wrong parts.
  b.insert(b.end(), m.orders.begin(), m.orders.end());
  b.insert(b.end(), sample_headers.begin(), sample_headers.end());
  b.insert(b.end(), patterns.begin(), patterns.end());
  b.insert(b.end(), sample_data.begin(), sample_data.end());
  b.insert(b.end(), m.message.begin(), m.message.end());
  return b;
}

}  // namespace gdm
