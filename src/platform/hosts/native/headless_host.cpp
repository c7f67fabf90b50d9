// The headless host's virtual clock and its scripted input.
#include "platform/hosts/native/headless_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "platform/os/path_text.h"

namespace machine {

HeadlessHost::HeadlessHost(InputScript script, std::string shots_dir, std::string audio_out)
    : script_(std::move(script)),
      shots_dir_(std::move(shots_dir)),
      wav_path_(std::move(audio_out)) {
  for (const ScriptEvent& event : script_.events)
    if (event.action == ScriptAction::shot) ++shots_left_;
  if (wav_path_.empty()) return;
  std::string error;
  if (!wav_.open(wav_path_, os::Publish::when_complete, error))
    run_time_failure("write the audio file", wav_path_, error);
  // A file gets its header now and again when complete; an output written in order gets it once,
  // when the music's format is known.
  if (wav_.seekable() && !write_wav_header(false, error)) wav_failure(error);
}

HeadlessHost::~HeadlessHost() {
  // The pictures still being written are waited for; a failure among them is reported.
  try {
    pictures_.finish();
  } catch (const RunTimeFailure& failure) {
    report_failure(failure.what());
  }
  if (!wav_.is_open()) return;
  // The sizes in the header, now that the data is complete, and the file put in place. A
  // destructor cannot end the run, so a failure here is reported, and the run's status says so.
  std::string error;
  const bool header = wav_.seekable() || !wav_header_written_;
  if ((header && !write_wav_header(true, error)) || !wav_.commit(error)) {
    wav_.abandon();
    report_failure("cannot write the audio file " + wav_path_ + ": " + error);
  }
}

double HeadlessHost::event_time(std::size_t i) const {
  return static_cast<double>(script_.events[i].time_ms) / 1000.0;
}

void HeadlessHost::close_once() {
  if (closed_by_host_) return;
  closed_by_host_ = true;
  request_close();
}

void HeadlessHost::apply(const ScriptEvent& event) {
  switch (event.action) {
    case ScriptAction::key_down:
      held_keys_.insert(event.text);
      key_down(event.text);
      break;
    case ScriptAction::key_up:
      held_keys_.erase(event.text);
      key_up(event.text);
      break;
    case ScriptAction::move: mouse_moved(event.x, event.y); break;
    case ScriptAction::press:
      held_buttons_ |= 1 << event.button;
      mouse_button(event.button, true);
      break;
    case ScriptAction::release:
      held_buttons_ &= ~(1 << event.button);
      mouse_button(event.button, false);
      break;
    case ScriptAction::wheel: wheel_turned(event.notches); break;
    case ScriptAction::close: request_close(); break;
    case ScriptAction::shot: {
      const std::filesystem::path path = os::path_of(shot_path(shots_dir_, event.text));
      std::error_code ignored;
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
      pictures_.write(os::text_of(path), shown_);
      --shots_left_;
      break;
    }
  }
}

void HeadlessHost::wait_until(double t) {
  // Each pass moves the clock to the next stop: a scripted event, the moment a program that
  // only waits is closed, the end of a closed program's grace, or t itself.
  enum class Stop { target, event, close, give_up };
  for (;;) {
    pictures_.check();
    if (!close_seen_ && close_requested()) {
      close_seen_ = true;
      close_at_ = clock_;
    }
    double stop_at = t;
    Stop stop = Stop::target;
    if (next_ < script_.events.size() && event_time(next_) <= stop_at) {
      stop_at = event_time(next_);
      stop = Stop::event;
    }
    if (close_seen_) {
      if (close_at_ + close_grace < stop_at) {
        stop_at = close_at_ + close_grace;
        stop = Stop::give_up;
      }
    } else if (next_ >= script_.events.size()) {
      const double latest = static_cast<double>(script_.end_ms) / 1000.0 + close_grace;
      if (latest < stop_at) {
        stop_at = latest;
        stop = Stop::close;
      }
    }
    move_clock(stop_at);
    switch (stop) {
      case Stop::target: time_moved(); return;
      case Stop::event: {
        // Taken off the script before time moves: the break handler may run inside
        // time_moved() and wait in its turn. Time moves again at the same instant after the
        // event, so that a close takes effect at once, as in a window.
        const ScriptEvent& event = script_.events[next_++];
        time_moved();
        apply(event);
        time_moved();
        break;
      }
      case Stop::close:
        time_moved();
        closed_by_host_ = true;
        request_close();
        time_moved();
        break;
      case Stop::give_up:
        time_moved();
        throw RunTimeFailure(
            "the program did not end within 30 minutes after its window was closed");
    }
  }
}

void HeadlessHost::idle() {
  const double next = retrace_end(1);
  const double end = static_cast<double>(script_.end_ms) / 1000.0;
  // The next moment of the script: its next event, or its end.
  double until = std::numeric_limits<double>::infinity();
  if (next_ < script_.events.size()) until = event_time(next_);
  else if (clock_ >= end) close_once();
  else until = end;
  double target = std::min(next, until);
  if (until > next && !close_requested()) target = skipped_to(until);
  wait_until(target);
}

// While only input can change what the program's polls find (next_change() is infinite: no news
// waiting, no key repeat, no clock or music polled lately; no picture waiting to be shown, no key
// or button held, which a program acts on at every pass of its loop), the loop finds the same at
// every retrace until the script's next moment. Retrace by retrace, each poll that idles moves
// the clock to the next retrace, and the poll that comes when that moment does is the one whose
// turn it is then. The clock skips as many whole passes of the loop (idle_loop_period) as fit
// before that moment: it lands where it would have landed, with the same poll's turn next, and a
// long wait costs a step or a few.
double HeadlessHost::skipped_to(double until) const {
  const double next = retrace_end(1);
  const int period = idle_loop_period();
  if (period == 0 || display().changed || !held_keys_.empty() || held_buttons_ != 0 ||
      !std::isinf(next_change()))
    return std::min(next, until);
  // The idles retrace by retrace until the one that reaches the moment: the first n with
  // retrace_end(n) >= until.
  const double step = retrace_period();
  auto n = static_cast<long long>(std::ceil((until - clock_) / step));
  const long long most = std::numeric_limits<int>::max();
  n = std::clamp(n, 1LL, most);
  while (n < most && retrace_end(static_cast<int>(n)) < until) ++n;
  while (n > 1 && retrace_end(static_cast<int>(n - 1)) >= until) --n;
  // Whole passes of the loop, and the idle of this poll: the same poll's turn comes next.
  const long long skipped = 1 + period * ((n - 1) / period);
  return skipped == n ? until : retrace_end(static_cast<int>(skipped));
}

// --- Audio --------------------------------------------------------------------------------------

// Moves of the clock kept unmixed at most; past them they are mixed, as they would have been.
constexpr std::size_t most_unmixed_moves = 4096;

void HeadlessHost::move_clock(double t) {
  if (t <= clock_) return;
  if (audio_.on() && !wav_.is_open()) {
    unmixed_moves_.push_back(clock_);
    clock_ = t;
    if (unmixed_moves_.size() >= most_unmixed_moves) mix_due_audio();
    return;
  }
  mix_audio_until(t);
  clock_ = t;
}

void HeadlessHost::mix_due_audio() {
  if (unmixed_moves_.empty()) return;
  const std::vector<double> moves = std::exchange(unmixed_moves_, {});
  const double now = clock_;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    clock_ = moves[i];
    mix_audio_until(i + 1 < moves.size() ? moves[i + 1] : now);
  }
  clock_ = now;
}

