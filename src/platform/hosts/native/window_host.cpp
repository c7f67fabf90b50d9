// The window host: SDL2 window, renderer, keyboard, mouse and audio device, and real time.
#include "platform/hosts/native/window_host.h"

#include <SDL.h>
#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <timeapi.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/dos/pc_keys.h"
#include "platform/hosts/native/png_writer.h"
#include "platform/hosts/native/window_settings.h"
#include "platform/hosts/output/audio_pull.h"
#include "platform/hosts/output/present.h"
#include "platform/os/desktop.h"
#include "platform/os/interrupts.h"
#include "platform/os/path_text.h"
#ifndef _WIN32
#include "platform/hosts/native/x_errors.h"
#endif

namespace machine {
namespace {

// The picture at scale 1: 640x480, and 320x200 stretched onto the same 4:3 area, as a monitor
// of the time showed it.
constexpr int logical_w = 640;
constexpr int logical_h = 480;

// How often music mixed into nothing (no audio device) is brought up to the clock.
constexpr double null_audio_period = 0.25;

// The window's title, and how long a word of the host's own stands after it (a picture saved).
constexpr const char* title = "Quintral";
constexpr double title_word_seconds = 2.0;

// The events the host posts to itself, by their code: a row of the music moved on (from the
// audio thread), a signal arrived (from the signal watch's thread).
constexpr Sint32 music_row_wake = 0;
constexpr Sint32 signal_wake = 1;

// --- Keys ---------------------------------------------------------------------------------------

// SDL's scancodes onto the places of the one key table (pc_keys.h), by the web's names for them.
struct ScancodePlace {
  SDL_Scancode scancode;
  const char* code;
};
// clang-format off
constexpr ScancodePlace scancode_places[] = {
    {SDL_SCANCODE_A, "KeyA"}, {SDL_SCANCODE_B, "KeyB"}, {SDL_SCANCODE_C, "KeyC"}, {SDL_SCANCODE_D, "KeyD"},
    {SDL_SCANCODE_E, "KeyE"}, {SDL_SCANCODE_F, "KeyF"}, {SDL_SCANCODE_G, "KeyG"}, {SDL_SCANCODE_H, "KeyH"},
    {SDL_SCANCODE_I, "KeyI"}, {SDL_SCANCODE_J, "KeyJ"}, {SDL_SCANCODE_K, "KeyK"}, {SDL_SCANCODE_L, "KeyL"},
    {SDL_SCANCODE_M, "KeyM"}, {SDL_SCANCODE_N, "KeyN"}, {SDL_SCANCODE_O, "KeyO"}, {SDL_SCANCODE_P, "KeyP"},
    {SDL_SCANCODE_Q, "KeyQ"}, {SDL_SCANCODE_R, "KeyR"}, {SDL_SCANCODE_S, "KeyS"}, {SDL_SCANCODE_T, "KeyT"},
    {SDL_SCANCODE_U, "KeyU"}, {SDL_SCANCODE_V, "KeyV"}, {SDL_SCANCODE_W, "KeyW"}, {SDL_SCANCODE_X, "KeyX"},
    {SDL_SCANCODE_Y, "KeyY"}, {SDL_SCANCODE_Z, "KeyZ"},
    {SDL_SCANCODE_1, "Digit1"}, {SDL_SCANCODE_2, "Digit2"}, {SDL_SCANCODE_3, "Digit3"},
    {SDL_SCANCODE_4, "Digit4"}, {SDL_SCANCODE_5, "Digit5"}, {SDL_SCANCODE_6, "Digit6"},
    {SDL_SCANCODE_7, "Digit7"}, {SDL_SCANCODE_8, "Digit8"}, {SDL_SCANCODE_9, "Digit9"},
    {SDL_SCANCODE_0, "Digit0"},
    {SDL_SCANCODE_MINUS, "Minus"},               {SDL_SCANCODE_EQUALS, "Equal"},
    {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},   {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},       {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},       {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},           {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},             {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_SPACE, "Space"},               {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},      {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},       {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},         {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
    {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"}, {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
    {SDL_SCANCODE_F1, "F1"},   {SDL_SCANCODE_F2, "F2"},   {SDL_SCANCODE_F3, "F3"},   {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},   {SDL_SCANCODE_F6, "F6"},   {SDL_SCANCODE_F7, "F7"},   {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},   {SDL_SCANCODE_F10, "F10"}, {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_HOME, "Home"},       {SDL_SCANCODE_UP, "ArrowUp"},      {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},  {SDL_SCANCODE_RIGHT, "ArrowRight"}, {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_DOWN, "ArrowDown"},  {SDL_SCANCODE_PAGEDOWN, "PageDown"}, {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_KP_7, "Numpad7"}, {SDL_SCANCODE_KP_8, "Numpad8"}, {SDL_SCANCODE_KP_9, "Numpad9"},
    {SDL_SCANCODE_KP_4, "Numpad4"}, {SDL_SCANCODE_KP_5, "Numpad5"}, {SDL_SCANCODE_KP_6, "Numpad6"},
    {SDL_SCANCODE_KP_1, "Numpad1"}, {SDL_SCANCODE_KP_2, "Numpad2"}, {SDL_SCANCODE_KP_3, "Numpad3"},
    {SDL_SCANCODE_KP_0, "Numpad0"}, {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
};
// clang-format on

const PcKey* pc_key_at(SDL_Scancode scancode) {
  for (const ScancodePlace& p : scancode_places)
    if (p.scancode == scancode) return pc_key(p.code);
  return nullptr;
}

bool printable_ascii(char c) { return c >= 0x20 && c < 0x7F; }

// The key string of a key that goes down with these modifiers, text being what the key typed
// on the person's layout (SDL's text input; empty when it typed nothing, with Ctrl held, say).
// A character key gives the character it typed, so that the key that types "y" answers yes on
// any layout; a key that typed nothing gives its layout's character, with Shift and Caps Lock
// for a letter. The digit row gives its digits without Shift on every layout (the top row of
// some layouts types other characters unshifted). A letter key that types a letter outside
// ASCII (a Cyrillic or Greek layout) gives the US letter at its place, so that y and n still
// answer; another character outside ASCII gives nothing: the reader has no use for it. Empty
// also for a key the PC keyboard has no string for (Shift, Ctrl, Alt themselves, and so on).
std::string key_string_for(const SDL_Keysym& key, const std::string& text) {
  const PcKey* k = pc_key_at(key.scancode);
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  if (k != nullptr) {
    switch (k->kind) {
      case PcKey::Kind::placed: return std::string(1, k->normal);
      case PcKey::Kind::named: return key_string_for_name(k->name);
      case PcKey::Kind::keypad:
        if ((key.mod & KMOD_NUM) != 0) return std::string(1, k->normal);
        return k->name.empty() ? std::string{} : key_string_for_name(k->name);
      case PcKey::Kind::digit:
        if (!shift) return std::string(1, k->normal);
        break;
      case PcKey::Kind::letter:
      case PcKey::Kind::character: break;
    }
  }
  const bool upper = shift != ((key.mod & KMOD_CAPS) != 0);
  if (!text.empty()) {
    if (text.size() == 1 && printable_ascii(text[0])) return text;
    // A letter key of a layout without Latin letters gives the US letter at its place.
    if (k != nullptr && k->kind == PcKey::Kind::letter)
      return std::string(1, upper ? k->shifted : k->normal);
    return {};
  }
  if (key.sym >= SDLK_a && key.sym <= SDLK_z)
    return std::string(1, static_cast<char>((upper ? 'A' : 'a') + (key.sym - SDLK_a)));
  if (key.sym > ' ' && key.sym < 0x7F) return std::string(1, static_cast<char>(key.sym));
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
    wake.user.code = music_row_wake;
    SDL_PushEvent(&wake);
  }
}

// A signal arrived: SDL's wait for events, which watches no descriptor of the run's, wakes for
// this event (os/interrupts.h), whichever thread the signal landed on.
void wake_for_signal() {
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  wake.user.code = signal_wake;
  SDL_PushEvent(&wake);
}

#ifndef _WIN32
void say_nothing(const char*, int, const char*, int, const char*, ...) {}
#endif

// Without a sound server SDL turns to ALSA, whose library writes its own diagnostics to
// standard error when it finds no sound card (a dozen lines about its configuration). Its
// reporter is set to say nothing before SDL loads it; the library is kept loaded so that the
// setting holds. The reader says in a line of its own that the music is off.
void keep_alsa_quiet() {
#ifndef _WIN32
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Reporter = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetReporter = int (*)(Reporter);
  if (const auto set = reinterpret_cast<SetReporter>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(say_nothing);
#endif
}

#ifdef _WIN32
// Windows ends a session (a logoff, a shutdown) by telling the windows of a program without a
// console, and ends the process once they have answered: the run is cleared away first.
void on_windows_message(void*, void*, unsigned int message, Uint64 ending, Sint64) {
  if (message == WM_ENDSESSION && ending != 0) os::end_session_now();
}
#endif

// --- The host -----------------------------------------------------------------------------------

class WindowHost : public Host {
 public:
  explicit WindowHost(const WindowOptions& options)
      : options_(options), start_(std::chrono::steady_clock::now()) {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
    // Windows' sleeps and waits end on its timer's ticks, 15.6 ms apart unless a program asks for
    // finer ones for as long as it runs.
    timeBeginPeriod(1);
#else
    localtime_r(&seconds, &local);
#endif
    time_of_day_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    if (!options.settings_path.empty()) {
      std::string problem;
      kept_ = read_window_settings(options.settings_path, problem);
      if (!problem.empty()) std::fprintf(stderr, "quintral: %s\n", problem.c_str());
    }
    fullscreen_ = options.fullscreen || kept_.fullscreen;
    signal_watch_.emplace(wake_for_signal);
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
  // Handles one event; false for an event that is no input (a row of the music moved on).
  bool handle(const SDL_Event& event);
  void handle_pending();
  // Sleeps until an event arrives or the time t comes, at most a second, and handles what
  // arrived. False when it woke for no input (a row of the music moved on): the wait goes on.
  bool wait_for_input(double t);
  // t, or earlier when a picture waits to be shown, a key or button is held, or music is mixed
  // into nothing.
  double wake_by(double t);
  void key_event(const SDL_KeyboardEvent& key, bool down);
  std::string text_typed_with_key();
  void release_held_keys();
  void mouse_at(int x, int y);
  void wheel(const SDL_MouseWheelEvent& wheel);
  void screenshot();
  void picture_not_saved(const std::string& why);
  void switch_full_screen();
  // The screen saver held off in full screen, let be in a window.
  void hold_screen_saver();
  // Once a close was asked for (the window's close button, a signal), the window goes from the
  // screen at once, while the program's shutdown goes on behind it.
  void leave_screen_when_closed();
  // Where the window is, kept while it is a plain window, and whether it is maximised, kept
  // before it is hidden, for the settings written at the end.
  void keep_window_place();
  void keep_window_state();
  void write_settings();
  // A word of the host's own in the title for a while; the title as it was once that is over.
  void show_in_title(const std::string& word);
  void title_when_due();
  void mix_null_audio();
  void audio_device_lost();

  WindowOptions options_;
  std::chrono::steady_clock::time_point start_;
  double time_of_day_ = 0.0;
  bool fullscreen_ = false;
  bool maximised_ = false;          // before full screen
  bool closed_ = false;             // a close was asked for: the window left the screen for good
  WindowSettings kept_;             // read at the start, written at the end
  double title_word_until_ = -1.0;  // when the title goes back to its own; -1: it shows it
  std::optional<os::InterruptWatch> signal_watch_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  PictureArea area_;  // where the texture goes in the window, in the renderer's pixels
  bool visible_ = false;
  Display shown_;
  bool on_screen_ = false;  // shown_ is what the window shows
  double presented_at_ = -1.0;
  // The key string each held key went down with, so that its release names the same key
  // whatever happened to Shift in between; keys the host took for itself are kept apart.
  std::map<SDL_Scancode, std::string> held_;
  std::set<SDL_Scancode> taken_;
  int buttons_held_ = 0;       // bit 1 left, 2 right
  float wheel_turned_ = 0.0f;  // notches toward the person not yet handed on
  // Audio: the device while it plays; otherwise, after a device failed to open, frames are
  // mixed into nothing in real time so that the music still moves on.
  SDL_AudioDeviceID audio_device_ = 0;
  int audio_channels_ = 2;
  AudioFormat audio_format_;
  AudioPull null_audio_;  // when no audio device opened: mixed into nothing in real time
  bool said_music_off_ = false;
};

WindowHost::~WindowHost() {
  signal_watch_.reset();
  if (window_ != nullptr) write_settings();
  if (audio_device_ != 0) SDL_CloseAudioDevice(audio_device_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
#ifdef _WIN32
  timeEndPeriod(1);
#endif
}

// True when enough of the window would stand on one of the displays to be seen and moved.
bool on_a_display(const SDL_Rect& window) {
  const SDL_Rect corner{window.x, window.y, std::min(window.w, 64), std::min(window.h, 64)};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{}, both{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0 &&
        SDL_IntersectRect(&corner, &bounds, &both) == SDL_TRUE && both.w == corner.w &&
        both.h == corner.h)
      return true;
  }
  return false;
}

void WindowHost::open_window() {
  SDL_Rect usable{};
  const bool desktop_known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const int scale = desktop_known        ? window_scale(options_.scale, usable.w, usable.h)
                    : options_.scale > 0 ? options_.scale
                                         : 2;
  if (desktop_known && options_.scale > 0 && scale != options_.scale)
    std::fprintf(
        stderr,
        "quintral: a window at --scale %d does not fit the desktop's %dx%d; it opens at scale %d\n",
        options_.scale, usable.w, usable.h, scale);
  // The window as it was when the reader last ended, unless --scale says otherwise: its size
  // where the desktop has room for it, its place where it is still on a display.
  SDL_Rect at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, logical_w * scale, logical_h * scale};
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (options_.scale == 0 && kept_.has_size) {
    at.w = std::max(logical_w / 2, desktop_known ? std::min(kept_.width, usable.w) : kept_.width);
    at.h = std::max(logical_h / 2, desktop_known ? std::min(kept_.height, usable.h) : kept_.height);
    if (kept_.has_place && on_a_display({kept_.x, kept_.y, at.w, at.h}))
      at.x = kept_.x, at.y = kept_.y;
    if (kept_.maximised) flags |= SDL_WINDOW_MAXIMIZED;
  }
  if (fullscreen_) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    maximised_ = options_.scale == 0 && kept_.maximised;
  }
  window_ = SDL_CreateWindow(title, at.x, at.y, at.w, at.h, flags);
  // SDL's own renderer in software, drawing into the window's shared-memory image: the picture
  // is scaled by the host itself (present.h), and the renderer only copies it, which costs the
  // processor less than a GL context does, above all where GL itself runs in software, and keeps
  // the process's memory small. The picture is the same with every renderer; SDL_RENDER_DRIVER
  // in the environment still chooses another.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (window_ == nullptr || renderer_ == nullptr)
    throw RunTimeFailure(std::string("cannot open a window: ") + SDL_GetError() +
                         "; try --headless");
  SDL_SetWindowMinimumSize(window_, logical_w / 2, logical_h / 2);
  const WindowIcon icon = built_in_window_icon();
  if (icon.size > 0) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.pixels), icon.size,
                                           icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window_, surface);
      SDL_FreeSurface(surface);
    }
  }
  SDL_ShowCursor(SDL_DISABLE);
  // The text a key types on the person's layout comes with the key (key_string_for).
  SDL_StartTextInput();
  visible_ = true;
  keep_window_place();
  hold_screen_saver();
}

