// Tracker modules made into the reader's module format: for a MOD of 4 and of 8 channels, an S3M
// and an XM written here, each using most of its format's effects, the converted module played
// by libxmp sounds as the original played by libxmp over the whole song, each channel alone: the
// same length, the same loudness envelope (10 ms windows within 1.5 dB wherever the original is
// above -40 dB), the same pitch (within 3 cents) and the same spectrum (third-octave bands within 2
// dB wherever the original is within 30 dB of its strongest band). What GDM cannot hold is said,
// one line per module, and the build says it for a module of music/, once for a module issue.txt
// names twice.
#include <gtest/gtest.h>

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "gdm_writer.h"
#include "issue_fixture.h"
#include "module_convert.h"
#include "tracker_writer.h"

namespace {

using tracker::Cell;
using tracker::Module;
using tracker::Pattern;

constexpr int rate = 44100;

struct Render {
  std::vector<float> samples;  // mono, -1..1
  double seconds = 0;
};

// The whole song once through, mono, as the reader's player mixes it; with solo >= 0, that
// channel alone.
Render render(const std::vector<std::uint8_t>& bytes, int solo = -1) {
  Render out;
  xmp_context ctx = xmp_create_context();
  EXPECT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
  EXPECT_EQ(xmp_start_player(ctx, rate, XMP_FORMAT_MONO), 0);
  xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
  if (solo >= 0)
    for (int c = 0; c < XMP_MAX_CHANNELS; ++c) xmp_channel_mute(ctx, c, c == solo ? 0 : 1);
  xmp_frame_info info{};
  while (xmp_play_frame(ctx) == 0) {
    xmp_get_frame_info(ctx, &info);
    if (info.loop_count > 0 || out.samples.size() > 120u * rate) break;
    const auto* pcm = static_cast<const std::int16_t*>(info.buffer);
    for (int i = 0; i < info.buffer_size / 2; ++i) out.samples.push_back(pcm[i] / 32768.0f);
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  out.seconds = static_cast<double>(out.samples.size()) / rate;
  return out;
}

double decibels(double power) { return 10.0 * std::log10(std::max(power, 1e-12)); }

// The loudness of each 10 ms window, in dB of full scale.
std::vector<double> envelope(const Render& r) {
  std::vector<double> out;
  constexpr std::size_t window = rate / 100;
  for (std::size_t at = 0; at + window <= r.samples.size(); at += window) {
    double sum = 0;
    for (std::size_t i = at; i < at + window; ++i) sum += r.samples[i] * r.samples[i];
    out.push_back(decibels(sum / window));
  }
  return out;
}

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t j = 0; j < len / 2; ++j) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// The song's power in third-octave bands from 50 Hz to 16 kHz (Hann windows of 4096, averaged),
// in dB.
std::vector<double> spectrum(const Render& r) {
  constexpr std::size_t size = 4096;
  std::vector<double> power(size / 2, 0.0);
  for (std::size_t at = 0; at + size <= r.samples.size(); at += size / 2) {
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < size; ++i)
      a[i] = r.samples[at + i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / size));
    fft(a);
    for (std::size_t k = 0; k < size / 2; ++k) power[k] += std::norm(a[k]);
  }
  std::vector<double> bands;
  for (double low = 50; low < 16000; low *= std::pow(2.0, 1.0 / 3)) {
    const double high = low * std::pow(2.0, 1.0 / 3);
    double sum = 0;
    for (std::size_t k = 0; k < size / 2; ++k) {
      const double f = static_cast<double>(k) * rate / size;
      if (f >= low && f < high) sum += power[k];
    }
    bands.push_back(decibels(sum));
  }
  return bands;
}

