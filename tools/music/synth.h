// The instruments of the songs, synthesised as 8-bit samples by our own code. The same
// description always gives the same bytes: noise comes from a fixed-seed shift register, and
// nothing reads a clock.
//
// Pitched waves are drawn with a period of 64 samples at a C-4 rate of 16744 Hz, so note C-4
// sounds at 261.6 Hz (concert pitch) whatever the wave. Drums are drawn at the same rate and
// sound as drawn when played at C-4. All times are as heard at C-4: a higher note plays the
// sample faster and so shortens its envelope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdm_writer.h"

namespace synth {

enum class Wave {
  square,  // 50 % pulse
  pulse,   // pulse of the given duty cycle
  triangle,
  saw,
  sine,
  bass,   // sawtooth through a gentle low-pass: a round bass
  noise,  // white noise from a 16-bit shift register
  kick,   // sine falling from tone to drop Hz, with a short click
  snare,  // a tone body under a noise burst
  hat,    // high-passed noise
};

inline constexpr std::uint16_t c4_rate = 16744;
inline constexpr int period = 64;  // samples per cycle of a pitched wave

struct Instrument {
  std::string name;
  Wave wave = Wave::square;
  int volume = 64;       // default volume 0..64
  double gain = 0.9;     // peak level, fraction of full scale
  double duty = 0.5;     // pulse: fraction of the cycle high
  double attack_ms = 0;  // rise from silence to the peak
  // Looped sounds: fall from the peak to the sustain level in decay_ms, then hold it for ever.
  bool loop = false;
  double decay_ms = 0;
  double sustain = 1.0;  // 0..1
  // Sounds that end: hold the peak for hold_ms, then die away to silence by length_ms.
  double hold_ms = 0;
  double length_ms = 300;
  double tone_hz = 0;           // kick: start pitch (default 150); snare: body pitch (default 180)
  double drop_hz = 0;           // kick: end pitch (default 45)
  std::uint16_t seed = 0xACE1;  // noise: shift-register start state, not 0
};

// The sample an instrument sounds from, named after it.
gdm::Sample render(const Instrument& instrument);

}  // namespace synth