void WindowHost::mode_changed(const Display& display) {
  leave_screen_when_closed();
  on_screen_ = false;
  if (display.mode == VideoMode::text) {
    if (window_ != nullptr && visible_) {
      keep_window_state();
      SDL_HideWindow(window_);
    }
    visible_ = false;
    release_held_keys();
    hold_screen_saver();
    return;
  }
  if (closed_) return;
  if (window_ == nullptr) {
    open_window();
  } else if (!visible_) {
    SDL_ShowWindow(window_);
    visible_ = true;
    hold_screen_saver();
  }
}

void WindowHost::leave_screen_when_closed() {
  if (closed_ || !close_requested()) return;
  closed_ = true;
  if (window_ != nullptr && visible_) {
    keep_window_state();
    SDL_HideWindow(window_);
  }
  visible_ = false;
  release_held_keys();
  buttons_held_ = 0;
  hold_screen_saver();
}

void WindowHost::hold_screen_saver() {
  if (fullscreen_ && visible_) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

void WindowHost::keep_window_place() {
  if (window_ == nullptr || !visible_) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
  SDL_GetWindowSize(window_, &kept_.width, &kept_.height);
  SDL_GetWindowPosition(window_, &kept_.x, &kept_.y);
  // The place of its frame, which is where a window manager puts a window opened at a place.
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0)
    kept_.x -= left, kept_.y -= top;
  kept_.has_size = kept_.has_place = true;
}