// How far the second render's pitch lies from the first's, in cents: the shift of its long-term
// spectrum (16384-point windows, on a scale of cents from 60 Hz to 5 kHz) that matches the first
// best (normalised correlation), within half a semitone.
double pitch_shift_cents(const Render& a, const Render& b) {
  constexpr std::size_t size = 16384;
  constexpr double low = 60, cents = 7400;  // 60 Hz to about 4.3 octaves up
  auto scale = [&](const Render& r) {
    std::vector<double> power(size / 2, 0.0);
    for (std::size_t at = 0; at + size <= r.samples.size(); at += size / 2) {
      std::vector<std::complex<double>> x(size);
      for (std::size_t i = 0; i < size; ++i)
        x[i] = r.samples[at + i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / size));
      fft(x);
      for (std::size_t k = 0; k < size / 2; ++k) power[k] += std::abs(x[k]);
    }
    std::vector<double> out(static_cast<std::size_t>(cents));
    for (std::size_t c = 0; c < out.size(); ++c) {
      const double bin = low * std::pow(2.0, static_cast<double>(c) / 1200.0) * size / rate;
      const auto k = static_cast<std::size_t>(bin);
      const double t = bin - static_cast<double>(k);
      out[c] = k + 1 < power.size() ? power[k] * (1 - t) + power[k + 1] * t : 0;
    }
    return out;
  };
  const std::vector<double> sa = scale(a), sb = scale(b);
  double best = -1, best_shift = 0;
  for (int shift = -50; shift <= 50; ++shift) {
    double sum = 0, na = 0, nb = 0;
    for (std::size_t c = 50; c + 50 < sa.size(); ++c) {
      const double y = sb[static_cast<std::size_t>(static_cast<int>(c) + shift)];
      sum += sa[c] * y;
      na += sa[c] * sa[c];
      nb += y * y;
    }
    const double match = na > 0 && nb > 0 ? sum / std::sqrt(na * nb) : 0;
    if (match > best) best = match, best_shift = shift;
  }
  return best_shift;
}

// The converted module sounds as the original does, within the tolerances above: the whole
// mix, and each channel alone.
void expect_same_channel(const std::vector<std::uint8_t>& original,
                         const std::vector<std::uint8_t>& converted, const std::string& what,
                         int solo) {
  const Render a = render(original, solo), b = render(converted, solo);
  ASSERT_GT(a.seconds, 2.0) << what;
  EXPECT_NEAR(b.seconds, a.seconds, 0.01 * a.seconds) << what;
  const std::vector<double> ea = envelope(a), eb = envelope(b);
  std::size_t compared = 0, off = 0;
  double worst = 0;
  for (std::size_t i = 0; i < std::min(ea.size(), eb.size()); ++i) {
    if (ea[i] < -40) continue;
    ++compared;
    const double d = std::abs(ea[i] - eb[i]);
    worst = std::max(worst, d);
    if (d > 1.5) ++off;
  }
  if (compared == 0) {
    // A channel the song leaves silent stays so.
    EXPECT_LT(*std::max_element(eb.begin(), eb.end()), -40.0) << what;
    return;
  }
  EXPECT_EQ(off, 0u) << what << ": " << off << " of " << compared
                     << " windows differ by more than 1.5 dB (worst " << worst << " dB)";
  EXPECT_LE(std::abs(pitch_shift_cents(a, b)), 3.0) << what << ": the pitch moved";
  const std::vector<double> sa = spectrum(a), sb = spectrum(b);
  const double top = *std::max_element(sa.begin(), sa.end());
  for (std::size_t k = 0; k < sa.size(); ++k) {
    if (sa[k] < top - 30) continue;
    EXPECT_NEAR(sb[k], sa[k], 2.0) << what << ": band " << k << " (from "
                                   << 50 * std::pow(2.0, static_cast<double>(k) / 3.0) << " Hz)";
  }
}

void expect_same_sound(const std::vector<std::uint8_t>& original,
                       const std::vector<std::uint8_t>& converted, const std::string& what,
                       int channels) {
  for (int c = 0; c < channels; ++c)
    expect_same_channel(original, converted, what + ", channel " + std::to_string(c), c);
}

std::vector<std::uint8_t> converted(const std::vector<std::uint8_t>& bytes,
                                    issue::TrackerFormat format, std::vector<std::string>& lost) {
  issue::ConvertedModule c;
  std::string error;
  EXPECT_TRUE(issue::convert_module(bytes, format, c, error)) << error;
  lost = c.lost;
  return gdm::write_gdm(c.module);
}

