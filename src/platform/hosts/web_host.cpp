// The web host: the reader in a web page, as WebAssembly. The frame goes to the page's canvas
// through the one present function, keys, mouse and touches come from the page's events, the
// music is pulled by Web Audio, time is the page's clock. The program's flow blocks; every wait
// and poll gives the page its turn (Asyncify), so that events, audio and drawing go on.
// Built only by the web build; its page side is web/host_library.js.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/terminal_keyboard.h"
#include "platform/hosts/audio_pull.h"
#include "platform/hosts/deep_link.h"
#include "platform/hosts/make_host.h"
#include "platform/hosts/page_input.h"
#include "platform/hosts/present.h"

extern "C" {
// web/host_library.js
void qh_show(const std::uint8_t* rgba, int width, int height);
void qh_mode(int graphics);
double qh_time_of_day();
void qh_sleep(double ms);  // gives the page its turn for that long, or until input arrives
void qh_input_arrived();
void qh_canvas_box(double* left_top_width_height);
void qh_audio_start(int rate, int channels);
void qh_audio_stop();
int qh_audio_live();
void qh_toggle_fullscreen();
}

namespace machine {
namespace {

constexpr const char* canvas_target = "#screen";

PageKey page_key_of(const EmscriptenKeyboardEvent& e) {
  PageKey key;
  key.code = e.code;
  key.key = e.key;
  key.shift = e.shiftKey != 0;
  key.ctrl = e.ctrlKey != 0;
  key.alt = e.altKey != 0;
  key.meta = e.metaKey != 0;
  key.repeat = e.repeat != 0;
  return key;
}

struct CanvasBox {
  double left = 0, top = 0, width = 0, height = 0;
};

CanvasBox canvas_box() {
  double box[4] = {0, 0, 0, 0};
  qh_canvas_box(box);
  return CanvasBox{box[0], box[1], box[2], box[3]};
}

class WebHost : public Host {
 public:
  WebHost() : start_ms_(emscripten_get_now()), time_of_day_(qh_time_of_day()) {
    auto* self = static_cast<void*>(this);
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, self, EM_FALSE, on_key);
    emscripten_set_keyup_callback(window, self, EM_FALSE, on_key);
    emscripten_set_blur_callback(window, self, EM_FALSE, on_blur);
    emscripten_set_mousedown_callback(canvas_target, self, EM_FALSE, on_mouse);
    emscripten_set_mousemove_callback(window, self, EM_FALSE, on_mouse);
    emscripten_set_mouseup_callback(window, self, EM_FALSE, on_mouse);
    emscripten_set_touchstart_callback(canvas_target, self, EM_FALSE, on_touch);
    emscripten_set_touchmove_callback(canvas_target, self, EM_FALSE, on_touch);
    emscripten_set_touchend_callback(canvas_target, self, EM_FALSE, on_touch);
    emscripten_set_touchcancel_callback(canvas_target, self, EM_FALSE, on_touch);
  }
  ~WebHost() override {
    emscripten_html5_remove_all_event_listeners();
    qh_audio_stop();
  }
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  double now() override { return (emscripten_get_now() - start_ms_) / 1000.0; }

  void wait_until(double t) override {
    for (;;) {
      take_input();
      time_moved();
      if (now() >= t) return;
      give_turn_until(std::min(t, retrace_end(1)));
    }
  }

  void idle() override {
    give_turn_until(retrace_end(1));
    take_input();
    time_moved();
  }

  void pump() override {
    // A program that only pumps still lets the page draw and deliver now and then.
    if (now() - last_turn_ > 0.05) give_turn_until(now());
    take_input();
    time_moved();
  }

  void mode_changed(const Display& display) override {
    qh_mode(display.mode == VideoMode::text ? 0 : 1);
  }

  void show(const Display& display) override {
    if (display.width <= 0 || display.height <= 0) return;
    const std::size_t count = static_cast<std::size_t>(display.width) * display.height;
    argb_.resize(count);
    frame_to_rgb(display, argb_.data());
    // The canvas takes bytes red, green, blue, alpha.
    rgba_.resize(4 * count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t v = argb_[i];
      rgba_[4 * i] = static_cast<std::uint8_t>(v >> 16);
      rgba_[4 * i + 1] = static_cast<std::uint8_t>(v >> 8);
      rgba_[4 * i + 2] = static_cast<std::uint8_t>(v);
      rgba_[4 * i + 3] = 0xFF;
    }
    qh_show(rgba_.data(), display.width, display.height);
  }

  double time_of_day_at_start() override { return time_of_day_; }

  // Web Audio pulls the frames from the page's side; while it does not (the page may not play
  // sound, or not yet), they are mixed into nothing in real time so that the music moves on.
  void start_audio(const AudioFormat& format) override {
    stop_audio();
    format_ = format;
    format_.channels = std::clamp(format.channels, 1, 2);
    audio_on_ = true;
    qh_audio_start(format_.rate, format_.channels);
    null_audio_.start(format_, now());
  }
  void stop_audio() override {
    mix_null_audio();
    audio_on_ = false;
    null_audio_.stop();
    qh_audio_stop();
  }