void WindowHost::keep_window_state() {
  keep_window_place();
  kept_.fullscreen = fullscreen_;
  kept_.maximised =
      fullscreen_ ? maximised_ : (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void WindowHost::write_settings() {
  if (options_.settings_path.empty()) return;
  if (visible_) keep_window_state();
  std::string problem;
  if (!write_window_settings(options_.settings_path, kept_, problem))
    std::fprintf(stderr, "quintral: %s\n", problem.c_str());
}

void WindowHost::show_in_title(const std::string& word) {
  if (window_ == nullptr) return;
  SDL_SetWindowTitle(window_, (std::string(title) + ": " + word).c_str());
  title_word_until_ = now() + title_word_seconds;
}

void WindowHost::title_when_due() {
  if (title_word_until_ < 0.0 || now() < title_word_until_) return;
  title_word_until_ = -1.0;
  if (window_ != nullptr) SDL_SetWindowTitle(window_, title);
}

// The picture on the screen stays when the display was marked changed but shows the same (the
// pointer hidden and shown again in its place, colours set to what they were).
bool same_picture(const Display& a, const Display& b) {
  if (a.mode != b.mode || a.width != b.width || a.height != b.height || a.blanked != b.blanked)
    return false;
  if (a.blanked) return true;
  const std::size_t count = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
  return a.colours == b.colours &&
         std::equal(a.pixels.begin(), a.pixels.begin() + count, b.pixels.begin());
}

void WindowHost::show(const Display& display) {
  leave_screen_when_closed();
  if (on_screen_ && same_picture(display, shown_)) return;
  shown_ = display;
  on_screen_ = false;
  draw_shown();
}

// SDL's software renderer draws into the window's own pixels (its surface): those pixels, where
// the renderer is that one and they are 0xXXRRGGBB, for the picture to be scaled straight into
// what is presented; null otherwise.
SDL_Surface* straight_surface(SDL_Window* window, SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::string_view(info.name) != "software")
    return nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888 ||
      SDL_MUSTLOCK(surface) || surface->pitch % 4 != 0)
    return nullptr;
  return surface;
}

