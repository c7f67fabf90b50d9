// The window host: SDL2 window, renderer, keyboard, mouse and audio device, and real time.
#include "platform/hosts/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/hosts/audio_pull.h"
#include "platform/hosts/png_writer.h"
#include "platform/hosts/present.h"

namespace machine {
namespace {

// The logical picture: 640x480 shown 1:1, 320x200 stretched onto the same 4:3 area, as a
// monitor of the time showed it.
constexpr int logical_w = 640;
constexpr int logical_h = 480;

// How often music mixed into nothing (no audio device) is brought up to the clock.
constexpr double null_audio_period = 0.25;

// --- Keys ---------------------------------------------------------------------------------------

// The character keys of the US PC keyboard layout (IBM PC/AT, 101/102 keys): unshifted and
// shifted character of each physical key. Letters also follow Caps Lock.
struct CharacterKey {
  SDL_Scancode scancode;
  char normal;
  char shifted;
};
constexpr CharacterKey character_keys[] = {
    {SDL_SCANCODE_1, '1', '!'},  {SDL_SCANCODE_2, '2', '@'},
    {SDL_SCANCODE_3, '3', '#'},  {SDL_SCANCODE_4, '4', '$'},
    {SDL_SCANCODE_5, '5', '%'},  {SDL_SCANCODE_6, '6', '^'},
    {SDL_SCANCODE_7, '7', '&'},  {SDL_SCANCODE_8, '8', '*'},
    {SDL_SCANCODE_9, '9', '('},  {SDL_SCANCODE_0, '0', ')'},
    {SDL_SCANCODE_MINUS, '-', '_'},        {SDL_SCANCODE_EQUALS, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, '[', '{'},  {SDL_SCANCODE_RIGHTBRACKET, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, '\\', '|'},   {SDL_SCANCODE_NONUSBACKSLASH, '\\', '|'},
    {SDL_SCANCODE_SEMICOLON, ';', ':'},    {SDL_SCANCODE_APOSTROPHE, '\'', '"'},
    {SDL_SCANCODE_GRAVE, '`', '~'},        {SDL_SCANCODE_COMMA, ',', '<'},
    {SDL_SCANCODE_PERIOD, '.', '>'},       {SDL_SCANCODE_SLASH, '/', '?'},
    {SDL_SCANCODE_SPACE, ' ', ' '},        {SDL_SCANCODE_RETURN, 13, 13},
    {SDL_SCANCODE_KP_ENTER, 13, 13},       {SDL_SCANCODE_ESCAPE, 27, 27},
    {SDL_SCANCODE_BACKSPACE, 8, 8},        {SDL_SCANCODE_TAB, 9, 9},
    {SDL_SCANCODE_KP_PLUS, '+', '+'},      {SDL_SCANCODE_KP_MINUS, '-', '-'},
    {SDL_SCANCODE_KP_MULTIPLY, '*', '*'},  {SDL_SCANCODE_KP_DIVIDE, '/', '/'},
};

// The extended keys, by the names of the keyboard's key strings (key_string_for_name).
struct NamedKey {
  SDL_Scancode scancode;
  const char* name;
};
constexpr NamedKey named_keys[] = {
    {SDL_SCANCODE_F1, "F1"},   {SDL_SCANCODE_F2, "F2"},   {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},   {SDL_SCANCODE_F5, "F5"},   {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},   {SDL_SCANCODE_F8, "F8"},   {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"}, {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_HOME, "Home"},      {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_PAGEUP, "PgUp"},    {SDL_SCANCODE_LEFT, "Left"},
    {SDL_SCANCODE_RIGHT, "Right"},    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_DOWN, "Down"},      {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_INSERT, "Ins"},     {SDL_SCANCODE_DELETE, "Del"},
};

// The keypad's digit keys: their digit with Num Lock on, their cursor key with it off, as the
// PC keyboard gives them (5 has no cursor key).
struct KeypadKey {
  SDL_Scancode scancode;
  char digit;
  const char* cursor;
};
constexpr KeypadKey keypad_keys[] = {
    {SDL_SCANCODE_KP_7, '7', "Home"}, {SDL_SCANCODE_KP_8, '8', "Up"},
    {SDL_SCANCODE_KP_9, '9', "PgUp"}, {SDL_SCANCODE_KP_4, '4', "Left"},
    {SDL_SCANCODE_KP_5, '5', nullptr}, {SDL_SCANCODE_KP_6, '6', "Right"},
    {SDL_SCANCODE_KP_1, '1', "End"},  {SDL_SCANCODE_KP_2, '2', "Down"},
    {SDL_SCANCODE_KP_3, '3', "PgDn"}, {SDL_SCANCODE_KP_0, '0', "Ins"},
    {SDL_SCANCODE_KP_PERIOD, '.', "Del"},
};

// The key string a key gives with these modifiers; empty for a key the PC keyboard has no
// string for (Shift, Ctrl, Alt themselves, and so on).
std::string key_string_for(SDL_Scancode scancode, Uint16 mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    const bool upper = shift != ((mod & KMOD_CAPS) != 0);
    return std::string(1, static_cast<char>((upper ? 'A' : 'a') + (scancode - SDL_SCANCODE_A)));
  }
  for (const CharacterKey& k : character_keys)
    if (k.scancode == scancode) return std::string(1, shift ? k.shifted : k.normal);
  for (const NamedKey& k : named_keys)
    if (k.scancode == scancode) return key_string_for_name(k.name);
  for (const KeypadKey& k : keypad_keys) {
    if (k.scancode != scancode) continue;
    if ((mod & KMOD_NUM) != 0) return std::string(1, k.digit);
    return k.cursor != nullptr ? key_string_for_name(k.cursor) : std::string{};
  }
  return {};
}

// --- Audio --------------------------------------------------------------------------------------

// The device's callback: the sound card's interrupt asking for the next frames.
// A new row of the music wakes the program's flow, should it be waiting for one.
void audio_callback(void* userdata, Uint8* stream, int length) {
  const int channels = *static_cast<const int*>(userdata);
  render_audio(reinterpret_cast<std::int16_t*>(stream),
               length / static_cast<int>(sizeof(std::int16_t)) / channels);
  if (take_music_row_moved()) {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  }
}

// --- The host -----------------------------------------------------------------------------------

class WindowHost : public Host {
 public:
  explicit WindowHost(const WindowOptions& options)
      : options_(options), start_(std::chrono::steady_clock::now()) {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    time_of_day_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    fullscreen_ = options.fullscreen;
  }
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void wait_until(double t) override;
  void idle() override;
  void pump() override;
  void mode_changed(const Display& display) override;
  void show(const Display& display) override;
  double time_of_day_at_start() override { return time_of_day_; }
  void start_audio(const AudioFormat& format) override;
  void stop_audio() override;

