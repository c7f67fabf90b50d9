// The music and sound engine. Modules are played by libxmp; the output is shaped by the driver
// image of the chosen device (its highest mixing rate, mono or stereo, 8 or 16 bits), so that an
// 8-bit mono card sounds like one. The host pulls the mixed frames through render_audio, from
// its audio thread (the card's interrupt, as it were) or in step with virtual time; every call
// from the program's flow takes the same lock.
#ifdef __EMSCRIPTEN__
// libxmp's header, built for WebAssembly, includes this one inside its extern "C" block, where
// the C++ templates in it cannot be; included first, it is not included there again.
#include <emscripten.h>
#endif
#include <xmp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "platform/snd.h"
#include "platform/sound/sound_drv_format.h"

namespace {

// A GDM module begins "GDM" 0xFE and holds "GMFS" at offset 0x47; libxmp names its loader so
// (xmp_test_info's type).
constexpr std::size_t gdm_second_signature_at = 0x47;
constexpr const char* gdm_loader_name = "General Digital Music";

struct Engine {
  std::mutex lock;
  bool driver_loaded = false;
  machine::AudioFormat format;
  xmp_context context = nullptr;
  bool module_loaded = false;
  bool output_started = false;
  bool playing = false;
  int volume = 64;  // 0..64, the program's scale
  // The frame the player mixed last (its samples, its length in frames), and how many of its
  // frames the card has taken: a frame is handed out across as many calls of render_audio as
  // it takes.
  std::vector<std::int16_t> frame;
  std::size_t frame_frames = 0;
  std::size_t frame_taken = 0;
  // Music that nobody hears (music_heard): every channel of the player muted, so that it mixes
  // nothing and its frames, silent, are only counted. Its ticks, and so its rows, fall at the
  // very frames they fall at when mixed: the length of a frame is the player's, from its tempo,
  // whatever it mixes.
  bool unheard = false;
  // Music started with nothing playable (no driver, a module that did not load): a silent
  // stand-in whose rows move with the clock, so that every wait on the rows still ends.
  bool stand_in = false;
  double stand_in_start = 0.0;
  // The row the program was last told, and whether the host wakes the program's flow when the
  // mix moves on to another row (see machine::take_music_row_moved).
  int reported_row = -1;
  bool row_signals = false;
  int mixed_position = -1;  // order position * 256 + row after the last mix
  std::atomic<bool> row_moved{false};
};

// The stand-in's tempo: the trackers' default of speed 6 at 125 bpm, a row every 0.12 s.
constexpr double stand_in_row_seconds = 6 * 2.5 / 125;

Engine& engine() {
  static Engine e;
  return e;
}

// libxmp's master volume runs 0..200 with 100 as the module's own level; the program's 0..64
// maps linearly onto 0..100.
int player_volume(int volume) { return volume * 100 / 64; }

void end_player(Engine& e) {
  if (e.playing) xmp_end_player(e.context);
  e.playing = false;
  e.stand_in = false;
  e.frame.clear();
  e.frame_frames = 0;
  e.frame_taken = 0;
}

void start_stand_in(Engine& e) {
  e.stand_in = true;
  e.stand_in_start = machine::now();
}

// Fills samples (frames of the device's channels; null when nobody hears them: the player only
// moves on) with the player's frames one after the other. A damaged module can bring the player
// to frames that hold no sample at all (a broken order list can leave it without a tempo);
// waiting for a sample would never end, so the music ends there, as when the player ends, and
// the silent stand-in takes over, whose rows still move.
void fill_from_player(Engine& e, std::int16_t* samples, std::size_t frames) {
  const auto channels = static_cast<std::size_t>(e.format.channels);
  // The player mixes mono for a mono card and, unheard, always.
  const std::size_t player_channels = e.unheard || channels == 1 ? 1 : 2;
  std::size_t filled = 0;
  while (filled < frames) {
    if (e.frame_taken == e.frame_frames) {
      xmp_frame_info info{};
      const bool played = xmp_play_frame(e.context) == 0;
      if (played) xmp_get_frame_info(e.context, &info);
      if (!played || info.buffer_size <= 0 || info.buffer == nullptr) {
        if (samples != nullptr)
          std::fill(samples + filled * channels, samples + frames * channels, std::int16_t{0});
        end_player(e);
        start_stand_in(e);
        return;
      }
      e.frame_frames =
          static_cast<std::size_t>(info.buffer_size) / (sizeof(std::int16_t) * player_channels);
      e.frame_taken = 0;
      if (!e.unheard) {
        const auto* frame = static_cast<const std::int16_t*>(info.buffer);
        e.frame.assign(frame, frame + e.frame_frames * player_channels);
      }
    }
    const std::size_t n = std::min(frames - filled, e.frame_frames - e.frame_taken);
    if (samples != nullptr) {
      std::int16_t* out = samples + filled * channels;
      if (e.unheard) std::fill_n(out, n * channels, std::int16_t{0});
      else
        std::copy_n(e.frame.begin() + static_cast<long>(e.frame_taken * channels), n * channels,
                    out);
    }
    filled += n;
    e.frame_taken += n;
  }
}

// After a mix: a new row wakes a host that sleeps until the music's next row.
void note_row(Engine& e) {
  if (!e.playing) return;
  xmp_frame_info info;
  xmp_get_frame_info(e.context, &info);
  const int position = info.pos * 256 + info.row;
  if (position != e.mixed_position) {
    e.mixed_position = position;
    e.row_moved = true;
  }
}

void release_module(Engine& e) {
  end_player(e);
  if (e.module_loaded) xmp_release_module(e.context);
  e.module_loaded = false;
}

}  // namespace