// The picture scaled into the window's picture area: straight into the window's pixels where
// they can be drawn into, black around it; otherwise into a texture the renderer copies.
void WindowHost::draw_shown() {
  if (window_ == nullptr || !visible_ || shown_.width <= 0 || shown_.height <= 0) return;
  int window_w = 0, window_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &window_w, &window_h) != 0) return;
  const PictureArea area = picture_area(window_w, window_h);
  if (area.width <= 0 || area.height <= 0) return;
  if (SDL_Surface* surface = straight_surface(window_, renderer_);
      surface != nullptr && surface->w == window_w && surface->h == window_h) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    area_ = area;
    const int pitch = surface->pitch / 4;
    std::uint32_t* pixels = static_cast<std::uint32_t*>(surface->pixels) +
                            static_cast<std::ptrdiff_t>(area.y) * pitch + area.x;
    frame_to_rgb_scaled(shown_, pixels, area.width, area.height, pitch);
    const SDL_Rect bars[4] = {
        {0, 0, window_w, area.y},
        {0, area.y + area.height, window_w, window_h - area.y - area.height},
        {0, area.y, area.x, area.height},
        {area.x + area.width, area.y, window_w - area.x - area.width, area.height}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    presented_at_ = now();
    on_screen_ = true;
    return;
  }
  if (texture_ == nullptr || area.width != area_.width || area.height != area_.height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // No alpha: the copy is a plain one, not a blend.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 area.width, area.height);
    if (texture_ == nullptr)
      throw RunTimeFailure(std::string("cannot show the picture (") + SDL_GetError() + ")");
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  }
  area_ = area;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0)
    throw RunTimeFailure(std::string("cannot show the picture (") + SDL_GetError() + ")");
  frame_to_rgb_scaled(shown_, static_cast<std::uint32_t*>(pixels), area.width, area.height,
                      pitch / 4);
  SDL_UnlockTexture(texture_);
  present();
  on_screen_ = true;
}

