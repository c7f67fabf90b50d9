// Music mixed in step with a clock rather than pulled by an audio device: the headless host's
// virtual time, or the window host's real time when no device could be opened. Platform-internal.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace machine {

class AudioPull {
 public:
  // From time t on, frame k of the output is due at t + k / rate.
  void start(const AudioFormat& format, double t) {
    on_ = true;
    format_ = format;
    format_.channels = std::clamp(format.channels, 1, 2);
    format_.rate = std::max(1, format.rate);
    start_ = t;
    frames_ = 0;
  }
  void stop() { on_ = false; }
  bool on() const { return on_; }
  const AudioFormat& format() const { return format_; }

  // Counts every frame due by time t as mixed, without mixing it.
  void skip_until(double t) {
    if (on_) frames_ = std::max(frames_, due(t));
  }

  // Mixes every frame due by time t, never ahead of it, handing each chunk of samples to sink
  // (samples, frames). With a limit, frames more than that many seconds late are skipped
  // rather than mixed all at once (after the process was stopped, say).
  template <typename Sink>
  void mix_until(double t, Sink sink, double late_limit = 0.0) {
    if (!on_) return;
    const std::int64_t due_frames = due(t);
    const auto limit = static_cast<std::int64_t>(late_limit * format_.rate);
    if (limit > 0 && due_frames - frames_ > limit) frames_ = due_frames - limit;
    // Room for stereo whatever the format says: the engine fills frames of its own device.
    buffer_.resize(static_cast<std::size_t>(chunk * 2));
    while (frames_ < due_frames) {
      const std::int64_t n = std::min(chunk, due_frames - frames_);
      render_audio(buffer_.data(), static_cast<int>(n));
      frames_ += n;
      sink(buffer_.data(), static_cast<int>(n));
    }
  }

  // Moves the music on by every frame due by time t, in the same chunks, without their samples
  // (advance_audio): for music nobody hears.
  void advance_until(double t) {
    if (!on_) return;
    const std::int64_t due_frames = due(t);
    while (frames_ < due_frames) {
      const std::int64_t n = std::min(chunk, due_frames - frames_);
      advance_audio(static_cast<int>(n));
      frames_ += n;
    }
  }

 private:
  static constexpr std::int64_t chunk = 4096;
  std::int64_t due(double t) const {
    return static_cast<std::int64_t>(std::floor((t - start_) * format_.rate));
  }

  bool on_ = false;
  AudioFormat format_;
  double start_ = 0.0;
  std::int64_t frames_ = 0;
  std::vector<std::int16_t> buffer_;
};

}  // namespace machine