namespace machine {

void render_audio(std::int16_t* samples, int frames) {
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  const std::size_t count =
      static_cast<std::size_t>(frames) * static_cast<std::size_t>(e.format.channels);
  if (!e.playing || !e.output_started) {
    std::fill(samples, samples + count, std::int16_t{0});
    return;
  }
  fill_from_player(e, samples, static_cast<std::size_t>(frames));
  note_row(e);
  // An 8-bit card keeps only the top 8 bits of every sample.
  if (e.format.bits == 8)
    for (std::size_t i = 0; i < count; ++i)
      samples[i] = static_cast<std::int16_t>(samples[i] & ~0xFF);
}

void advance_audio(int frames) {
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (!e.playing || !e.output_started || frames <= 0) return;
  fill_from_player(e, nullptr, static_cast<std::size_t>(frames));
  note_row(e);
}

bool take_music_row_moved() { return engine().row_moved.exchange(false); }

void set_music_row_signals(bool on) {
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  e.row_signals = on;
}

double music_next_change(double t) {
  music_due();
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (e.playing) {
    xmp_frame_info info;
    xmp_get_frame_info(e.context, &info);
    if (info.row != e.reported_row) return t;
    return e.row_signals ? std::numeric_limits<double>::infinity() : retrace_end(1);
  }
  if (e.stand_in) {
    const double rows =
        std::floor(std::max(t - e.stand_in_start, 0.0) / stand_in_row_seconds + 1e-9);
    return e.stand_in_start + (rows + 1.0) * stand_in_row_seconds;
  }
  // Nothing plays: the row stays as it is.
  return std::numeric_limits<double>::infinity();
}

void reset_sound() {
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  release_module(e);
  if (e.context != nullptr) xmp_free_context(e.context);
  e.context = nullptr;
  e.driver_loaded = false;
  e.output_started = false;
  e.volume = 64;
  e.format = AudioFormat{};
  e.reported_row = -1;
  e.mixed_position = -1;
}

}  // namespace machine

std::int16_t snd_load_driver(std::string_view file_name, std::int32_t offset,
                             std::int16_t rate_parameter, std::int16_t buffer_size,
                             std::int16_t& port, std::int16_t& irq, std::int16_t& dma) {
  machine::trace("snd_load_driver", file_name, offset, rate_parameter, buffer_size, port, irq, dma);
  std::vector<std::uint8_t> bytes;
  SoundDriverImage image;
  if (!machine::read_whole_file(file_name, bytes) || offset < 0 ||
      !parse_sound_driver_image(bytes, static_cast<std::size_t>(offset), image))
    return 0;
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  e.driver_loaded = true;
  e.format.rate = image.rate;
  e.format.channels = image.channels;
  e.format.bits = image.bits;
  // What the driver settled on: the card's usual settings where detection was asked for.
  if (port == -1) port = static_cast<std::int16_t>(image.default_port);
  if (irq == 255) irq = static_cast<std::int16_t>(image.default_irq);
  if (dma == 255) dma = static_cast<std::int16_t>(image.default_dma);
  return 1;
}

std::int16_t snd_ems_present() {
  machine::trace("snd_ems_present");
  // This PC has no expanded-memory manager: its extended memory is reached through the kit.
  return 0;
}