double square(double t) { return t < 0.5 ? 1.0 : -1.0; }
double saw(double t) { return 2 * t - 1; }
double sine(double t) { return std::sin(2 * M_PI * t); }

Cell note(int n, int instrument, int effect = -1, int param = 0) {
  Cell c;
  c.note = n;
  c.instrument = instrument;
  c.effect = effect;
  c.param = param;
  return c;
}
Cell fx(int effect, int param) {
  Cell c;
  c.effect = effect;
  c.param = param;
  return c;
}
constexpr int C2 = 25, E2 = 29, G2 = 32, C3 = 37, A2 = 34, D3 = 39;  // C-0 = 1

// A ProTracker module: arpeggio, pitch slides (their memory too), tone portamento, vibrato,
// tremolo, volume slides (and their memory), set volume, sample offset, retrigger, note cut and
// delay, fine slides, a pattern loop, speed and tempo, a break to row 12 and a jump back.
Module protracker_song(int channels) {
  Module m;
  m.title = "convert test";
  m.channels = channels;
  m.samples = {tracker::looped_wave("square", 32, 8, square),
               tracker::looped_wave("saw", 64, 4, saw), tracker::noise_burst("noise", 3000),
               tracker::looped_wave("sine", 64, 4, sine)};
  m.samples[1].finetune = 3;
  m.samples[3].volume = 48;
  Pattern p0(channels), p1(channels);
  for (int r = 0; r < 64; r += 8) p0.at(r, 0) = note(r % 16 == 0 ? C2 : G2, 1, 0x0C, 40);
  for (int r = 1; r < 64; ++r)
    if (r % 8 != 0)
      p0.at(r, 0) = fx(0x0A, r % 8 == 1 ? 0x02 : 0x00);  // A02, then A00 from its memory
  p0.at(0, 1) = note(E2, 2, 0x00, 0x37);
  for (int r = 1; r < 8; ++r) p0.at(r, 1) = fx(0x00, 0x37);
  p0.at(16, 1) = note(A2, 2, 0x01, 0x02);
  for (int r = 17; r < 24; ++r) p0.at(r, 1) = fx(0x01, 0x00);
  p0.at(24, 1) = note(A2, 2, 0x02, 0x03);
  p0.at(32, 1) = note(E2, 2, 0x0E, 0x13);  // fine slide up
  p0.at(33, 1) = fx(0x0E, 0x23);
  p0.at(40, 1) = note(C3, 2, 0x0E, 0x93);  // retrigger every 3 ticks
  p0.at(48, 1) = note(G2, 2, 0x0E, 0xC3);  // cut at tick 3
  p0.at(56, 1) = note(C3, 2, 0x0E, 0xD2);  // delay by 2 ticks
  for (int r = 0; r < 64; r += 16) p0.at(r, 2) = note(C2, 3, 0x09, r == 32 ? 0x04 : 0x00);
  p0.at(0, 3) = note(C2, 4);
  p0.at(8, 3) = note(C3, 4, 0x03, 0x08);
  for (int r = 9; r < 16; ++r) p0.at(r, 3) = fx(0x03, 0x00);
  p0.at(16, 3) = fx(0x04, 0x46);
  for (int r = 17; r < 24; ++r) p0.at(r, 3) = fx(0x04, 0x00);
  p0.at(24, 3) = fx(0x07, 0x48);
  p0.at(32, 3) = note(D3, 4, 0x0E, 0xA4);  // fine volume up, down
  p0.at(36, 3) = fx(0x0E, 0xB8);
  p0.at(63, 3) = fx(0x0D, 0x12);  // to row 12 of the next pattern
  if (channels > 4)
    for (int r = 0; r < 64; r += 4)
      p0.at(r, channels - 1) = note(r % 8 == 0 ? C3 : G2, 4, 0x0C, 20);
  p1.at(0, 0) = note(C2, 1, 0x0F, 0x04);
  p1.at(12, 0) = note(E2, 1, 0x0E, 0x60);  // a loop from here...
  p1.at(16, 0) = fx(0x0E, 0x61);           // ...played twice
  p1.at(20, 0) = note(G2, 1, 0x0F, 0x8C);  // tempo 140
  p1.at(24, 1) = note(C3, 2, 0x05, 0x02);
  p1.at(28, 2) = note(C2, 3);
  p1.at(32, 3) = note(C3, 4, 0x06, 0x20);
  p1.at(40, 0) = note(C2, 1, 0x0B, 0x00);  // back to the start: the song's end
  m.patterns = {p0, p1};
  m.orders = {0, 1};
  return m;
}