void HeadlessHost::drop_due_audio() {
  unmixed_moves_.clear();
  audio_.skip_until(clock_);
}

void HeadlessHost::start_audio(const AudioFormat& format) {
  stop_audio();
  audio_.start(format, clock_);
  if (wav_.is_open() && !wav_format_fixed_) {
    wav_format_fixed_ = true;
    wav_format_ = audio_.format();
    std::string error;
    if ((wav_.seekable() || !wav_header_written_) && !write_wav_header(false, error))
      wav_failure(error);
  }
}

void HeadlessHost::stop_audio() {
  mix_due_audio();
  mix_audio_until(clock_);
  audio_.stop();
}

void HeadlessHost::mix_audio_until(double t) {
  if (!music_heard()) {
    audio_.advance_until(t);
    return;
  }
  // The WAV file keeps the format of the first output; music in another format is not written.
  const AudioFormat& f = audio_.format();
  const bool to_file =
      wav_.is_open() && wav_format_.rate == f.rate && wav_format_.channels == f.channels;
  audio_.mix_until(t, [&](const std::int16_t* samples, int frames) {
    if (to_file)
      write_wav(samples, static_cast<std::size_t>(frames) * static_cast<std::size_t>(f.channels));
  });
}

// A WAV file's size fields are 32 bits: the data stops short of 4 GB (over 6 hours of music).
constexpr std::uint64_t wav_data_limit = 0xFFFFFFFFull - 36 - 4096 * 4;

void HeadlessHost::write_wav(const std::int16_t* samples, std::size_t count) {
  if (wav_data_bytes_ + 2 * count > wav_data_limit) return;
  std::vector<std::uint8_t> bytes(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::string error;
  if (!wav_.write(bytes.data(), bytes.size(), error)) wav_failure(error);
  wav_data_bytes_ += bytes.size();
}

// The music file is given up (what it replaces stays as it was) and the run ends with one line.
void HeadlessHost::wav_failure(const std::string& error) {
  wav_.abandon();
  run_time_failure("write the audio file", wav_path_, error);
}

// The 44-byte header of a PCM WAV file of 16-bit samples, at the file's start. A file gets it
// first with the sizes so far and again when the format is known and, final, when it is
// complete; an output written in order gets it once, before the data, with the largest sizes (a
// stream of unknown length) unless it is final. False with the reason when it cannot be written.
bool HeadlessHost::write_wav_header(bool final, std::string& error) {
  const AudioFormat f = wav_format_fixed_ ? wav_format_ : AudioFormat{};
  const auto channels = static_cast<std::uint32_t>(f.channels);
  const auto rate = static_cast<std::uint32_t>(f.rate);
  const bool unknown_length = !wav_.seekable() && !final;
  const auto data = unknown_length ? 0xFFFFFFFFu - 36 : static_cast<std::uint32_t>(wav_data_bytes_);
  std::uint8_t header[44];
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](int at, std::uint32_t v) {
    header[at] = static_cast<std::uint8_t>(v);
    header[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  std::memcpy(header, "RIFF", 4);
  put32(4, 36 + data);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * channels * 2);
  put16(32, channels * 2);
  put16(34, 16);
  std::memcpy(header + 36, "data", 4);
  put32(40, data);
  if (wav_header_written_) return wav_.write_at(0, header, sizeof header, error);
  wav_header_written_ = true;
  return wav_.write(header, sizeof header, error);
}

}  // namespace machine