 private:
  // Sleeps in the page until t, or until input arrives.
  void give_turn_until(double t) {
    const double ms = (t - now()) * 1000.0;
    qh_sleep(std::max(ms, 0.0));
    last_turn_ = now();
  }

  void take_input() {
    input_.deliver(now());
    mix_null_audio();
  }

  void mix_null_audio() {
    if (!audio_on_) return;
    if (qh_audio_live() != 0) {
      null_audio_.start(format_, now());
      return;
    }
    null_audio_.mix_until(now(), [](const std::int16_t*, int) {}, 2.0);
  }

  static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
    WebHost& host = *static_cast<WebHost*>(self);
    const PageKey key = page_key_of(*e);
    const KeyUse use = type == EMSCRIPTEN_EVENT_KEYDOWN ? host.input_.key_down(key)
                                                        : host.input_.key_up(key);
    // The full-screen switch needs the key's own event: browsers allow it only there.
    if (use == KeyUse::host && type == EMSCRIPTEN_EVENT_KEYDOWN && !key.repeat)
      qh_toggle_fullscreen();
    qh_input_arrived();
    return use == KeyUse::browser ? EM_FALSE : EM_TRUE;
  }

  static EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebHost*>(self)->input_.focus_lost();
    qh_input_arrived();
    return EM_FALSE;
  }

  static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
    WebHost& host = *static_cast<WebHost*>(self);
    const CanvasBox box = canvas_box();
    const double x = static_cast<double>(e->clientX) - box.left;
    const double y = static_cast<double>(e->clientY) - box.top;
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEMOVE:
        host.input_.mouse_moved(x, y, box.width, box.height);
        break;
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        host.input_.mouse_button(e->button, true, x, y, box.width, box.height);
        break;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        host.input_.mouse_button(e->button, false, x, y, box.width, box.height);
        break;
      default:
        return EM_FALSE;
    }
    qh_input_arrived();
    // A press on the canvas selects nothing on the page; moves and releases stay the page's.
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self) {
    WebHost& host = *static_cast<WebHost*>(self);
    const CanvasBox box = canvas_box();
    const double t = host.now();
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& p = e->touches[i];
      if (p.isChanged == 0) continue;
      const double x = static_cast<double>(p.clientX) - box.left;
      const double y = static_cast<double>(p.clientY) - box.top;
      switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
          host.input_.touch_start(p.identifier, x, y, box.width, box.height, t);
          break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
          host.input_.touch_move(p.identifier, x, y, box.width, box.height);
          break;
        case EMSCRIPTEN_EVENT_TOUCHEND:
          host.input_.touch_end(p.identifier, t);
          break;
        default:
          host.input_.touch_cancel(p.identifier);
          break;
      }
    }
    qh_input_arrived();
    // Touches on the canvas neither scroll nor zoom the page, nor become mouse events.
    return EM_TRUE;
  }

  double start_ms_;
  double time_of_day_;
  double last_turn_ = 0.0;
  PageInput input_;
  std::vector<std::uint32_t> argb_;
  std::vector<std::uint8_t> rgba_;
  bool audio_on_ = false;
  AudioFormat format_;
  AudioPull null_audio_;
};

}  // namespace

std::unique_ptr<Host> make_host(HostSettings settings, std::string& error) {
  if (settings.headless) {
    error = "the web page has no headless host";
    return nullptr;
  }
  // The text screen is the page's text panel; the set-up menu reads its keys from the page.
  use_terminal_keyboard(false);
  return std::make_unique<WebHost>();
}

}  // namespace machine

// --- Called by the page ---------------------------------------------------------------------

extern "C" {

// The next frames of music for Web Audio: frames x channels samples, interleaved.
EMSCRIPTEN_KEEPALIVE const std::int16_t* quintral_render_audio(int frames) {
  static std::vector<std::int16_t> samples;
  samples.assign(static_cast<std::size_t>(std::max(frames, 0)) * 2, 0);
  machine::render_audio(samples.data(), frames);
  return samples.data();
}

// The page's address names a place of the issue ("3/2"): the keys a reader would type to reach
// it are typed for the reader. 0 when the address names no place of the issue. The address the
// page starts with goes to the run as its --open option instead.
EMSCRIPTEN_KEEPALIVE int quintral_follow_link(const char* fragment) {
  const auto place = machine::parse_place(fragment);
  if (!place) return 0;
  std::vector<std::string> keys;
  for (const std::string& name : machine::place_key_names(*place, machine::issue_section_counts()))
    keys.push_back(machine::key_string_for_name(name));
  if (keys.empty()) return 0;
  machine::type_for_reader(std::move(keys));
  return 1;
}

}  // extern "C"
