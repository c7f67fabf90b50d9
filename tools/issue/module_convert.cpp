#include "module_convert.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace issue {
namespace {

// libxmp's own effect numbers, the same for every format it loads (its effects.h).
namespace xfx {
constexpr std::uint8_t arpeggio = 0x00, porta_up = 0x01, porta_down = 0x02, tone_porta = 0x03,
                       vibrato = 0x04, tone_volume_slide = 0x05, vibrato_volume_slide = 0x06,
                       tremolo = 0x07, set_pan = 0x08, offset = 0x09, volume_slide = 0x0A,
                       jump = 0x0B, set_volume = 0x0C, pattern_break = 0x0D, extended = 0x0E,
                       speed = 0x0F, global_volume = 0x10, global_volume_slide = 0x11,
                       key_off = 0x14, envelope_position = 0x15, pan_slide = 0x19,
                       multi_retrig = 0x1B, tremor = 0x1D, extra_fine_porta = 0x21, surround = 0x8D,
                       s3m_speed = 0xA3, volume_slide_2 = 0xA4, s3m_bpm = 0xAB, fine_vibrato = 0xAC,
                       s3m_arpeggio = 0xB4, pan_slide_no_memory = 0xB5;
}
// The extended effects' sub-commands (the high nibble).
namespace ex {
constexpr int filter = 0x0, fine_porta_up = 0x1, fine_porta_down = 0x2, set_pan = 0x8, retrig = 0x9,
              fine_volume_up = 0xA, fine_volume_down = 0xB;
}

constexpr int lowest_note = 13;    // GDM's C-0 as libxmp numbers notes
constexpr int highest_note = 108;  // GDM's B-7
constexpr std::size_t max_gdm_samples = 255;
constexpr std::size_t max_gdm_patterns = 256;
constexpr std::size_t max_gdm_orders = 256;

// How libxmp plays the module's format, as far as the conversion needs it.
struct Rules {
  TrackerFormat format = TrackerFormat::mod;
  double c5spd = 8363;       // the rate a sample of no transpose plays at C-4 (MOD: 8287)
  bool fine_effects = true;  // an E or F high nibble of a slide's value makes it extra fine or fine
  bool volume_slide_down_first = false;  // a slide of both nibbles goes down (S3M)
  bool shared_memory = false;            // Scream Tracker's one memory for most effects
  bool protracker = false;               // 8xx does nothing
  bool speed_only = false;               // Fxx is always the speed (Noisetracker, Soundtracker)
  bool linear = false;                   // XM's linear frequency slides
  bool fast_slides = false;              // Scream Tracker 3.00's volume slides on every tick
  bool volume_times_global = false;  // Scream Tracker: a volume set is scaled by the global volume
  bool backward_arpeggio = false;    // FastTracker 2 counts an arpeggio's ticks down from the speed
};

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return at + 1 < b.size() ? static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}

Rules rules_of(TrackerFormat format, const xmp_module& mod,
               const std::vector<std::uint8_t>& bytes) {
  Rules r;
  r.format = format;
  switch (format) {
    case TrackerFormat::mod:
      // libxmp gives MOD samples the PAL rate, and plays each by the rules of the tracker it
      // takes to have made it (its type): ProTracker's, Scream Tracker's, FastTracker's...
      r.c5spd = 8287;
      r.protracker = starts_with(mod.type, "Protracker") || starts_with(mod.type, "OpenMPT");
      r.speed_only = starts_with(mod.type, "Noisetracker") || starts_with(mod.type, "Soundtracker");
      r.volume_slide_down_first = starts_with(mod.type, "Scream Tracker");
      r.fine_effects = !r.protracker && !r.speed_only &&
                       (r.volume_slide_down_first || starts_with(mod.type, "Fast Tracker") ||
                        starts_with(mod.type, "Take Tracker") ||
                        starts_with(mod.type, "Mod's Grave") || mod.chn > 4);
      break;
    case TrackerFormat::s3m: {
      r.volume_slide_down_first = true;
      const std::uint16_t flags = le16(bytes, 0x26), version = le16(bytes, 0x28);
      r.shared_memory = (version >> 12) == 1 || (version >> 12) == 5;
      r.volume_times_global = r.shared_memory;
      r.fast_slides = (flags & 0x40) != 0 || version == 0x1300;
      break;
    }
    case TrackerFormat::xm:
      r.linear = (le16(bytes, 0x4A) & 1) != 0;
      r.backward_arpeggio =
          starts_with(mod.type, "FastTracker v2.00") || starts_with(mod.type, "OpenMPT ");
      break;
  }
  return r;
}

// What could not be kept, each once, in the order found.
class Losses {
 public:
  void add(const std::string& what) {
    if (seen_.insert(what).second) list_.push_back(what);
  }
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> list_;
};

std::string hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}

// A GDM sample made of one sample of an instrument, and the octaves its notes move by so that
// they and its rate stay in GDM's range.
struct SampleChoice {
  int gdm = 0;  // 1-based; 0 none
};

struct ChannelState {
  int instrument = -1;  // 0-based, the last one given
  int last_note = 0;
  double period = 0;  // the Amiga period it plays, as pitch slides move it (0: unknown)
  int gdm_sample = 0;
  std::uint8_t volume_slide = 0, porta = 0, fine_up = 0, fine_down = 0, fine_volume_up = 0,
               fine_volume_down = 0, offset = 0, tremolo = 0, arpeggio = 0, retrig = 0, tremor = 0,
               shared = 0;
};

// One converted effect: nothing, a volume, or a GDM effect.
struct Effect {
  enum Kind { none, volume, effect } kind = none;
  std::uint8_t fx = 0, param = 0;
};

