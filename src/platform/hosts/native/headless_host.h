// The headless host: no window and no audio device, input from a script, a virtual clock that
// moves only when the program waits or polls, pictures written to files.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/hosts/native/input_script.h"
#include "platform/hosts/native/png_writer.h"
#include "platform/hosts/output/audio_pull.h"
#include "platform/machine.h"
#include "platform/os/output_file.h"

namespace machine {

class HeadlessHost : public Host {
 public:
  // The script's events are delivered at their times; a relative shot name is taken in
  // shots_dir. With an audio_out path the music is written there as a WAV file: made at once, so
  // that a path that cannot be written fails the run before it begins (RunTimeFailure), and put
  // in place when the host goes (os/output_file.h: until then a file there stays as it was; a
  // device or a pipe is written as the music comes, its header first with the sizes unknown).
  HeadlessHost(InputScript script, std::string shots_dir, std::string audio_out = {});
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Virtual seconds since the host was made; starts at 0.
  double now() override { return clock_; }
  // Delivers every scripted event up to t in order, each at its own time (retraces up to that
  // instant are shown first), then moves the clock to t. Fails the run when the program has not
  // ended 30 minutes after the window was closed.
  void wait_until(double t) override;
  // Moves the clock to the next scripted event or the next retrace, whichever comes first; while
  // only input can change what the program's polls find, over the retraces at which its loop
  // would find nothing new (skipped_to), so that a wait in which nothing can change costs a few
  // steps and lands where retrace by retrace would have. Once the script is over, the first idle
  // closes the window.
  void idle() override;
  // Time does not move by itself, and nothing arrives between events.
  void pump() override {}
  void mode_changed(const Display&) override {}
  // Keeps the picture for the shots, while a shot is still to come (a copy of the screen at
  // every retrace is the larger part of a long run's work otherwise).
  void show(const Display& display) override {
    if (shots_left_ > 0) shown_ = display;
  }
  // 10:00:00, so that runs are the same every time.
  double time_of_day_at_start() override { return 36000.0; }
  // The sound engine's output: its frames are mixed in step with the virtual clock, into the
  // WAV file when there is one, into nothing otherwise.
  void start_audio(const AudioFormat& format) override;
  void stop_audio() override;
  // Music that nobody hears (no WAV file) is mixed only when the engine looks at where it is:
  // until then each move of the clock is kept, and mix_due_audio mixes them one by one as they
  // would have been mixed when they were made (the clock where it then stood), so the engine
  // finds exactly what it would have found; drop_due_audio forgets them when the music is
  // dropped. A long wait while nothing looks at the music then costs no mixing at all.
  void mix_due_audio() override;
  void drop_due_audio() override;
  // The music is heard only in the WAV file.
  bool music_heard() override { return !wav_path_.empty(); }

  // The picture as of the last retrace that showed one, while a shot is still to come.
  const Display& shown() const { return shown_; }
  // The shots are written on worker threads (PictureWriter), in their order: this waits for
  // them, and throws the failure of one (RunTimeFailure naming its file). A failure is thrown
  // otherwise as time next moves, or reported when the host goes.
  void finish_pictures() { pictures_.finish(); }

  // How long a closed program may go on before the run is ended, in virtual seconds. Also how
  // long a program may wait without polling once the script is over before the window closes.
  static constexpr double close_grace = 30.0 * 60.0;

 private:
  double event_time(std::size_t i) const;
  void apply(const ScriptEvent& event);
  void close_once();
  double skipped_to(double until) const;
  // Moves the clock forward to t (never back), mixing the music of the time that passed.
  void move_clock(double t);
  void mix_audio_until(double t);
  bool write_wav_header(bool final, std::string& error);
  void write_wav(const std::int16_t* samples, std::size_t count);
  [[noreturn]] void wav_failure(const std::string& error);

  InputScript script_;
  std::string shots_dir_;
  std::size_t next_ = 0;        // the first event not yet delivered
  std::size_t shots_left_ = 0;  // shots of the script not yet taken
  double clock_ = 0.0;
  bool closed_by_host_ = false;
  bool close_seen_ = false;
  std::set<std::string> held_keys_;  // key strings down and not yet up
  int held_buttons_ = 0;             // bit 1 << button while it is down
  double close_at_ = 0.0;            // when the close request was first seen
  Display shown_;
  PictureWriter pictures_;

  AudioPull audio_;
  std::vector<double> unmixed_moves_;  // where the clock stood at each move not yet mixed
  std::string wav_path_;
  os::OutputFile wav_;
  bool wav_header_written_ =
      false;  // once written, a header is rewritten in place (a file) or not at all
  bool wav_format_fixed_ = false;  // the file's format is that of the first output started
  AudioFormat wav_format_;
  std::uint64_t wav_data_bytes_ = 0;
};

}  // namespace machine