TEST(ModuleConvert, ProTrackerModulesSoundAsTheirOriginals) {
  for (const int channels : {4, 8}) {
    const std::vector<std::uint8_t> original = tracker::write_mod(protracker_song(channels));
    std::vector<std::string> lost;
    const std::vector<std::uint8_t> gdm = converted(original, issue::TrackerFormat::mod, lost);
    expect_same_sound(original, gdm, std::to_string(channels) + "-channel MOD", channels);
    // libxmp plays the 4-channel module as ProTracker would, the other as Scream Tracker.
    if (channels == 4)
      EXPECT_EQ(lost, std::vector<std::string>{
                          "ProTracker's vibrato and tremolo resting on each row's first tick"});
    else EXPECT_TRUE(lost.empty()) << lost.front();
  }
}

// A Scream Tracker 3 module: its speed and tempo, volume slides with the one memory most of
// its effects share, fine and extra fine slides, arpeggio, tremor, retrigger, the volume column,
// global volume, panning, a note off, a break to row 20, a 16-bit sample.
Module scream_tracker_song() {
  Module m;
  m.title = "s3m test";
  m.channels = 4;
  m.speed = 5;
  m.tempo = 130;
  m.samples = {tracker::looped_wave("square", 32, 8, square),
               tracker::looped_wave("saw", 64, 4, saw, true), tracker::noise_burst("noise", 4000),
               tracker::looped_wave("sine", 64, 4, sine)};
  m.samples[1].c2spd = 16726;
  m.samples[3].c2spd = 7000;
  Pattern p0(4), p1(4);
  for (int r = 0; r < 64; r += 8) {
    p0.at(r, 0) = note(r % 16 == 0 ? C3 : G2, 1);
    p0.at(r, 0).volume = 48;
    p0.at(r + 1, 0) = fx('D', r == 0 ? 0x03 : 0x00);  // D03, then D00 from the shared memory
    p0.at(r + 2, 0) = fx('D', 0x00);
  }
  p0.at(0, 1) = note(E2, 2, 'J', 0x47);
  for (int r = 1; r < 8; ++r) p0.at(r, 1) = fx('J', 0x00);
  p0.at(8, 1) = note(A2, 2, 'F', 0x06);
  p0.at(12, 1) = fx('E', 0xF4);  // fine slide down
  p0.at(13, 1) = fx('F', 0xE8);  // extra fine slide up
  p0.at(16, 1) = note(C3, 2, 'Q', 0x03);
  p0.at(24, 1) = note(G2, 2, 'I', 0x21);
  p0.at(32, 1) = note(C3, 2, 'S', 0xC2);
  p0.at(40, 1) = note(E2, 2, 'K', 0x02);
  p0.at(48, 1) = note(tracker::key_off, 0);
  for (int r = 0; r < 64; r += 16) p0.at(r, 2) = note(C3, 3, 'O', r == 16 ? 0x08 : 0x00);
  p0.at(0, 3) = note(C2, 4, 'X', 0x20);
  p0.at(8, 3) = note(C3, 4, 'G', 0x10);
  p0.at(16, 3) = fx('H', 0x38);
  p0.at(24, 3) = fx('R', 0x46);
  p0.at(32, 3) = fx('V', 0x30);
  p0.at(40, 3) = note(G2, 4, 'L', 0x04);
  p0.at(63, 3) = fx('C', 0x20);
  p1.at(20, 0) = note(C3, 1, 'A', 0x03);
  p1.at(24, 1) = note(G2, 2, 'T', 0x96);
  p1.at(28, 2) = note(C2, 3, 'S', 0xD2);
  p1.at(32, 3) = note(E2, 4, 'V', 0x40);
  p1.at(48, 0) = note(C2, 1, 'B', 0x00);
  m.patterns = {p0, p1};
  m.orders = {0, 1};
  return m;
}