void WindowHost::present() {
  if (renderer_ == nullptr || !visible_) return;
  // Drawn straight into the window's pixels: they are shown again as they are.
  if (texture_ == nullptr && on_screen_ && straight_surface(window_, renderer_) != nullptr) {
    SDL_UpdateWindowSurface(window_);
    presented_at_ = now();
    return;
  }
  // Black around the picture; nothing to clear when the picture covers the whole window.
  int window_w = 0, window_h = 0;
  const bool covered = texture_ != nullptr && area_.x == 0 && area_.y == 0 &&
                       SDL_GetRendererOutputSize(renderer_, &window_w, &window_h) == 0 &&
                       area_.width == window_w && area_.height == window_h;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (!covered) SDL_RenderClear(renderer_);
  if (texture_ != nullptr) {
    const SDL_Rect to{area_.x, area_.y, area_.width, area_.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
  }
  SDL_RenderPresent(renderer_);
  presented_at_ = now();
}

// --- Input --------------------------------------------------------------------------------------

void WindowHost::release_held_keys() {
  for (const auto& [scancode, key] : held_) key_up(key);
  held_.clear();
  taken_.clear();
}

// SDL reports the text a key typed as an event of its own, queued right after the key's.
std::string WindowHost::text_typed_with_key() {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
      next.type != SDL_TEXTINPUT)
    return {};
  SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  return next.text.text;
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
  const std::string text = text_typed_with_key();
  // The keyboard makes its own typematic repeat from the held key.
  if (key.repeat != 0) return;
  if (scancode == SDL_SCANCODE_F12) {
    taken_.insert(scancode);
    screenshot();
    return;
  }
  // Alt+Enter, and F11 as desktop programs have it (the reader has no use for F11).
  if (scancode == SDL_SCANCODE_F11 ||
      ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
       (key.keysym.mod & KMOD_ALT) != 0)) {
    taken_.insert(scancode);
    switch_full_screen();
    return;
  }
  if (held_.count(scancode) != 0) return;
  const std::string key_string = key_string_for(key.keysym, text);
  if (key_string.empty()) return;
  held_[scancode] = key_string;
  key_down(key_string);
}

