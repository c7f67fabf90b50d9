/*
 * Turns an instrument description into signed 8-bit PCM. render takes one of two paths: a looping
 * sound gets its attack and decay followed by one loop at the sustain level, while a sound that
 * ends is drawn raw, scaled to peak 1 and shaped by a hold and an exponential fall. The raw
 * material is a repeated single cycle for pitched waves and shift-register noise or a drum recipe
 * for the rest. Work is done in doubles around -1..1, and rounding to bytes comes last.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

#include "formats/ascii_case.h"

namespace synth {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double rate = c4_rate;
constexpr std::size_t noise_loop = 4096;  // a looped noise repeats every quarter second
constexpr std::size_t end_fade = 64;      // samples faded out at the end of a sound that ends
constexpr double floor_level = 0.01;      // a sound that ends has died to 1 % at its length

// Negative times count as 0. For example, 300 ms gives 300 * 16744 / 1000 = 5023.2, so 5023
// samples.
std::size_t samples_of(double ms) {
  return static_cast<std::size_t>(std::lround(std::max(0.0, ms) * rate / 1000.0));
}

// A 16-bit shift register (taps 16, 14, 13, 11): one step per call, giving -1 or +1.
struct Noise {
  // Must not start at 0: the feedback bit would then stay 0 and the output would be a constant -1.
  // From 0xACE1 the taps give 0, so the next state is 0x5670 and the first value is -1.
  std::uint16_t state;
  double next() {
    const unsigned bit = (state ^ (state >> 2) ^ (state >> 3) ^ (state >> 5)) & 1u;
    state = static_cast<std::uint16_t>((state >> 1) | (bit << 15));
    return (state & 1u) != 0 ? 1.0 : -1.0;
  }
};

// One cycle of a pitched wave, peak 1, no DC offset.
std::vector<double> cycle(const Instrument& in) {
  std::vector<double> c(period);
  for (int i = 0; i < period; ++i) {
    const double ph = static_cast<double>(i) / period;
    switch (in.wave) {
      case Wave::square: c[static_cast<std::size_t>(i)] = ph < 0.5 ? 1.0 : -1.0; break;
      case Wave::pulse: c[static_cast<std::size_t>(i)] = ph < in.duty ? 1.0 : -1.0; break;
      case Wave::triangle:
        c[static_cast<std::size_t>(i)] = ph < 0.5 ? -1.0 + 4.0 * ph : 3.0 - 4.0 * ph;
        break;
      case Wave::saw:
      case Wave::bass: c[static_cast<std::size_t>(i)] = 2.0 * ph - 1.0; break;
      default: c[static_cast<std::size_t>(i)] = std::sin(2.0 * pi * ph); break;
    }
  }
  if (in.wave == Wave::bass) {
    // A one-pole low-pass run over the repeating saw until it settles; keep its last cycle.
    double y = 0.0;
    // y carries over from pass to pass, so the start-up transient fades, and each pass overwrites
    // out until the last one remains.
    std::vector<double> out(period);
    for (int pass = 0; pass < 8; ++pass)
      for (std::size_t i = 0; i < c.size(); ++i) out[i] = y += 0.3 * (c[i] - y);
    c = out;
  }
  // Centre the cycle, then scale it to peak 1. A pulse with duty 0.25 has mean -0.5, so its levels
  // become 1.5 and -0.5, then 1 and -1/3. If all samples are equal they become 0, and the peak
  // test avoids dividing by zero.
  double mean = 0.0;
  for (const double v : c) mean += v;
  mean /= period;
  double peak = 0.0;
  for (double& v : c) peak = std::max(peak, std::fabs(v -= mean));
  if (peak > 0.0)
    for (double& v : c) v /= peak;
  return c;
}

// The raw sound of a sound that ends, before its envelope: drums are shaped here.
std::vector<double> drum(const Instrument& in, std::size_t n) {
  std::vector<double> s(n);
  Noise noise{in.seed};
  // A tone or drop of 0 selects the default pitch.
  const double tone = in.tone_hz > 0 ? in.tone_hz : (in.wave == Wave::kick ? 150.0 : 180.0);
  const double drop = in.drop_hz > 0 ? in.drop_hz : 45.0;
  double phase = 0.0, last = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double white = noise.next();
    switch (in.wave) {
      case Wave::kick: {
        // Phase is summed in cycles, sample by sample, so the falling pitch bends the sine without
        // jumps.
        phase += (drop + (tone - drop) * std::exp(-t / 0.035)) / rate;
        const double click = t < 0.003 ? 0.4 * white * (1.0 - t / 0.003) : 0.0;
        s[i] = std::sin(2.0 * pi * phase) + click;
        break;
      }
      case Wave::snare:
        phase += tone / rate;
        // The body has its own fast decay, so the noise outlasts it; the noise is faded later by
        // the envelope in render.
        s[i] = 0.55 * std::sin(2.0 * pi * phase) * std::exp(-t / 0.045) + 0.7 * white;
        break;
      case Wave::hat:
        // The difference of neighbouring noise values cancels slow movement and keeps the hiss.
        s[i] = 0.5 * (white - last);
        last = white;
        break;
      default: s[i] = white; break;
    }
  }
  return s;
}

std::int8_t to_byte(double v) {
  // The limits are long literals because lround returns long and clamp needs one common type.
  return static_cast<std::int8_t>(std::clamp(std::lround(v * 127.0), -128L, 127L));
}

bool pitched(Wave w) {
  return w != Wave::noise && w != Wave::kick && w != Wave::snare && w != Wave::hat;
}

std::string dos_name(const std::string& name) {
  return ascii::to_upper(name.substr(0, 8)) + ".SMP";
}

}  // namespace

gdm::Sample render(const Instrument& in) {
  gdm::Sample s;
  s.name = in.name.substr(0, 31);
  s.file_name = dos_name(in.name);
  s.c4_rate = c4_rate;
  s.volume = static_cast<std::uint8_t>(std::clamp(in.volume, 0, 64));
  const std::size_t attack = samples_of(in.attack_ms);

  if (in.loop) {
    // Attack and decay, rounded up to whole cycles, then one loop at the sustain level.
    const std::size_t decay = samples_of(in.decay_ms);
    const std::size_t unit = pitched(in.wave) ? period : noise_loop;
    // Rounding up makes the loop start at phase 0 and span a whole unit, so its end joins its
    // start. A 10 ms attack without decay is 167 samples, which gives a body of 192, three cycles
    // of 64.
    const std::size_t body = (attack + decay + unit - 1) / unit * unit;
    const std::size_t n = body + unit;
    const std::vector<double> wave = pitched(in.wave) ? cycle(in) : std::vector<double>{};
    Noise noise{in.seed};
    std::vector<double> loop_noise(noise_loop);
    for (double& v : loop_noise) v = noise.next();
    for (std::size_t i = 0; i < n; ++i) {
      // Samples added by the rounding, and the loop itself, stay at the sustain level. A zero
      // attack or decay skips its branch, and with it the division by zero.
      double env = in.sustain;
      if (i < attack) env = static_cast<double>(i) / static_cast<double>(attack);
      else if (i < attack + decay)
        env =
            1.0 - (1.0 - in.sustain) * static_cast<double>(i - attack) / static_cast<double>(decay);
      const double v = pitched(in.wave) ? wave[i % period] : loop_noise[i % noise_loop];
      s.pcm.push_back(to_byte(v * env * in.gain));
    }
    s.looped = true;
    s.loop_start = static_cast<std::uint32_t>(body);
    s.loop_end = static_cast<std::uint32_t>(n);
    return s;
  }

  // At least one sample comes before the end fade, however short the length.
  const std::size_t n = std::max<std::size_t>(samples_of(in.length_ms), end_fade + 1);
  const std::size_t hold_end = std::min(n, attack + samples_of(in.hold_ms));
  std::vector<double> raw;
  if (pitched(in.wave)) {
    const std::vector<double> wave = cycle(in);
    for (std::size_t i = 0; i < n; ++i) raw.push_back(wave[i % period]);
  } else {
    raw = drum(in, n);
  }
  // Scaling by the measured peak lets gain set the level even where parts add up, as the snare's
  // tone and noise do.
  double peak = 0.0;
  for (const double v : raw) peak = std::max(peak, std::fabs(v));
  // The fall runs from hold_end to n. Halfway through, the level is 0.01 to the power 0.5, which
  // is 0.1.
  const double tail = static_cast<double>(std::max<std::size_t>(1, n - hold_end));
  for (std::size_t i = 0; i < n; ++i) {
    double env = 1.0;
    if (i < attack) env = static_cast<double>(i) / static_cast<double>(attack);
    else if (i >= hold_end) env = std::pow(floor_level, static_cast<double>(i - hold_end) / tail);
    // The exponential stops near 1 %, not at 0, so the last 64 samples are also scaled from 63/64
    // down to 0 to avoid a click.
    if (i + end_fade >= n) env *= static_cast<double>(n - 1 - i) / end_fade;
    s.pcm.push_back(to_byte(raw[i] / (peak > 0.0 ? peak : 1.0) * env * in.gain));
  }
  return s;
}

}  // namespace synth
