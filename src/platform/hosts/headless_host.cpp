// The headless host's virtual clock and its scripted input.
#include "platform/hosts/headless_host.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/hosts/png_writer.h"

namespace machine {

HeadlessHost::HeadlessHost(InputScript script, std::string shots_dir, std::string audio_out)
    : script_(std::move(script)), shots_dir_(std::move(shots_dir)), wav_path_(std::move(audio_out)) {
  for (const ScriptEvent& event : script_.events)
    if (event.action == ScriptAction::shot) ++shots_left_;
  if (wav_path_.empty()) return;
  wav_ = std::fopen(wav_path_.c_str(), "wb");
  if (wav_ == nullptr) run_time_failure("write the audio file", wav_path_, std::strerror(errno));
  if (!write_wav_header()) run_time_failure("write the audio file", wav_path_, std::strerror(errno));
}

HeadlessHost::~HeadlessHost() {
  if (wav_ == nullptr) return;
  // The sizes in the header, now that the data is complete. A destructor cannot end the run, so
  // a failure here is reported, and the run's status says so.
  const bool ok = write_wav_header() && std::fflush(wav_) == 0;
  if (std::fclose(wav_) != 0 || !ok)
    report_failure("cannot write the audio file " + wav_path_ + ": " + std::strerror(errno));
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
    case ScriptAction::key_down: key_down(event.text); break;
    case ScriptAction::key_up: key_up(event.text); break;
    case ScriptAction::move: mouse_moved(event.x, event.y); break;
    case ScriptAction::press: mouse_button(event.button, true); break;
    case ScriptAction::release: mouse_button(event.button, false); break;
    case ScriptAction::wheel: wheel_turned(event.notches); break;
    case ScriptAction::close: request_close(); break;
    case ScriptAction::shot: {
      std::filesystem::path path(event.text);
      if (path.is_relative()) path = std::filesystem::path(shots_dir_) / path;
      std::error_code ignored;
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
      write_display_png(path.string(), shown_);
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
      case Stop::target:
        time_moved();
        return;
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
        throw RunTimeFailure("the program did not end within 30 minutes after its window was closed");
    }
  }
}

void HeadlessHost::idle() {
  double target = retrace_end(1);
  const double end = static_cast<double>(script_.end_ms) / 1000.0;
  if (next_ < script_.events.size())
    target = std::min(target, event_time(next_));
  else if (clock_ >= end)
    close_once();
  else
    target = std::min(target, end);
  wait_until(target);
}


// --- Audio --------------------------------------------------------------------------------------

void HeadlessHost::move_clock(double t) {
  if (t <= clock_) return;
  mix_audio_until(t);
  clock_ = t;
}

void HeadlessHost::start_audio(const AudioFormat& format) {
  stop_audio();
  audio_.start(format, clock_);
  if (wav_ != nullptr && !wav_format_fixed_) {
    wav_format_fixed_ = true;
    wav_format_ = audio_.format();
    if (!write_wav_header())
      run_time_failure("write the audio file", wav_path_, std::strerror(errno));
  }
}

void HeadlessHost::stop_audio() {
  mix_audio_until(clock_);
  audio_.stop();
}

void HeadlessHost::mix_audio_until(double t) {
  // The WAV file keeps the format of the first output; music in another format is not written.
  const AudioFormat& f = audio_.format();
  const bool to_file = wav_ != nullptr && wav_format_.rate == f.rate && wav_format_.channels == f.channels;
  audio_.mix_until(t, [&](const std::int16_t* samples, int frames) {
    if (to_file) write_wav(samples, static_cast<std::size_t>(frames) * static_cast<std::size_t>(f.channels));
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
  if (std::fwrite(bytes.data(), 1, bytes.size(), wav_) != bytes.size())
    run_time_failure("write the audio file", wav_path_, std::strerror(errno));
  wav_data_bytes_ += bytes.size();
}

// The 44-byte header of a PCM WAV file of 16-bit samples; written first with the sizes so far
// and again when the file is complete. False when it cannot be written.
bool HeadlessHost::write_wav_header() {
  const AudioFormat f = wav_format_fixed_ ? wav_format_ : AudioFormat{};
  const auto channels = static_cast<std::uint32_t>(f.channels);
  const auto rate = static_cast<std::uint32_t>(f.rate);
  const auto data = static_cast<std::uint32_t>(wav_data_bytes_);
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
  const long end = std::ftell(wav_);
  std::fseek(wav_, 0, SEEK_SET);
  const bool ok = std::fwrite(header, 1, sizeof header, wav_) == sizeof header;
  if (end > 0) std::fseek(wav_, end, SEEK_SET);
  return ok;
}

}  // namespace machine