// Mouse events come in window coordinates; the mouse wants pixels of the current mode, so the
// picture area's place and scale are taken out (a place on the bars around it goes to the
// nearest edge).
void WindowHost::mouse_at(int x, int y) {
  const Display& d = display();
  if (d.width <= 0 || d.height <= 0 || window_ == nullptr || area_.width <= 0 || area_.height <= 0)
    return;
  int window_w = 0, window_h = 0, pixels_w = 0, pixels_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  SDL_GetRendererOutputSize(renderer_, &pixels_w, &pixels_h);
  // On a display that counts pixels finer than window coordinates, the same place in pixels.
  const long long px = window_w > 0 ? static_cast<long long>(x) * pixels_w / window_w : x;
  const long long py = window_h > 0 ? static_cast<long long>(y) * pixels_h / window_h : y;
  const long long sx = (px - area_.x) * d.width / area_.width;
  const long long sy = (py - area_.y) * d.height / area_.height;
  mouse_moved(static_cast<int>(std::clamp<long long>(sx, 0, d.width - 1)),
              static_cast<int>(std::clamp<long long>(sy, 0, d.height - 1)));
}

// A wheel turned by notches scrolls as three arrow keys a notch; a wheel or touchpad that turns
// by fractions of a notch is summed up to whole ones.
void WindowHost::wheel(const SDL_MouseWheelEvent& event) {
  float away = event.preciseY != 0.0f ? event.preciseY : static_cast<float>(event.y);
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) away = -away;
  wheel_turned_ -= away;
  const float notches = std::trunc(wheel_turned_);
  if (notches == 0.0f) return;
  wheel_turned_ -= notches;
  wheel_turned(static_cast<int>(notches));
}

void WindowHost::switch_full_screen() {
  fullscreen_ = !fullscreen_;
  if (window_ != nullptr) {
    // Back from full screen, a window that was maximised is maximised again.
    if (fullscreen_) maximised_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen_ && maximised_) SDL_MaximizeWindow(window_);
  }
  hold_screen_saver();
  draw_shown();
}

bool WindowHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_USEREVENT:
      // A signal ends the wait, as input does; a row of the music only where it is waited for.
      return event.user.code == signal_wake;
    case SDL_QUIT:
      request_close();
      leave_screen_when_closed();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          request_close();
          leave_screen_when_closed();
          break;
        case SDL_WINDOWEVENT_EXPOSED: present(); break;
        case SDL_WINDOWEVENT_MOVED: keep_window_place(); break;
        // A new size: the picture is scaled again to its new area.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          keep_window_place();
          draw_shown();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          release_held_keys();
          buttons_held_ = 0;
          break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: key_event(event.key, event.type == SDL_KEYDOWN); break;
    case SDL_MOUSEMOTION: mouse_at(event.motion.x, event.motion.y); break;
    case SDL_MOUSEWHEEL: wheel(event.wheel); break;
    case SDL_AUDIODEVICEREMOVED:
      if (event.adevice.iscapture == 0 && audio_device_ != 0 &&
          event.adevice.which == audio_device_)
        audio_device_lost();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = event.button.button == SDL_BUTTON_LEFT    ? 1
                         : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                   : 0;
      if (button == 0) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      buttons_held_ = down ? buttons_held_ | button : buttons_held_ & ~button;
      mouse_at(event.button.x, event.button.y);
      mouse_button(button, down);
      break;
    }
    default: break;
  }
  return true;
}

void WindowHost::handle_pending() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
}

// The picture goes to the next free quintral-NNN.png of the folder, made when missing; the
// title says its name for a while. A picture that cannot be saved is said in a line and the
// title: the reading goes on as if nothing had happened.
void WindowHost::screenshot() {
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::absolute(os::path_of(options_.shots_dir), error).lexically_normal();
  std::filesystem::create_directories(folder, error);
  if (error) {
    picture_not_saved("cannot make the folder " + os::text_of(folder) + ": " + error.message());
    return;
  }
  for (int n = 1; n <= 999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "quintral-%03d.png", n);
    const std::filesystem::path path = folder / name;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) continue;
    try {
      write_display_png(os::text_of(path), shown_);
      std::fprintf(stderr, "quintral: the picture on the screen is saved as %s\n",
                   printable(os::text_of(path)).c_str());
      show_in_title(std::string("saved ") + name);
    } catch (const RunTimeFailure& failure) {
      picture_not_saved(failure.what());
    }
    return;
  }
  picture_not_saved("no free name left for it in " + folder.string());
}