TEST(ModuleConvert, ScreamTrackerModulesSoundAsTheirOriginals) {
  const std::vector<std::uint8_t> original = tracker::write_s3m(scream_tracker_song());
  std::vector<std::string> lost;
  const std::vector<std::uint8_t> gdm = converted(original, issue::TrackerFormat::s3m, lost);
  expect_same_sound(original, gdm, "S3M", 4);
  EXPECT_EQ(lost, std::vector<std::string>{"16-bit samples (made 8-bit)"});
}

// A FastTracker 2 module of Amiga slides: the volume column (volumes, slides, vibrato), a key
// off, a multi-sample instrument, a ping-pong loop, a 16-bit sample, speed and tempo, global
// volume, a pattern of 32 rows, extra fine slides.
Module fasttracker_song() {
  Module m;
  m.title = "xm test";
  m.channels = 4;
  m.linear = false;
  m.speed = 6;
  m.tempo = 125;
  tracker::Instrument lead{"lead", {tracker::looped_wave("square", 32, 8, square)}, {}, false};
  tracker::Instrument bass{"bass", {tracker::looped_wave("saw", 64, 4, saw, true)}, {}, false};
  bass.samples[0].relative_note = -12;
  bass.samples[0].finetune = 20;
  tracker::Instrument kit{
      "kit",
      {tracker::noise_burst("noise", 3000), tracker::looped_wave("sine", 64, 4, sine)},
      {},
      false};
  kit.key_map.assign(96, 0);
  for (int n = 36; n < 96; ++n)
    kit.key_map[static_cast<std::size_t>(n)] = 1;  // from C-3 up: the sine
  tracker::Instrument pad{
      "pad",
      {tracker::looped_wave("tri", 64, 4,
                            [](double t) { return t < 0.5 ? 4 * t - 1 : 3 - 4 * t; })},
      {},
      false};
  pad.samples[0].loop_start = 64;
  pad.samples[0].loop_length = 128;
  pad.samples[0].ping_pong = true;
  m.instruments = {lead, bass, kit, pad};
  Pattern p0(4), p1(4, 32);
  for (int r = 0; r < 64; r += 8) {
    p0.at(r, 0) = note(r % 16 == 0 ? 49 : 56, 1);
    p0.at(r, 0).volume = 50;
    p0.at(r + 2, 0).xm_volume_byte = 0x62;  // the volume column's slide down by 2
    p0.at(r + 4, 0).xm_volume_byte = 0xB4;  // its vibrato
  }
  p0.at(0, 1) = note(37, 2, 0x00, 0x47);
  p0.at(8, 1) = note(44, 2, 0x01, 0x05);
  p0.at(16, 1) = note(44, 2, 0x21, 0x14);  // extra fine slide up
  p0.at(24, 1) = note(tracker::key_off, 0);
  p0.at(32, 1) = note(37, 2, 0x0A, 0x04);
  p0.at(33, 1) = fx(0x0A, 0x00);
  for (int r = 0; r < 64; r += 8) p0.at(r, 2) = note(r % 16 == 0 ? 25 : 61, 3);
  p0.at(0, 3) = note(49, 4);
  p0.at(16, 3) = note(56, 4, 0x03, 0x10);
  p0.at(32, 3) = fx(0x10, 0x30);  // global volume
  p0.at(48, 3) = note(49, 4, 0x0E, 0xC4);
  p1.at(0, 0) = note(49, 1, 0x0F, 0x05);
  p1.at(8, 1) = note(44, 2, 0x0F, 0x90);
  p1.at(16, 3) = note(56, 4, 0x10, 0x40);
  m.patterns = {p0, p1};
  m.orders = {0, 1};
  return m;
}

TEST(ModuleConvert, FastTrackerModulesSoundAsTheirOriginals) {
  const std::vector<std::uint8_t> original = tracker::write_xm(fasttracker_song());
  std::vector<std::string> lost;
  const std::vector<std::uint8_t> gdm = converted(original, issue::TrackerFormat::xm, lost);
  expect_same_sound(original, gdm, "XM", 4);
  EXPECT_EQ(lost, std::vector<std::string>{"16-bit samples (made 8-bit)"});
}