void snd_load_gdm(std::int16_t dos_handle, std::int32_t offset, std::int16_t& flags,
                  ModuleHeader& header) {
  machine::trace("snd_load_gdm", dos_handle, offset, flags);
  machine::music_dropped();
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  flags = 0;
  release_module(e);
  header.fill(0);
  if (!e.driver_loaded) return;
  const std::int32_t length = machine::handle_length(dos_handle);
  if (length <= 0 || offset < 0 || offset >= length) return;
  std::vector<std::uint8_t> module(static_cast<std::size_t>(length - offset));
  const std::int32_t got = machine::handle_read(dos_handle, offset, module.data(),
                                                static_cast<std::int32_t>(module.size()));
  if (got <= 0) return;
  module.resize(static_cast<std::size_t>(got));
  std::memcpy(header.data(), module.data(), std::min(module.size(), header.size()));
  // A GDM module and nothing else: the library reads some ninety formats, and none of its other
  // loaders is to see bytes from outside. Even its probe runs the format tests of every loader
  // (one of them writes before its buffer on a bad title length), so the module's two
  // signatures come first; then the library is asked which loader it would take.
  if (module.size() < gdm_second_signature_at + 4 ||
      std::memcmp(module.data(), "GDM\xFE", 4) != 0 ||
      std::memcmp(module.data() + gdm_second_signature_at, "GMFS", 4) != 0)
    return;
  xmp_test_info test{};
  if (xmp_test_module_from_memory(module.data(), static_cast<long>(module.size()), &test) != 0 ||
      std::strcmp(test.type, gdm_loader_name) != 0)
    return;
  if (e.context == nullptr) e.context = xmp_create_context();
  if (xmp_load_module_from_memory(e.context, module.data(), static_cast<long>(module.size())) != 0)
    return;
  e.module_loaded = true;
  e.volume = 64;
  flags = 1;
}

std::int32_t snd_start_output(std::int16_t channels, std::int16_t amplification) {
  machine::trace("snd_start_output", channels, amplification);
  Engine& e = engine();
  machine::AudioFormat format;
  {
    const std::lock_guard<std::mutex> guard(e.lock);
    if (!e.driver_loaded) return 0;
    if (e.output_started) return e.format.rate;
    e.output_started = true;
    format = e.format;
  }
  // Outside the lock: the host's audio thread may already be asking for frames.
  machine::host().start_audio(format);
  return format.rate;
}

void snd_start_music() {
  machine::trace("snd_start_music");
  machine::music_dropped();
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  end_player(e);
  if (!e.module_loaded) {
    start_stand_in(e);
    return;
  }
  // Music that nobody hears (the headless host without a WAV file) is not mixed at all.
  e.unheard = !machine::music_heard();
  int flags = 0;
  if (e.format.channels == 1 || e.unheard) flags |= XMP_FORMAT_MONO;
  if (xmp_start_player(e.context, std::clamp(e.format.rate, XMP_MIN_SRATE, XMP_MAX_SRATE), flags) !=
      0) {
    start_stand_in(e);
    return;
  }
  e.playing = true;
  e.volume = 64;
  xmp_set_player(e.context, XMP_PLAYER_VOLUME, player_volume(e.volume));
  if (e.unheard)
    for (int channel = 0; channel < XMP_MAX_CHANNELS; ++channel)
      xmp_channel_mute(e.context, channel, 1);
}

void snd_stop_music() {
  machine::trace("snd_stop_music");
  machine::music_dropped();
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  end_player(e);
}

void snd_stop_output() {
  machine::trace("snd_stop_output");
  Engine& e = engine();
  {
    const std::lock_guard<std::mutex> guard(e.lock);
    if (!e.output_started) return;
    e.output_started = false;
  }
  machine::host().stop_audio();
}

void snd_unload_module() {
  machine::trace("snd_unload_module");
  machine::music_dropped();
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  release_module(e);
}

void snd_free_driver() {
  machine::trace("snd_free_driver");
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  e.driver_loaded = false;
}

std::int16_t snd_music_volume(std::int16_t volume) {
  machine::trace("snd_music_volume", volume);
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (volume >= 0 && volume <= 64) {
    e.volume = volume;
    if (e.playing) xmp_set_player(e.context, XMP_PLAYER_VOLUME, player_volume(e.volume));
  }
  return static_cast<std::int16_t>(e.volume);
}

std::int16_t snd_music_row() {
  machine::trace("snd_music_row");
  machine::music_due();
  Engine& e = engine();
  std::int16_t row = 0;
  {
    const std::lock_guard<std::mutex> guard(e.lock);
    if (e.playing) {
      xmp_frame_info info;
      xmp_get_frame_info(e.context, &info);
      row = static_cast<std::int16_t>(info.row);
    } else if (e.stand_in) {
      const double rows = (machine::now() - e.stand_in_start) / stand_in_row_seconds;
      row = static_cast<std::int16_t>(static_cast<long>(std::max(rows, 0.0)) % 64);
    }
    e.reported_row = row;
  }
  // The program polls the row in a loop: let the music move on.
  machine::idle(machine::Poll::music);
  return row;
}

std::int16_t snd_music_order(std::int16_t order) {
  machine::trace("snd_music_order", order);
  machine::music_due();
  Engine& e = engine();
  const std::lock_guard<std::mutex> guard(e.lock);
  if (e.stand_in) {
    // The stand-in has one pattern: a new position starts it again at row 0.
    e.stand_in_start = machine::now();
    return 0;
  }
  if (!e.playing) return -1;
  return static_cast<std::int16_t>(xmp_set_position(e.context, order));
}