void WindowHost::picture_not_saved(const std::string& why) {
  std::fprintf(stderr, "quintral: the picture on the screen is not saved: %s\n",
               printable(why).c_str());
  show_in_title("the picture is not saved");
}

// --- Time ---------------------------------------------------------------------------------------

// The host wakes at the latest at the next retrace while a changed picture waits to be shown or
// while a key or button is held (the program acts on a held button at every pass of its loop,
// a bar arrow or the volume held, so its loop then goes at the pace of the retraces, as a poll
// whose answer may change at any retrace), and a few times a second while music is mixed into
// nothing, so that it keeps pace with the clock; otherwise only input or the program's own
// deadline wake it.
double WindowHost::wake_by(double t) {
  if (display().changed || !held_.empty() || buttons_held_ != 0) t = std::min(t, retrace_end(1));
  if (null_audio_.on()) t = std::min(t, now() + null_audio_period);
  if (title_word_until_ >= 0.0) t = std::min(t, title_word_until_);
  return t;
}

bool WindowHost::wait_for_input(double t) {
  double ms = std::ceil((t - now()) * 1000.0);
  if (ms <= 0.0) return true;
  SDL_Event event;
#ifdef _WIN32
  // A wait for events on Windows ends on a timer's tick (10 ms or more after its deadline under
  // Wine), so its last 20 ms are polled, in sleeps of a millisecond: a wait that ends that close
  // sleeps until then and lets its caller come back for the rest.
  constexpr double polled_ms = 20.0;
  if (ms <= polled_ms) {
    while (SDL_PollEvent(&event) == 0) {
      if (now() >= t) return true;
      SDL_Delay(1);
    }
    const bool input = handle(event);
    handle_pending();
    return input;
  }
  ms -= polled_ms;
#endif
  // Never longer than a second in one sleep, whatever the deadline.
  if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min(ms, 1000.0))) == 0) return true;
  const bool input = handle(event);
  handle_pending();
  return input;
}

void WindowHost::wait_until(double t) {
  leave_screen_when_closed();
  for (;;) {
    SDL_PumpEvents();
    handle_pending();
    mix_null_audio();
    title_when_due();
    time_moved();
    if (now() >= t) return;
    wait_for_input(wake_by(t));
  }
}

// A picture drawn while the screen stood still goes up as soon as the program polls again: on
// the card a change reached the screen with the beam, not a retrace later. A picture that keeps
// changing still goes up at most once a retrace, at the retraces. The sleep ends with the first
// input; a row of the music that moved on ends it only when the program polls the music (its
// next change is then now). A signal ends it at once (the signal watch posts an event for it).
void WindowHost::idle() {
  leave_screen_when_closed();
  Display& d = display();
  if (d.changed && now() - presented_at_ >= retrace_period()) {
    d.changed = false;
    show(d);
  }
  while (!wait_for_input(wake_by(next_change())) && !interrupt_pending()) {
  }
  mix_null_audio();
  title_when_due();
  time_moved();
}

void WindowHost::pump() {
  leave_screen_when_closed();
  SDL_PumpEvents();
  handle_pending();
  mix_null_audio();
  title_when_due();
  time_moved();
}

// --- Audio --------------------------------------------------------------------------------------

void WindowHost::start_audio(const AudioFormat& format) {
  stop_audio();
  audio_channels_ = std::max(1, format.channels);
  audio_format_ = format;
  audio_format_.channels = audio_channels_;
  keep_alsa_quiet();
  std::string why;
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
    why = SDL_GetError();
    // Without a device the audio driver has nothing to do (ALSA's would go on looking for new
    // devices ten times a second).
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    why = SDL_GetError();
  }
  if (!said_music_off_) {
    said_music_off_ = true;
    std::fprintf(stderr, "quintral: no audio device could be opened (%s): the music is off\n",
                 printable(why).c_str());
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
  null_audio_.mix_until(
      now(), [](const std::int16_t*, int) {}, 2.0);
}

}  // namespace

// Room left for the window's title bar and frame, which the window manager adds around it.
constexpr int decoration_room = 48;