 private:
  void open_window();
  void draw_shown();
  void present();
  void handle(const SDL_Event& event);
  void handle_pending();
  // Sleeps until input arrives or the time t comes, and handles what arrived.
  void wait_for_input(double t);
  // t, or earlier when a picture waits to be shown or music is mixed into nothing.
  double wake_by(double t);
  void key_event(const SDL_KeyboardEvent& key, bool down);
  void release_held_keys();
  void mouse_at(int x, int y);
  void screenshot();
  void mix_null_audio();
  void audio_device_lost();

  WindowOptions options_;
  std::chrono::steady_clock::time_point start_;
  double time_of_day_ = 0.0;
  bool fullscreen_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  bool visible_ = false;
  Display shown_;
  bool on_screen_ = false;  // shown_ is what the window shows
  double presented_at_ = -1.0;
  // The key string each held key went down with, so that its release names the same key
  // whatever happened to Shift in between; keys the host took for itself are kept apart.
  std::map<SDL_Scancode, std::string> held_;
  std::set<SDL_Scancode> taken_;
  // Audio: the device while it plays; otherwise, after a device failed to open, frames are
  // mixed into nothing in real time so that the music still moves on.
  SDL_AudioDeviceID audio_device_ = 0;
  int audio_channels_ = 2;
  AudioFormat audio_format_;
  AudioPull null_audio_;  // when no audio device opened: mixed into nothing in real time
};

WindowHost::~WindowHost() {
  if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// The largest scale up to 2 whose window fits the desktop's usable area.
int fitting_scale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return usable.w >= 2 * logical_w && usable.h >= 2 * logical_h ? 2 : 1;
}

void WindowHost::open_window() {
  const int scale = options_.scale > 0 ? options_.scale : fitting_scale();
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Quintral", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             logical_w * scale, logical_h * scale, flags);
  // SDL's own renderer in software, drawing into the window's shared-memory image: a 640x480
  // picture scaled by whole pixels costs the processor less than a GL context does, above all
  // where GL itself runs in software, and it keeps the process's memory small. The picture and
  // its scaling are the same with every renderer; SDL_RENDER_DRIVER in the environment still
  // chooses another.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (window_ == nullptr || renderer_ == nullptr)
    throw RunTimeFailure(std::string("cannot open a window (") + SDL_GetError() +
                         "); try --headless");
  SDL_RenderSetLogicalSize(renderer_, logical_w, logical_h);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  SDL_ShowCursor(SDL_DISABLE);
  visible_ = true;
}

void WindowHost::mode_changed(const Display& display) {
  on_screen_ = false;
  if (display.mode == VideoMode::text) {
    if (window_ != nullptr && visible_) SDL_HideWindow(window_);
    visible_ = false;
    release_held_keys();
    return;
  }
  if (window_ == nullptr) {
    open_window();
  } else if (!visible_) {
    SDL_ShowWindow(window_);
    visible_ = true;
  }
}

// The picture on the screen stays when the display was marked changed but shows the same (the
// pointer hidden and shown again in its place, colours set to what they were).
bool same_picture(const Display& a, const Display& b) {
  if (a.mode != b.mode || a.width != b.width || a.height != b.height || a.blanked != b.blanked)
    return false;
  if (a.blanked) return true;
  const std::size_t count = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
  return a.colours == b.colours && std::equal(a.pixels.begin(), a.pixels.begin() + count, b.pixels.begin());
}

void WindowHost::show(const Display& display) {
  if (on_screen_ && same_picture(display, shown_)) return;
  shown_ = display;
  on_screen_ = false;
  draw_shown();
}

// The texture holds the picture already scaled to the window's whole-pixel scale, so that the
// renderer only copies it: scaled by the renderer, the copy cost several times more.
void WindowHost::draw_shown() {
  if (window_ == nullptr || !visible_ || shown_.width <= 0 || shown_.height <= 0) return;
  float scale_x = 1.0f, scale_y = 1.0f;
  SDL_RenderGetScale(renderer_, &scale_x, &scale_y);
  const int scale = std::max(1, static_cast<int>(std::lround(scale_x)));
  const int width = logical_w * scale, height = logical_h * scale;
  if (texture_ == nullptr || texture_w_ != width || texture_h_ != height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // Nearest pixels, should the renderer ever scale the texture: the picture keeps its hard
    // edges.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // No alpha: the copy is a plain one, not a blend.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    texture_w_ = width;
    texture_h_ = height;
    if (texture_ == nullptr)
      throw RunTimeFailure(std::string("cannot show the picture (") + SDL_GetError() + ")");
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0)
    throw RunTimeFailure(std::string("cannot show the picture (") + SDL_GetError() + ")");
  frame_to_rgb_scaled(shown_, static_cast<std::uint32_t*>(pixels), width, height, pitch / 4);
  SDL_UnlockTexture(texture_);
  present();
  on_screen_ = true;
}

void WindowHost::present() {
  if (renderer_ == nullptr || !visible_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  presented_at_ = now();
}

// --- Input --------------------------------------------------------------------------------------

void WindowHost::release_held_keys() {
  for (const auto& [scancode, key] : held_) key_up(key);
  held_.clear();
  taken_.clear();
}

void WindowHost::key_event(const SDL_KeyboardEvent& key, bool down) {
  const SDL_Scancode scancode = key.keysym.scancode;
  if (!down) {
    if (taken_.erase(scancode) != 0) return;
    const auto held = held_.find(scancode);
    if (held == held_.end()) return;
    key_up(held->second);
    held_.erase(held);
    return;
  }
  // The keyboard makes its own typematic repeat from the held key.
  if (key.repeat != 0) return;
  if (scancode == SDL_SCANCODE_F12) {
    taken_.insert(scancode);
    screenshot();
    return;
  }
  if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
      (key.keysym.mod & KMOD_ALT) != 0) {
    taken_.insert(scancode);
    fullscreen_ = !fullscreen_;
    if (window_ != nullptr)
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    present();
    return;
  }
  if (held_.count(scancode) != 0) return;
  const std::string text = key_string_for(scancode, key.keysym.mod);
  if (text.empty()) return;
  held_[scancode] = text;
  key_down(text);
}

// Mouse events arrive in the renderer's logical 640x480 area (SDL takes out the scaling and
// the letterbox); the mouse wants pixels of the current mode.
void WindowHost::mouse_at(int x, int y) {
  const Display& d = display();
  if (d.width <= 0 || d.height <= 0) return;
  const int sx = std::clamp(x, 0, logical_w - 1) * d.width / logical_w;
  const int sy = std::clamp(y, 0, logical_h - 1) * d.height / logical_h;
  mouse_moved(sx, sy);
}

void WindowHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      request_close();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: request_close(); break;
        case SDL_WINDOWEVENT_EXPOSED: present(); break;
        // A new size may mean a new scale: the picture is scaled again.
        case SDL_WINDOWEVENT_SIZE_CHANGED: draw_shown(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: release_held_keys(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key_event(event.key, event.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      mouse_at(event.motion.x, event.motion.y);
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture == 0 && audio_device_ != 0 && event.adevice.which == audio_device_)
        audio_device_lost();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = event.button.button == SDL_BUTTON_LEFT    ? 1
                         : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                   : 0;
      if (button == 0) break;
      mouse_at(event.button.x, event.button.y);
      mouse_button(button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    default:
      break;
  }
}

void WindowHost::handle_pending() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
}

void WindowHost::screenshot() {
  std::error_code ignored;
  std::filesystem::create_directories(options_.shots_dir, ignored);
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "quintral-%03d.png", n);
    const std::filesystem::path path = std::filesystem::path(options_.shots_dir) / name;
    if (std::filesystem::exists(path, ignored)) continue;
    try {
      write_display_png(path.string(), shown_);
    } catch (const RunTimeFailure& failure) {
      // A screenshot that fails does not end the reading; the run's status says so.
      report_failure(failure.what());
    }
    return;
  }
  report_failure("no free screenshot name left in " + options_.shots_dir);
}