Effect gdm_effect(std::uint8_t fx, std::uint8_t param) { return Effect{Effect::effect, fx, param}; }

// The effects of libxmp's that GDM lacks and the conversion leaves out, in the words it says so.
constexpr std::pair<std::uint8_t, const char*> lost_effects[] = {
    {xfx::global_volume_slide, "global volume slides"},
    {xfx::pan_slide, "pan slides"},
    {xfx::pan_slide_no_memory, "pan slides"},
    {xfx::envelope_position, "envelope positions (Lxx)"},
};

class Converter {
 public:
  Converter(const xmp_module& mod, const Rules& rules) : mod_(mod), rules_(rules) {}
  ConvertedModule run();

 private:
  void make_samples();
  gdm::Sample sample_of(int instrument, int sub);
  int gdm_sample(int instrument, int note, int& key_shift) const;
  void plan_orders();
  void convert_pattern(int pattern, bool emit);
  void convert_cell(const xmp_event& e, ChannelState& st, gdm::Cell& cell, bool emit);
  Effect convert_effect(std::uint8_t type, std::uint8_t param, ChannelState& st);
  std::uint8_t remember(std::uint8_t p, std::uint8_t& own, ChannelState& st,
                        bool shared = true) const;
  std::uint8_t volume_slide_param(std::uint8_t p) const;
  Effect porta(bool up, std::uint8_t p, ChannelState& st);
  // The conversions of the effects GDM has, one for each of libxmp's effects (convert_effect's
  // table): from the effect's type, its value and the channel's memories.
  using EffectStep = Effect (Converter::*)(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect arpeggio(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect s3m_arpeggio(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect porta_up(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect porta_down(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect tone_porta(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect vibrato(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect fine_vibrato(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect slide_with_volume_slide(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect tremolo(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect set_pan(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect offset(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect volume_slide(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect volume_column_slide(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect jump(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect set_volume(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect pattern_break(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect extended(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect speed(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect s3m_speed(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect s3m_bpm(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect global_volume(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect multi_retrig(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect tremor(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect extra_fine_porta(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect surround(std::uint8_t type, std::uint8_t p, ChannelState& st);
  Effect key_off(std::uint8_t type, std::uint8_t p, ChannelState& st);
  int order_index(int original) const;

  const xmp_module& mod_;
  Rules rules_;
  Losses lost_;
  gdm::Module out_;
  // (instrument, sub) -> GDM sample (1-based); the shift of each GDM sample's notes.
  std::map<std::pair<int, int>, int> sample_of_sub_;
  std::vector<int> sample_shift_;  // index 1-based GDM sample
  std::vector<int> sample_low_, sample_high_;
  // Patterns: the GDM patterns of each of the module's (its chunks of 64 rows).
  std::vector<std::vector<int>> chunks_;
  std::vector<int> order_map_;  // original order -> GDM order of its first chunk, -1 none
  std::vector<int> played_orders_;
  std::vector<bool> converted_;
  std::vector<ChannelState> channels_;
  std::size_t channel_count_ = 0;
  bool collecting_ = true;
  int global_volume_ = 64;  // as the song has it where the cell being converted plays
  int speed_ = 6;
};

// The C-4 rate to write for a rate: libxmp takes a GDM sample's rate as its pitch in 128ths of
// a semitone above or below 8363 Hz, cut toward zero, so the rate chosen is the one whose cut
// step is the step nearest to the rate's own.
std::uint16_t pitch_rate(double wanted) {
  const double step = std::round(1536.0 * std::log2(wanted / 8363.0));
  const double exact = 8363.0 * std::pow(2.0, step / 1536.0);
  const double chosen = step < 0 ? std::floor(exact) : std::ceil(exact);
  return static_cast<std::uint16_t>(std::clamp(chosen, 1.0, 65535.0));
}

std::string ascii(const char* text, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; text[i] != '\0' && out.size() < max; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

gdm::Sample Converter::sample_of(int instrument, int sub) {
  gdm::Sample s;
  const xmp_instrument& ins = mod_.xxi[instrument];
  s.name = ascii(ins.name, 31);
  if (sub >= ins.nsm) return s;  // an empty slot
  const xmp_subinstrument& si = ins.sub[sub];
  s.volume = static_cast<std::uint8_t>(std::clamp(si.vol, 0, 64));
  if (si.sid < 0 || si.sid >= mod_.smp) return s;
  const xmp_sample& x = mod_.xxs[si.sid];
  if (x.len <= 0 || x.data == nullptr) return s;
  const auto length = static_cast<std::size_t>(x.len);
  s.pcm.resize(length);
  const double gain = si.gvl > 0 && si.gvl < 64 ? si.gvl / 64.0 : 1.0;
  if (x.flg & XMP_SAMPLE_16BIT) {
    lost_.add("16-bit samples (made 8-bit)");
    const auto* data = reinterpret_cast<const std::int16_t*>(x.data);
    for (std::size_t i = 0; i < length; ++i)
      s.pcm[i] =
          static_cast<std::int8_t>(std::clamp(std::lround(data[i] * gain / 256.0), -128L, 127L));
  } else {
    const auto* data = reinterpret_cast<const std::int8_t*>(x.data);
    for (std::size_t i = 0; i < length; ++i)
      s.pcm[i] = static_cast<std::int8_t>(std::clamp(std::lround(data[i] * gain), -128L, 127L));
  }
  if ((x.flg & XMP_SAMPLE_LOOP) && x.lps >= 0 && x.lpe > x.lps && x.lpe <= x.len) {
    s.looped = true;
    s.loop_start = static_cast<std::uint32_t>(x.lps);
    s.loop_end = static_cast<std::uint32_t>(x.lpe);
    if (x.flg & XMP_SAMPLE_LOOP_BIDIR) {
      // Forward and back again, as one forward loop: the loop reversed after its end, both its
      // ends played twice at the turn, as libxmp plays it.
      s.pcm.resize(static_cast<std::size_t>(x.lpe));
      for (int i = x.lpe - 1; i >= x.lps; --i) s.pcm.push_back(s.pcm[static_cast<std::size_t>(i)]);
      s.loop_end = static_cast<std::uint32_t>(s.pcm.size());
    }
  }
  if (si.pan >= 0 && si.pan != 0x80 && rules_.format == TrackerFormat::xm)
    lost_.add("the samples' own pans");
  if (si.vde != 0 && si.vra != 0)
    lost_.add("auto-vibrato (instrument " + std::to_string(instrument + 1) + ")");
  return s;
}

void Converter::make_samples() {
  sample_shift_.assign(1, 0);
  // First every instrument's first sample under the instrument's number, then the further
  // samples of multi-sample instruments.
  for (int i = 0; i < mod_.ins; ++i) {
    out_.samples.push_back(sample_of(i, 0));
    sample_of_sub_[{i, 0}] = static_cast<int>(out_.samples.size());
  }
  for (int i = 0; i < mod_.ins; ++i)
    for (int k = 1; k < mod_.xxi[i].nsm; ++k) {
      if (out_.samples.size() >= max_gdm_samples) {
        lost_.add("samples past the 255th");
        break;
      }
      out_.samples.push_back(sample_of(i, k));
      sample_of_sub_[{i, k}] = static_cast<int>(out_.samples.size());
    }
  if (out_.samples.empty()) out_.samples.push_back(gdm::Sample{});
  for (int i = 0; i < mod_.ins; ++i) {
    const xmp_instrument& ins = mod_.xxi[i];
    if (ins.aei.flg & XMP_ENVELOPE_ON)
      lost_.add("volume envelopes (instrument " + std::to_string(i + 1) + ")");
    if (ins.pei.flg & XMP_ENVELOPE_ON)
      lost_.add("pan envelopes (instrument " + std::to_string(i + 1) + ")");
    if (ins.fei.flg & XMP_ENVELOPE_ON)
      lost_.add("pitch envelopes (instrument " + std::to_string(i + 1) + ")");
  }
  sample_shift_.assign(out_.samples.size() + 1, 0);
  sample_low_.assign(out_.samples.size() + 1, 1000);
  sample_high_.assign(out_.samples.size() + 1, -1000);
}

// The GDM sample that the instrument plays for the note (1-based libxmp note), and the
// instrument's transpose for it; 0 for none.
int Converter::gdm_sample(int instrument, int note, int& key_shift) const {
  key_shift = 0;
  if (instrument < 0 || instrument >= mod_.ins || note < 1 || note > XMP_MAX_KEYS) return 0;
  const xmp_instrument& ins = mod_.xxi[instrument];
  const int sub = ins.map[note - 1].ins;
  key_shift = ins.map[note - 1].xpo;
  if (sub < 0 || sub >= ins.nsm) return 0;
  const auto it = sample_of_sub_.find({instrument, sub});
  return it == sample_of_sub_.end() ? 0 : it->second;
}

std::uint8_t Converter::remember(std::uint8_t p, std::uint8_t& own, ChannelState& st,
                                 bool shared) const {
  if (rules_.shared_memory && shared) {
    if (p == 0) return st.shared;
    st.shared = p;
    return p;
  }
  if (p == 0) return own;
  own = p;
  return p;
}

// A volume slide's value as GDM plays it the way the module's format meant it.
std::uint8_t Converter::volume_slide_param(std::uint8_t p) const {
  const int h = p >> 4, l = p & 0x0F;
  if (rules_.fine_effects) {
    if (l == 0x0F && h != 0) return p;  // fine up by h, as GDM has it
    if (h == 0x0F && l != 0) return p;  // fine down by l
  }
  int slide = 0;
  if (rules_.volume_slide_down_first) slide = l != 0 ? -l : h;
  else slide = h != 0 ? h : -l;
  return static_cast<std::uint8_t>(slide > 0 ? slide << 4 : -slide);
}

Effect Converter::porta(bool up, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.porta, st);
  if (p == 0) return {};
  const int h = p >> 4, l = p & 0x0F;
  if (rules_.fine_effects && h >= 0x0E) {
    // Fine (F) and extra fine (E) slides are GDM's extended effects 1, 2, 8 and 9.
    const int sub = h == 0x0F ? (up ? 0x1 : 0x2) : (up ? 0x8 : 0x9);
    if (l == 0) return {};
    return {Effect::effect, gdm::fx::extended, static_cast<std::uint8_t>(sub << 4 | l)};
  }
  if (p > 0xDF) {
    lost_.add("pitch slides faster than DF (slowed to DF)");
    p = 0xDF;
  }
  // ProTracker's players hold a slide within its three octaves; GDM's go on.
  if (rules_.protracker || rules_.speed_only) {
    if (st.period > 0) {
      st.period += (up ? -1.0 : 1.0) * p * (speed_ - 1);
      if (st.period < 113 || st.period > 856) {
        lost_.add("pitch slides past ProTracker's three octaves, where its players stop them");
        st.period = std::clamp(st.period, 113.0, 856.0);
      }
    }
  }
  if (rules_.linear) lost_.add("linear frequency slides (played as Amiga slides)");
  return {Effect::effect, up ? gdm::fx::porta_up : gdm::fx::porta_down, p};
}

Effect Converter::arpeggio(std::uint8_t, std::uint8_t p, ChannelState&) {
  const int h = p >> 4, l = p & 0x0F;
  if (p == 0) return {};
  if (rules_.backward_arpeggio && h != l) {
    // Its ticks are counted down from the speed: at a multiple of 3 that is the arpeggio
    // with its two notes the other way round.
    if (speed_ % 3 == 0)
      return gdm_effect(gdm::fx::arpeggio, static_cast<std::uint8_t>(l << 4 | h));
    lost_.add("FastTracker 2's backward arpeggio at speeds that are not a multiple of 3");
  }
  return gdm_effect(gdm::fx::arpeggio, p);
}

Effect Converter::s3m_arpeggio(std::uint8_t, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.arpeggio, st);
  return p == 0 ? Effect{} : gdm_effect(gdm::fx::arpeggio, p);
}

Effect Converter::porta_up(std::uint8_t, std::uint8_t p, ChannelState& st) {
  return porta(true, p, st);
}

Effect Converter::porta_down(std::uint8_t, std::uint8_t p, ChannelState& st) {
  return porta(false, p, st);
}

Effect Converter::tone_porta(std::uint8_t, std::uint8_t p, ChannelState& st) {
  if (rules_.linear) lost_.add("linear frequency slides (played as Amiga slides)");
  if (rules_.shared_memory && p != 0) st.shared = p;
  return gdm_effect(gdm::fx::tone_porta, p);
}

Effect Converter::vibrato(std::uint8_t, std::uint8_t p, ChannelState& st) {
  if (rules_.shared_memory && p != 0) st.shared = p;
  if (rules_.protracker)
    lost_.add("ProTracker's vibrato and tremolo resting on each row's first tick");
  return gdm_effect(gdm::fx::vibrato, p);
}

Effect Converter::fine_vibrato(std::uint8_t, std::uint8_t p, ChannelState& st) {
  if (rules_.shared_memory && p != 0) st.shared = p;
  return gdm_effect(0x14, p);
}

// A tone portamento or a vibrato with a volume slide.
Effect Converter::slide_with_volume_slide(std::uint8_t type, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.volume_slide, st);
  const std::uint8_t fx = type == xfx::tone_volume_slide ? 0x05 : 0x06;
  if (type == xfx::vibrato_volume_slide && rules_.protracker)
    lost_.add("ProTracker's vibrato and tremolo resting on each row's first tick");
  if (p == 0)
    return gdm_effect(type == xfx::tone_volume_slide ? gdm::fx::tone_porta : gdm::fx::vibrato, 0);
  std::uint8_t v = volume_slide_param(p);
  // GDM's combined effects slide one way; a fine slide becomes the plain one.
  if ((v & 0x0F) == 0x0F && (v >> 4) != 0) v = static_cast<std::uint8_t>(v & 0xF0);
  else if ((v >> 4) == 0x0F && (v & 0x0F) != 0) v = static_cast<std::uint8_t>(v & 0x0F);
  return gdm_effect(fx, v);
}

Effect Converter::tremolo(std::uint8_t, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.tremolo, st);
  if (rules_.protracker)
    lost_.add("ProTracker's vibrato and tremolo resting on each row's first tick");
  return gdm_effect(gdm::fx::tremolo, p);
}

Effect Converter::set_pan(std::uint8_t, std::uint8_t p, ChannelState&) {
  if (rules_.protracker) return {};  // ProTracker's players do nothing with it
  return gdm_effect(0x1E, static_cast<std::uint8_t>(0x80 | (p >> 4)));
}

Effect Converter::offset(std::uint8_t, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.offset, st);
  return p == 0 ? Effect{} : gdm_effect(0x09, p);
}

Effect Converter::volume_slide(std::uint8_t, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.volume_slide, st);
  if (p == 0) return {};
  if (rules_.fast_slides) lost_.add("Scream Tracker 3.00's fast volume slides");
  return gdm_effect(gdm::fx::volume_slide, volume_slide_param(p));
}

// The XM volume column's slides: one way, no memory.
Effect Converter::volume_column_slide(std::uint8_t, std::uint8_t p, ChannelState&) {
  const int h = p >> 4, l = p & 0x0F;
  if (p == 0) return {};
  return gdm_effect(gdm::fx::volume_slide,
                    h != 0 ? static_cast<std::uint8_t>(h << 4) : static_cast<std::uint8_t>(l));
}

Effect Converter::jump(std::uint8_t, std::uint8_t p, ChannelState&) {
  return gdm_effect(gdm::fx::position_jump, static_cast<std::uint8_t>(std::max(0, order_index(p))));
}

Effect Converter::set_volume(std::uint8_t, std::uint8_t p, ChannelState&) {
  return {Effect::volume, 0, static_cast<std::uint8_t>(std::min<int>(p, 64))};
}

Effect Converter::pattern_break(std::uint8_t, std::uint8_t p, ChannelState&) {
  const int h = p >> 4, l = p & 0x0F;
  const int row = 10 * h + l;
  if (row >= gdm::rows_per_pattern) {
    lost_.add("pattern breaks to rows past 63");
    return gdm_effect(gdm::fx::pattern_break, 0);
  }
  return gdm_effect(gdm::fx::pattern_break,
                    static_cast<std::uint8_t>((row / 10) << 4 | (row % 10)));
}

Effect Converter::extended(std::uint8_t, std::uint8_t p, ChannelState& st) {
  const int h = p >> 4, l = p & 0x0F;
  switch (h) {
    case ex::filter: return {};  // the Amiga's filter: nothing a mixer plays
    case ex::fine_porta_up:
      p = static_cast<std::uint8_t>(remember(static_cast<std::uint8_t>(l), st.fine_up, st));
      return (p & 0x0F) == 0
                 ? Effect{}
                 : gdm_effect(gdm::fx::extended, static_cast<std::uint8_t>(0x10 | (p & 0x0F)));
    case ex::fine_porta_down:
      p = static_cast<std::uint8_t>(remember(static_cast<std::uint8_t>(l), st.fine_down, st));
      return (p & 0x0F) == 0
                 ? Effect{}
                 : gdm_effect(gdm::fx::extended, static_cast<std::uint8_t>(0x20 | (p & 0x0F)));
    case ex::fine_volume_up:
      p = static_cast<std::uint8_t>(remember(static_cast<std::uint8_t>(l), st.fine_volume_up, st));
      return (p & 0x0F) == 0
                 ? Effect{}
                 : gdm_effect(gdm::fx::extended, static_cast<std::uint8_t>(0xA0 | (p & 0x0F)));
    case ex::fine_volume_down:
      p = static_cast<std::uint8_t>(
          remember(static_cast<std::uint8_t>(l), st.fine_volume_down, st));
      return (p & 0x0F) == 0
                 ? Effect{}
                 : gdm_effect(gdm::fx::extended, static_cast<std::uint8_t>(0xB0 | (p & 0x0F)));
    case ex::set_pan:  // GDM's extended 8 is an extra fine slide: its pan is the special effect
      return gdm_effect(0x1E, static_cast<std::uint8_t>(0x80 | l));
    case ex::retrig:  // GDM's extended 9 is an extra fine slide: its retrigger is effect 12
      return l == 0 ? Effect{} : gdm_effect(0x12, static_cast<std::uint8_t>(l));
    default:  // glissando, waveforms, finetune, pattern loop, cut, delay, pattern delay, funk
      return gdm_effect(gdm::fx::extended, p);
  }
}

Effect Converter::speed(std::uint8_t, std::uint8_t p, ChannelState&) {
  if (p == 0) return {};
  if (rules_.speed_only || p < 0x20) return gdm_effect(gdm::fx::set_speed, p);
  return gdm_effect(gdm::fx::set_bpm, p);
}

Effect Converter::s3m_speed(std::uint8_t, std::uint8_t p, ChannelState&) {
  return p == 0 ? Effect{} : gdm_effect(gdm::fx::set_speed, p);
}

Effect Converter::s3m_bpm(std::uint8_t, std::uint8_t p, ChannelState&) {
  return p < 0x20 ? Effect{} : gdm_effect(gdm::fx::set_bpm, p);
}

Effect Converter::global_volume(std::uint8_t, std::uint8_t p, ChannelState&) {
  global_volume_ = std::min<int>(p, 64);
  return gdm_effect(gdm::fx::global_volume, static_cast<std::uint8_t>(global_volume_));
}

Effect Converter::multi_retrig(std::uint8_t, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.retrig, st);
  return p == 0 ? Effect{} : gdm_effect(0x12, p);
}

Effect Converter::tremor(std::uint8_t, std::uint8_t p, ChannelState& st) {
  p = remember(p, st.tremor, st);
  return p == 0 ? Effect{} : gdm_effect(0x08, p);
}

Effect Converter::extra_fine_porta(std::uint8_t, std::uint8_t p, ChannelState&) {
  const int h = p >> 4, l = p & 0x0F;
  if ((h == 1 || h == 2) && l != 0)
    return gdm_effect(gdm::fx::extended, static_cast<std::uint8_t>((h == 1 ? 0x80 : 0x90) | l));
  return {};
}

Effect Converter::surround(std::uint8_t, std::uint8_t, ChannelState&) {
  return gdm_effect(0x1E, 0x01);
}

Effect Converter::key_off(std::uint8_t, std::uint8_t p, ChannelState&) {
  lost_.add("key offs at a tick (made note cuts)");
  return gdm_effect(gdm::fx::extended, static_cast<std::uint8_t>(0xC0 | std::min<int>(p, 15)));
}

// One of libxmp's effects as GDM has it: by its conversion in the table, or left out and said.
Effect Converter::convert_effect(std::uint8_t type, std::uint8_t p, ChannelState& st) {
  static constexpr std::pair<std::uint8_t, EffectStep> steps[] = {
      {xfx::arpeggio, &Converter::arpeggio},
      {xfx::s3m_arpeggio, &Converter::s3m_arpeggio},
      {xfx::porta_up, &Converter::porta_up},
      {xfx::porta_down, &Converter::porta_down},
      {xfx::tone_porta, &Converter::tone_porta},
      {xfx::vibrato, &Converter::vibrato},
      {xfx::fine_vibrato, &Converter::fine_vibrato},
      {xfx::tone_volume_slide, &Converter::slide_with_volume_slide},
      {xfx::vibrato_volume_slide, &Converter::slide_with_volume_slide},
      {xfx::tremolo, &Converter::tremolo},
      {xfx::set_pan, &Converter::set_pan},
      {xfx::offset, &Converter::offset},
      {xfx::volume_slide, &Converter::volume_slide},
      {xfx::volume_slide_2, &Converter::volume_column_slide},
      {xfx::jump, &Converter::jump},
      {xfx::set_volume, &Converter::set_volume},
      {xfx::pattern_break, &Converter::pattern_break},
      {xfx::extended, &Converter::extended},
      {xfx::speed, &Converter::speed},
      {xfx::s3m_speed, &Converter::s3m_speed},
      {xfx::s3m_bpm, &Converter::s3m_bpm},
      {xfx::global_volume, &Converter::global_volume},
      {xfx::multi_retrig, &Converter::multi_retrig},
      {xfx::tremor, &Converter::tremor},
      {xfx::extra_fine_porta, &Converter::extra_fine_porta},
      {xfx::surround, &Converter::surround},
      {xfx::key_off, &Converter::key_off},
  };
  for (const auto& [effect, step] : steps)
    if (effect == type) return (this->*step)(type, p, st);
  for (const auto& [effect, words] : lost_effects)
    if (effect == type) {
      lost_.add(words);
      return {};
    }
  lost_.add("libxmp's effect " + hex2(type));
  return {};
}

int Converter::order_index(int original) const {
  for (int i = original; i >= 0 && i < static_cast<int>(order_map_.size()); ++i)
    if (order_map_[static_cast<std::size_t>(i)] >= 0)
      return order_map_[static_cast<std::size_t>(i)];
  return 0;
}

void Converter::plan_orders() {
  const int patterns = std::max(0, mod_.pat);
  chunks_.assign(static_cast<std::size_t>(patterns), {});
  int next = 0;
  for (int p = 0; p < patterns; ++p) {
    const int rows = mod_.xxp[p] != nullptr ? mod_.xxp[p]->rows : 0;
    const int count = std::max(1, (rows + gdm::rows_per_pattern - 1) / gdm::rows_per_pattern);
    for (int c = 0; c < count; ++c) {
      if (static_cast<std::size_t>(next) >= max_gdm_patterns) {
        lost_.add("patterns past the 256th");
        break;
      }
      chunks_[static_cast<std::size_t>(p)].push_back(next++);
    }
  }
  out_.patterns.assign(static_cast<std::size_t>(std::max(next, 1)), gdm::Pattern{});
  order_map_.assign(static_cast<std::size_t>(std::max(0, mod_.len)), -1);
  const bool markers = rules_.format == TrackerFormat::s3m;
  for (int i = 0; i < mod_.len; ++i) {
    const int p = mod_.xxo[i];
    if (markers && p == 0xFF) break;  // the end of the song
    if (markers && p == 0xFE) continue;
    if (p >= patterns) continue;
    order_map_[static_cast<std::size_t>(i)] = static_cast<int>(out_.orders.size());
    played_orders_.push_back(p);
    for (const int chunk : chunks_[static_cast<std::size_t>(p)]) {
      if (out_.orders.size() >= max_gdm_orders) {
        lost_.add("orders past the 256th");
        break;
      }
      out_.orders.push_back(static_cast<std::uint8_t>(chunk));
    }
  }
  if (out_.orders.empty()) out_.orders.push_back(0);
  if (mod_.rst > 0 && mod_.rst < mod_.len)
    lost_.add("the restart position (the song starts again from its beginning)");
}

void Converter::convert_cell(const xmp_event& e, ChannelState& st, gdm::Cell& cell, bool emit) {
  bool cut = false;
  if (e.ins > 0 && e.ins <= mod_.ins) st.instrument = e.ins - 1;
  if (e.note >= 1 && e.note <= XMP_MAX_KEYS) {
    int key_shift = 0;
    const int sample = gdm_sample(st.instrument, e.note, key_shift);
    const int note = e.note + key_shift;
    st.last_note = e.note;
    // A tone portamento's note is where it goes, not where it starts.
    const bool sliding_to = e.fxt == xfx::tone_porta || e.fxt == xfx::tone_volume_slide;
    if (!sliding_to) st.period = 13696.0 / std::pow(2.0, (e.note - 1) / 12.0);
    if (sample > 0) {
      if (collecting_) {
        sample_low_[static_cast<std::size_t>(sample)] =
            std::min(sample_low_[static_cast<std::size_t>(sample)], note);
        sample_high_[static_cast<std::size_t>(sample)] =
            std::max(sample_high_[static_cast<std::size_t>(sample)], note);
      }
      const int shifted = note + sample_shift_[static_cast<std::size_t>(sample)];
      if (shifted < lowest_note || shifted > highest_note) {
        if (!collecting_) lost_.add("notes outside GDM's eight octaves");
      } else {
        const int k = shifted - lowest_note;
        cell.note = gdm::note_byte(k / 12, k % 12);
        // A note without an instrument keeps the channel's sample; a multi-sample instrument's
        // note may need another one, which GDM can only say by naming it.
        if (e.ins > 0 || sample != st.gdm_sample) cell.sample = static_cast<std::uint8_t>(sample);
        if (e.ins == 0 && sample != st.gdm_sample && st.gdm_sample != 0 && !collecting_)
          lost_.add(
              "the volume of notes without an instrument that change a multi-sample instrument's "
              "sample");
        st.gdm_sample = sample;
      }
    }
  } else if (e.note == XMP_KEY_OFF || e.note == XMP_KEY_CUT || e.note == XMP_KEY_FADE) {
    cut = true;
  } else if (e.ins > 0 && e.note == 0) {
    int key_shift = 0;
    const int sample = gdm_sample(st.instrument, st.last_note > 0 ? st.last_note : 49, key_shift);
    if (sample > 0) {
      cell.sample = static_cast<std::uint8_t>(sample);
      st.gdm_sample = sample;
    }
  }
  if (e.vol > 0) cell.volume = std::min(e.vol - 1, 64);
  const std::pair<std::uint8_t, std::uint8_t> effects[] = {{e.fxt, e.fxp}, {e.f2t, e.f2p}};
  for (int k = 0; k < 2; ++k) {
    const auto [type, param] = effects[k];
    if (type == 0 && param == 0) continue;
    const Effect converted = convert_effect(type, param, st);
    if (converted.kind == Effect::volume) {
      cell.volume = converted.param;
    } else if (converted.kind == Effect::effect) {
      if (cell.effect == gdm::fx::none) {
        cell.effect = converted.fx;
        cell.param = converted.param;
      } else if (emit) {
        lost_.add(k == 1 ? "the volume column's effects beside an effect"
                         : "a second effect in a cell");
      }
    }
  }
  // Scream Tracker scales a volume set by the global volume of the moment (and the mix by it
  // again); GDM only the mix.
  if (rules_.volume_times_global && cell.volume >= 0)
    cell.volume = cell.volume * global_volume_ / 64;
  if (cut) {
    if (cell.effect == gdm::fx::none) {
      cell.effect = gdm::fx::extended;
      cell.param = 0xC0;
    } else if (cell.volume < 0) {
      cell.volume = 0;
    } else if (emit) {
      lost_.add("note offs beside an effect and a volume");
    }
  }
}

void Converter::convert_pattern(int pattern, bool emit) {
  const xmp_pattern* xp = mod_.xxp[pattern];
  const int rows = xp != nullptr ? xp->rows : 0;
  const std::vector<int>& chunks = chunks_[static_cast<std::size_t>(pattern)];
  for (int r = 0; r < std::max(rows, 1); ++r) {
    const std::size_t chunk = static_cast<std::size_t>(r / gdm::rows_per_pattern);
    if (chunk >= chunks.size()) break;
    gdm::Pattern& out = out_.patterns[static_cast<std::size_t>(chunks[chunk])];
    const std::size_t row = static_cast<std::size_t>(r % gdm::rows_per_pattern);
    bool breaks = false;
    // The row's speed is set before any of its ticks.
    for (int c = 0; c < mod_.chn && xp != nullptr && r < rows; ++c) {
      const int track = xp->index[c];
      if (track < 0 || track >= mod_.trk || mod_.xxt[track] == nullptr ||
          r >= mod_.xxt[track]->rows)
        continue;
      const xmp_event& e = mod_.xxt[track]->event[r];
      for (const auto& [type, param] : {std::pair{e.fxt, e.fxp}, std::pair{e.f2t, e.f2p}})
        if (param != 0 &&
            (type == xfx::s3m_speed || (type == xfx::speed && (rules_.speed_only || param < 0x20))))
          speed_ = param;
    }
    for (int c = 0; c < mod_.chn && c < gdm::max_channels && xp != nullptr && r < rows; ++c) {
      const int track = xp->index[c];
      if (track < 0 || track >= mod_.trk || mod_.xxt[track] == nullptr ||
          r >= mod_.xxt[track]->rows)
        continue;
      const xmp_event& e = mod_.xxt[track]->event[r];
      gdm::Cell cell;
      convert_cell(e, channels_[static_cast<std::size_t>(c)], cell, emit);
      if (!emit) continue;
      if (mod_.xxc[c].flg & XMP_CHANNEL_MUTE) continue;
      if (cell.effect == gdm::fx::pattern_break || cell.effect == gdm::fx::position_jump)
        breaks = true;
      if (cell.effect == gdm::fx::pattern_break && chunk + 1 < chunks.size())
        lost_.add("pattern breaks inside patterns of more than 64 rows");
      out[row][static_cast<std::size_t>(c)] = cell;
      if (!cell.empty()) channel_count_ = std::max(channel_count_, static_cast<std::size_t>(c) + 1);
    }
    // A pattern that ends before its 64th row goes on to the next order there.
    const bool last_row = r == rows - 1;
    if (emit && last_row && row + 1 < gdm::rows_per_pattern && !breaks) {
      bool placed = false;
      for (std::size_t c = 0; c < gdm::max_channels && !placed; ++c) {
        gdm::Cell& cell = out[row][c];
        if (cell.effect != gdm::fx::none) continue;
        cell.effect = gdm::fx::pattern_break;
        cell.param = 0;
        channel_count_ = std::max(channel_count_, c + 1);
        placed = true;
      }
      if (!placed) lost_.add("the end of a pattern of " + std::to_string(rows) + " rows");
    }
  }
}

ConvertedModule Converter::run() {
  out_.title = ascii(mod_.name, 31);
  out_.speed = static_cast<std::uint8_t>(std::clamp(mod_.spd, 1, 255));
  out_.bpm = static_cast<std::uint8_t>(std::clamp(mod_.bpm, 32, 255));
  if (mod_.bpm < 32) lost_.add("a tempo below 32");
  out_.breaks_past_row_9 = true;
  make_samples();
  plan_orders();
  // Twice through: first the notes each sample plays (to fit them and its rate into GDM's
  // range), then the patterns themselves, each in the order the song first plays it, so that
  // an effect's remembered value is the one the tracker would have.
  for (const bool emit : {false, true}) {
    collecting_ = !emit;
    channels_.assign(static_cast<std::size_t>(std::max(mod_.chn, 1)), ChannelState{});
    global_volume_ = mod_.gvl > 0 ? std::min(mod_.gvl, 64) : 64;
    speed_ = std::max(mod_.spd, 1);
    converted_.assign(chunks_.size(), false);
    std::vector<int> sequence = played_orders_;
    for (int p = 0; p < static_cast<int>(chunks_.size()); ++p) sequence.push_back(p);
    for (const int p : sequence) {
      if (converted_[static_cast<std::size_t>(p)]) continue;
      converted_[static_cast<std::size_t>(p)] = true;
      convert_pattern(p, emit);
    }
    if (!emit) {
      // Each sample's rate, and the octaves its notes move by to stay within GDM's range.
      for (const auto& [key, index] : sample_of_sub_) {
        const auto [instrument, sub] = key;
        gdm::Sample& s = out_.samples[static_cast<std::size_t>(index - 1)];
        if (sub >= mod_.xxi[instrument].nsm) continue;
        const xmp_subinstrument& si = mod_.xxi[instrument].sub[sub];
        const double rate = rules_.c5spd * std::pow(2.0, (si.xpo + si.fin / 128.0) / 12.0);
        int shift = 0;
        const int low = sample_low_[static_cast<std::size_t>(index)],
                  high = sample_high_[static_cast<std::size_t>(index)];
        if (low <= high) {
          while (high + shift > highest_note &&
                 rate * std::pow(2.0, (-shift + 12) / 12.0) <= 65535.0)
            shift -= 12;
          while (low + shift < lowest_note && rate * std::pow(2.0, (-shift - 12) / 12.0) >= 16.0)
            shift += 12;
        }
        double shifted = rate * std::pow(2.0, -shift / 12.0);
        while (shifted > 65535.0) {
          shifted /= 2;
          shift += 12;
        }
        sample_shift_[static_cast<std::size_t>(index)] = shift;
        s.c4_rate = pitch_rate(shifted);
      }
    }
  }
  if (mod_.chn > gdm::max_channels) lost_.add("channels past the 32nd");
  if (channel_count_ == 0) {
    // A module without a note: one channel holding its speed.
    out_.patterns[0][0][0].effect = gdm::fx::set_speed;
    out_.patterns[0][0][0].param = out_.speed;
    channel_count_ = 1;
  }
  for (std::size_t c = 0; c < channel_count_; ++c) {
    const int pan = mod_.xxc[c].pan;
    out_.pans.push_back(static_cast<std::uint8_t>(
        std::clamp(static_cast<int>(std::lround((pan - 128) / 16.0 + 8)), 0, 15)));
  }
  if (mod_.gvl != 64 && mod_.gvl >= 0) {
    gdm::Cell& first = out_.patterns[out_.orders[0]][0][0];
    if (first.effect == gdm::fx::none) {
      first.effect = gdm::fx::global_volume;
      first.param = static_cast<std::uint8_t>(std::min(mod_.gvl, 64));
    } else {
      lost_.add("the global volume");
    }
  }
  ConvertedModule converted;
  converted.module = std::move(out_);
  converted.lost = lost_.take();
  return converted;
}

// The signatures each format's files carry, checked before libxmp sees the bytes: its probe
// runs every loader it has on them.
bool has_signature(const std::vector<std::uint8_t>& b, TrackerFormat format) {
  switch (format) {
    case TrackerFormat::mod: {
      if (b.size() < 1084) return false;
      const std::string tag(reinterpret_cast<const char*>(b.data()) + 1080, 4);
      if (tag == "M.K." || tag == "M!K!" || tag == "M&K!" || tag == "FLT4" || tag == "FLT8" ||
          tag == "4CHN" || tag == "6CHN" || tag == "8CHN" || tag == "CD81" || tag == "OKTA" ||
          tag == "OCTA")
        return true;
      const auto digit = [](char c) { return c >= '0' && c <= '9'; };
      return (digit(tag[0]) && tag.substr(1) == "CHN") ||
             (digit(tag[0]) && digit(tag[1]) && (tag.substr(2) == "CH" || tag.substr(2) == "CN")) ||
             (tag.substr(0, 3) == "TDZ" && digit(tag[3]));
    }
    case TrackerFormat::s3m: return b.size() > 48 && std::memcmp(b.data() + 44, "SCRM", 4) == 0;
    case TrackerFormat::xm:
      return b.size() > 60 && std::memcmp(b.data(), "Extended Module: ", 17) == 0;
  }
  return false;
}

std::string a_module(TrackerFormat format) {
  return std::string(format == TrackerFormat::mod ? "a " : "an ") + format_name(format) + " module";
}

const char* loader_name(TrackerFormat format) {
  switch (format) {
    case TrackerFormat::mod: return "Amiga Protracker/Compatible";
    case TrackerFormat::s3m: return "Scream Tracker 3";
    case TrackerFormat::xm: return "Fast Tracker II";
  }
  return "";
}

}  // namespace

const char* format_name(TrackerFormat format) {
  switch (format) {
    case TrackerFormat::mod: return "MOD";
    case TrackerFormat::s3m: return "S3M";
    case TrackerFormat::xm: return "XM";
  }
  return "";
}

bool convert_module(const std::vector<std::uint8_t>& bytes, TrackerFormat format,
                    ConvertedModule& converted, std::string& error) {
  if (!has_signature(bytes, format)) {
    error = "not " + a_module(format) + " (its signature is missing)";
    return false;
  }
  xmp_test_info test{};
  if (xmp_test_module_from_memory(bytes.data(), static_cast<long>(bytes.size()), &test) != 0 ||
      std::strcmp(test.type, loader_name(format)) != 0) {
    error = "libxmp does not read it as " + a_module(format);
    return false;
  }
  const std::unique_ptr<std::remove_pointer_t<xmp_context>, void (*)(xmp_context)> context(
      xmp_create_context(), xmp_free_context);
  if (xmp_load_module_from_memory(context.get(), bytes.data(), static_cast<long>(bytes.size())) !=
      0) {
    error = "libxmp cannot load it as " + a_module(format);
    return false;
  }
  xmp_module_info info{};
  xmp_get_module_info(context.get(), &info);
  const xmp_module& mod = *info.mod;
  if (mod.chn < 1) {
    error = "the module has no channels";
    xmp_release_module(context.get());
    return false;
  }
  Converter converter(mod, rules_of(format, mod, bytes));
  converted = converter.run();
  xmp_release_module(context.get());
  try {
    (void)gdm::write_gdm(converted.module);
  } catch (const gdm::WriteError& e) {
    error = std::string("the converted module cannot be written: ") + e.what();
    return false;
  }
  return true;
}

}  // namespace issue