int window_scale(int asked, int usable_width, int usable_height) {
  auto fits = [&](int scale) {
    return logical_w * scale <= usable_width &&
           logical_h * scale + decoration_room <= usable_height;
  };
  if (asked > 0) {
    int scale = asked;
    while (scale > 1 && !fits(scale)) --scale;
    return scale;
  }
  int best = 1;
  for (int scale = 2; fits(scale); ++scale)
    if (std::abs(logical_h * scale - usable_height * 3 / 4) <
        std::abs(logical_h * best - usable_height * 3 / 4))
      best = scale;
  return best;
}

namespace {

#ifndef _WIN32
bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// SDL's video started apart from the run: the driver it started, or why it could not.
std::string start_video_apart() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("!") + SDL_GetError();
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr ? driver : "";
}

// The drivers that cannot crash the run as they start (X11's, and those that show nothing).
bool safe_to_start(const std::string& drivers) {
  return drivers == "x11" || drivers == "dummy" || drivers == "offscreen";
}

std::string choose_another(const std::string& driver) {
  return std::string("SDL_VIDEODRIVER=") + (driver == "x11" ? "wayland" : "x11") +
         " chooses another";
}
#endif

}  // namespace

std::string video_driver_to_try(const char* asked, const char* x_display, bool x_reachable,
                                const char* wayland, std::string& error) {
  auto given = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (given(asked)) return asked;
  // X11 before Wayland where both serve: X11's driver is SDL's longest-proven, and Wayland's
  // crashes as it starts on some compositors.
  if (given(x_display) && x_reachable) return "x11";
  if (given(wayland)) return "wayland";
  if (given(x_display)) {
    error = std::string("the X display ") + x_display + " (DISPLAY) cannot be reached";
    return {};
  }
  // Only the drivers that can serve the session are tried (the others would only complain on
  // standard error): the console's display without a desktop session.
  return "kmsdrm";
}

std::unique_ptr<Host> make_window_host(const WindowOptions& options, std::string& error) {
  // Ctrl+C in the terminal is the run's own (os/interrupts.h), in text mode as well as with a
  // window, so SDL installs no handlers of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The screen saver comes as it would in a window; full screen holds it off (hold_screen_saver).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The name the sound server's mixer shows for the reader and its music.
  SDL_SetHint(SDL_HINT_APP_NAME, title);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, title);
#ifdef _WIN32
  // Windows' own drivers (DISPLAY, which Wine sets, says nothing there). The window's pixels are
  // the display's own, not scaled up blurred by Windows at 125 % or 150 %; a logoff or a shutdown
  // comes through the window's messages.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetWindowsMessageHook(on_windows_message, nullptr);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<WindowHost>(options);
#else
  const bool asked_for_driver = is_set("SDL_VIDEODRIVER");
  const char* x_display = std::getenv("DISPLAY");
  const bool x_reachable = is_set("DISPLAY") && x_display_reachable(x_display);
  const std::string driver =
      video_driver_to_try(std::getenv("SDL_VIDEODRIVER"), x_display, x_reachable,
                          std::getenv("WAYLAND_DISPLAY"), error);
  if (driver.empty()) return nullptr;
  const bool no_session = !asked_for_driver && !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY");
  auto failed = [&](const std::string& why) {
    if (no_session) error = "no display found: DISPLAY and WAYLAND_DISPLAY are not set";
    else if (driver == "x11" && !x_reachable)
      error = is_set("DISPLAY")
                  ? std::string("the X display ") + x_display + " (DISPLAY) cannot be reached"
                  : "no X display: DISPLAY is not set";
    else error = "the " + driver + " video driver " + why + "; " + choose_another(driver);
    SDL_Quit();
    return nullptr;
  };
  if (asked_for_driver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  else SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  // A driver that may crash as it starts is started first in a process apart: should it crash
  // there, the run says so and goes on to its end.
  if (!safe_to_start(driver)) {
    const os::TrialEnd trial = os::run_apart(start_video_apart, 20.0);
    if (!trial.answered) return failed("crashed as it started (" + trial.crash + ")");
    if (trial.answer.rfind('!', 0) == 0)
      return failed("cannot start (" + trial.answer.substr(1) + ")");
  }
  let_x_errors_about_gone_windows_pass();
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return failed(std::string("cannot start (") + SDL_GetError() + ")");
  // SDL falls back on drivers that show nothing; they serve only when asked for by name.
  const std::string started =
      SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (!asked_for_driver && (started == "offscreen" || started == "dummy")) {
    error = "no display found";
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<WindowHost>(options);
#endif
}

void show_error_box(const std::string& line) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, line.c_str(), nullptr);
}

}  // namespace machine

#if defined(__SANITIZE_ADDRESS__)
// D-Bus, which SDL's X11 video opens for the screen saver and input methods, keeps an allocation
// of its own until the process ends: the leak checker of a sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
// What is known is not reported: standard error stays the reader's own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