TEST(ModuleConvert, WhatGdmCannotHoldIsSaidOnceAModule) {
  Module m = fasttracker_song();
  m.linear = true;
  m.instruments[0].volume_envelope = true;
  m.patterns[0].at(40, 2) = fx(0x19, 0x20);  // pan slide
  m.patterns[0].at(44, 2) = fx(0x11, 0x02);  // global volume slide
  std::vector<std::string> lost;
  converted(tracker::write_xm(m), issue::TrackerFormat::xm, lost);
  for (const char* expected :
       {"volume envelopes (instrument 1)", "linear frequency slides (played as Amiga slides)",
        "pan slides", "global volume slides", "16-bit samples (made 8-bit)"})
    EXPECT_NE(std::find(lost.begin(), lost.end(), expected), lost.end()) << expected;

  // A ProTracker module whose slide runs past the top of its three octaves.
  Module mod = protracker_song(4);
  for (int r = 1; r < 12; ++r) mod.patterns[0].at(r, 2) = fx(0x01, 0x30);
  converted(tracker::write_mod(mod), issue::TrackerFormat::mod, lost);
  EXPECT_NE(std::find(lost.begin(), lost.end(),
                      "pitch slides past ProTracker's three octaves, where its players stop them"),
            lost.end());

  // The build says it in one line for the module, beside the module's other warnings.
  testing_support::FixtureIssue fixture("tracker-music");
  fixture.write("music/song.xm", tracker::write_xm(m));
  fixture.write("music/tune.mod", tracker::write_mod(protracker_song(4)));
  fixture.write("issue.txt",
                "name \"F\"\nnumber \"1\"\ndescription \"d\"\nintro \"tune.mod\" \"Moddy\"\n"
                "song_1 \"song.xm\"\nsong_2 \"tune.mod\" \"Moddy\"\n");
  issue::Findings findings;
  const issue::Checked c = fixture.check(findings);
  EXPECT_FALSE(findings.has_errors()) << testing_support::described(findings);
  int lines = 0;
  for (const issue::Finding& f : findings.list)
    if (f.file == fixture.shown("music/song.xm") &&
        f.message.find("without what GDM cannot hold") != std::string::npos)
      ++lines;
  EXPECT_EQ(lines, 1) << testing_support::described(findings);
  // The module the intro and song 2 both name: said once, with both lines.
  int of_tune = 0;
  for (const issue::Finding& f : findings.list)
    if (f.file == fixture.shown("music/tune.mod") &&
        f.message.find("without what GDM cannot hold") != std::string::npos) {
      ++of_tune;
      EXPECT_TRUE(f.message.ends_with(" (named by intro and song_2: lines 4 and 6 of " +
                                      fixture.shown("issue.txt") + ")"))
          << f.message;
    }
  EXPECT_EQ(of_tune, 1) << testing_support::described(findings);
  EXPECT_TRUE(
      testing_support::has_finding(findings, fixture, "music/song.xm", 0, 0, "no musician", true));
  EXPECT_EQ(c.words.musicians, "Moddy");
  // The modules are the reader's entries, the musician in the module's own field.
  const std::vector<std::uint8_t>& intro = c.entries.at("Q2INTRO.GDM");
  EXPECT_EQ(std::string(intro.begin() + 36, intro.begin() + 41), "Moddy");
}

TEST(ModuleConvert, FilesThatAreNotTheirFormatAreRefused) {
  issue::ConvertedModule c;
  std::string error;
  const std::vector<std::uint8_t> xm = tracker::write_xm(fasttracker_song());
  EXPECT_FALSE(issue::convert_module(xm, issue::TrackerFormat::mod, c, error));
  EXPECT_NE(error.find("not a MOD module"), std::string::npos) << error;
  EXPECT_FALSE(issue::convert_module(std::vector<std::uint8_t>(2000, 0), issue::TrackerFormat::s3m,
                                     c, error));
  EXPECT_NE(error.find("not an S3M module"), std::string::npos) << error;
}

}  // namespace