// --- Time ---------------------------------------------------------------------------------------

// The host wakes at the latest at the next retrace while a changed picture waits to be shown,
// and a few times a second while music is mixed into nothing, so that it keeps pace with the
// clock; otherwise only input or the program's own deadline wake it.
double WindowHost::wake_by(double t) {
  if (display().changed) t = std::min(t, retrace_end(1));
  if (null_audio_.on()) t = std::min(t, now() + null_audio_period);
  return t;
}

void WindowHost::wait_for_input(double t) {
  const double ms = std::ceil((t - now()) * 1000.0);
  if (ms <= 0.0) return;
  // Never longer than a second in one sleep, whatever the deadline.
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min(ms, 1000.0))) != 0) handle(event);
  handle_pending();
}

void WindowHost::wait_until(double t) {
  for (;;) {
    SDL_PumpEvents();
    handle_pending();
    mix_null_audio();
    time_moved();
    if (now() >= t) return;
    wait_for_input(wake_by(t));
  }
}

// A picture drawn while the screen stood still goes up as soon as the program polls again: on
// the card a change reached the screen with the beam, not a retrace later. A picture that keeps
// changing still goes up at most once a retrace, at the retraces.
void WindowHost::idle() {
  Display& d = display();
  if (d.changed && now() - presented_at_ >= retrace_period()) {
    d.changed = false;
    show(d);
  }
  wait_for_input(wake_by(next_change()));
  mix_null_audio();
  time_moved();
}

void WindowHost::pump() {
  SDL_PumpEvents();
  handle_pending();
  mix_null_audio();
  time_moved();
}

// --- Audio --------------------------------------------------------------------------------------

void WindowHost::start_audio(const AudioFormat& format) {
  stop_audio();
  audio_channels_ = std::max(1, format.channels);
  audio_format_ = format;
  audio_format_.channels = audio_channels_;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(audio_channels_);
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = &audio_channels_;
    audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_device_ != 0) {
      set_music_row_signals(true);
      SDL_PauseAudioDevice(audio_device_, 0);
      return;
    }
    // Without a device the audio driver has nothing to do (ALSA's would go on looking for new
    // devices ten times a second).
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  null_audio_.start(audio_format_, now());
}

// The device went away (headphones unplugged, a USB card pulled): SDL no longer pulls frames
// from it, so the music goes on into nothing in real time and its rows keep moving.
void WindowHost::audio_device_lost() {
  SDL_CloseAudioDevice(audio_device_);
  audio_device_ = 0;
  null_audio_.start(audio_format_, now());
}

void WindowHost::stop_audio() {
  set_music_row_signals(false);
  if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
  audio_device_ = 0;
  mix_null_audio();
  null_audio_.stop();
}

void WindowHost::mix_null_audio() {
  // After a long stall (the process was stopped, say) the music skips ahead rather than mixing
  // minutes of it at once.
  null_audio_.mix_until(now(), [](const std::int16_t*, int) {}, 2.0);
}

}  // namespace

std::unique_ptr<Host> make_window_host(const WindowOptions& options, std::string& error) {
  // Ctrl+C in the terminal is the run's own (hosts/interrupts.h), in text mode as well as with a
  // window, so SDL installs no handlers of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool asked_for_driver = asked != nullptr && *asked != '\0';
  auto is_set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // Only the drivers that can serve the session are tried (the others would only complain on
  // standard error): X without a Wayland session, the console's display without either.
  const bool no_session = !asked_for_driver && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY");
  if (no_session) SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
  else if (!asked_for_driver && !is_set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = no_session ? "no display found: DISPLAY and WAYLAND_DISPLAY are not set" : SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  // SDL falls back on drivers that show nothing; they serve only when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (!asked_for_driver && (driver == "offscreen" || driver == "dummy")) {
    error = "no display found";
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<WindowHost>(options);
}

}  // namespace machine

#if defined(__SANITIZE_ADDRESS__)
// D-Bus, which SDL's X11 video opens for the screen saver and input methods, keeps an allocation
// of its own until the process ends: the leak checker of a sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

