// The web host: the reader in a web page, as WebAssembly. The frame goes to the page's canvas
// through the one present function, keys, mouse, wheel and touches come from the page's events,
// the music is pulled by the page's audio worklet, time is the page's clock. The program's flow
// blocks; every wait and poll gives the page its turn (Asyncify), so that events, audio and
// drawing go on, and with nothing due the page sleeps without a timer. The host tells the page
// what the screen shows and the place of the issue the reader reaches (place_watch.h), for its
// address and history, and where the open article stands (view_offset_watch.h), for its text.
// It reads the issue's articles as the page's text (issue_text.h). Built only by the web build;
// its page side is host_library.js beside it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/archive_format.h"
#include "platform/dos/key_buffer.h"
#include "platform/graphics/kit_state.h"
#include "platform/hosts/observers/browser_screen.h"
#include "platform/hosts/observers/deep_link.h"
#include "platform/hosts/observers/issue_text.h"
#include "platform/hosts/observers/place_watch.h"
#include "platform/hosts/observers/view_offset_watch.h"
#include "platform/hosts/output/audio_pull.h"
#include "platform/hosts/output/present.h"
#include "platform/hosts/web/page_input.h"
#include "platform/hosts/web/web_host.h"

extern "C" {
// host_library.js
// The frame, and, when the pointer is not to be drawn, the pixels of its box without it
// (patch: patch_width x patch_height at left, top; null when there is none).
void qh_show(const std::uint8_t* rgba, int width, int height, const std::uint8_t* patch, int left,
             int top, int patch_width, int patch_height);
void qh_mode(int graphics);
double qh_time_of_day();
void qh_sleep(double ms);  // gives the page its turn for that long (infinity: no timer at all),
                           // or until input or the music wakes the program
void qh_input_arrived();
void qh_canvas_box(double* left_top_width_height);
void qh_audio_start(int rate, int channels);
void qh_audio_stop();
int qh_audio_live();
void qh_toggle_fullscreen();
void qh_view(const char* name);
void qh_place(const char* place);
void qh_view_offset(int offset);
}

namespace machine {
namespace {

constexpr const char* canvas_target = "#screen";

// While the music is mixed into nothing (the page plays none, or not yet, or its tab is hidden)
// the host wakes this often to keep it in step with the clock.
constexpr double null_audio_period = 0.25;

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

class WebHost;
WebHost* running_host = nullptr;  // for the page's calls

// The issue archive the page put in the in-memory folder, where the program reads it.
constexpr const char* issue_file = archive_format::issue_file_name.data();

class WebHost : public Host {
 public:
  WebHost() : start_ms_(emscripten_get_now()), time_of_day_(qh_time_of_day()) {
    auto* self = static_cast<void*>(this);
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    // Keys reach the reader only while its canvas has the focus; everything else is the page's.
    emscripten_set_keydown_callback(canvas_target, self, EM_FALSE, on_key);
    emscripten_set_keyup_callback(canvas_target, self, EM_FALSE, on_key);
    emscripten_set_blur_callback(canvas_target, self, EM_FALSE, on_blur);
    emscripten_set_blur_callback(window, self, EM_FALSE, on_blur);
    emscripten_set_mousedown_callback(canvas_target, self, EM_FALSE, on_mouse);
    emscripten_set_mousemove_callback(window, self, EM_FALSE, on_mouse);
    emscripten_set_mouseup_callback(window, self, EM_FALSE, on_mouse);
    emscripten_set_wheel_callback(canvas_target, self, EM_FALSE, on_wheel);
    emscripten_set_touchstart_callback(canvas_target, self, EM_FALSE, on_touch);
    emscripten_set_touchmove_callback(canvas_target, self, EM_FALSE, on_touch);
    emscripten_set_touchend_callback(canvas_target, self, EM_FALSE, on_touch);
    emscripten_set_touchcancel_callback(canvas_target, self, EM_FALSE, on_touch);
    input_.on_given([this](const GivenInput& given) {
      typed_section_.reset();
      pending_link_click_.reset();  // the person's own input comes first
      watch_.input_given(given);
    });
    running_host = this;
    watch_drawing(&view_offset_);
  }
  ~WebHost() override {
    watch_drawing(nullptr);
    running_host = nullptr;
    emscripten_html5_remove_all_event_listeners();
    set_music_row_signals(false);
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
      sleep_until(wake_by(t));
    }
  }

  // As the window host does: a picture drawn while the screen stood still goes up at once, and
  // the page sleeps until input, the music's next row or whatever the program waits on can
  // change (next_change); with nothing due, no timer is set at all.
  void idle() override {
    report_reached();
    click_pending_link();
    Display& d = display();
    if (d.changed && now() - presented_at_ >= retrace_period()) {
      d.changed = false;
      show(d);
    } else if (d.changed) {
      // A picture drawn within a retrace of the last one waits for the next retrace, and the
      // program may draw over it before then (keys taken at once: Esc and Esc go from an
      // article through its list to the quit question). Where it is, it tells already.
      screen_shown(d);
    }
    sleep_until(wake_by(next_change()));
    take_input();
    time_moved();
  }

  void pump() override {
    // A program that only pumps still lets the page draw and deliver now and then.
    if (now() - last_turn_ > 0.05) sleep_until(now());
    take_input();
    time_moved();
  }

  void mode_changed(const Display& display) override {
    qh_mode(display.mode == VideoMode::text ? 0 : 1);
  }

  void show(const Display& display) override {
    if (display.width > 0 && display.height > 0) {
      rgba_.resize(static_cast<std::size_t>(display.width) * display.height);
      frame_to_rgb(display, rgba_.data());
      for (std::uint32_t& v : rgba_) v = canvas_order(v);
      // After a touch the page shows the frame without the reader's pointer: no finger needs
      // an arrow where it last touched. The frame itself, the reader's, keeps it.
      PointerBox box;
      if (!pointer_drawn_ && pixels_without_pointer(box)) {
        Display patch;
        patch.mode = display.mode;
        patch.width = box.width;
        patch.height = box.height;
        patch.pixels = std::move(box.pixels);
        patch.colours = display.colours;
        patch.blanked = display.blanked;
        patch_rgba_.resize(patch.pixels.size());
        frame_to_rgb(patch, patch_rgba_.data());
        for (std::uint32_t& v : patch_rgba_) v = canvas_order(v);
        qh_show(reinterpret_cast<const std::uint8_t*>(rgba_.data()), display.width, display.height,
                reinterpret_cast<const std::uint8_t*>(patch_rgba_.data()), box.left, box.top,
                box.width, box.height);
      } else {
        qh_show(reinterpret_cast<const std::uint8_t*>(rgba_.data()), display.width, display.height,
                nullptr, 0, 0, 0, 0);
      }
    }
    presented_at_ = now();
    screen_shown(display);
  }

  double time_of_day_at_start() override { return time_of_day_; }

  // The page's pointer: a finger on the screen takes the reader's pointer off the page's
  // picture, a mouse that moves brings it back.
  void set_pointer_drawn(bool drawn) {
    if (drawn == pointer_drawn_) return;
    pointer_drawn_ = drawn;
    display().changed = true;
    qh_input_arrived();
  }

  // "Skip the intro": the intro's keys are typed for the reader until its screens are up.
  // False when they are up already.
  bool skip_intro() {
    if (mouse_handling_active()) return false;
    skip_intro_for_reader();
    qh_input_arrived();
    return true;
  }

  // The page's audio pulls the frames; while it does not (it may play no sound, or not yet, or
  // its tab is hidden), they are mixed into nothing in real time so that the music moves on.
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
    row_signals(false);
    qh_audio_stop();
  }

  // The page made a working file of that name: an article entry's is the article opened.
  void file_made(std::string_view name) {
    watch_.file_made(name);
    if (const std::optional<int> lines = article_line_count(name)) {
      view_offset_.article_opened(*lines);
      pending_link_click_.reset();
    }
    report_reached();
  }

  // Types the keys that bring that line of the article shown whole into view. False when no
  // article is shown, its place is not known yet, or keys typed for the reader are still being
  // taken (the page then follows the line's address).
  bool show_line(int line) {
    const std::optional<int> offset = view_offset_.offset();
    if (watch_.view() != ReaderView::article || !offset || typing_for_reader() || pending_follow_)
      return false;
    std::vector<std::string> keys;
    for (const std::string& name : line_key_names(*offset, line))
      keys.push_back(key_string_for_name(name));
    if (keys.empty()) return true;
    type_for_reader(std::move(keys));
    qh_input_arrived();
    return true;
  }

  // A picture link of that line of the article shown, as the page's button for it: the line is
  // brought into view by the keys, then clicked where its link words are, as a person clicks
  // them. False when it cannot be now (as for show_line).
  bool click_link(int line) {
    if (!show_line(line)) return false;
    pending_link_click_ = line;
    click_pending_link();
    return true;
  }

  // The page's on-screen keys act as the keyboard's.
  void screen_key(const char* code, const char* key, bool down) {
    PageKey k;
    k.code = code;
    k.key = key;
    if (down) input_.key_down(k);
    else input_.key_up(k);
    qh_input_arrived();
  }

  // Types the keys of a place for the reader: at once, or, while the quit question or a
  // picture is up (where the keys would answer it or be lost), once the browser is back.
  // False when it waits.
  bool follow(const Place& place) {
    pending_follow_ = place;
    if (waits_for_browser(watch_.view())) return false;
    type_pending_follow();
    return true;
  }

 private:
  // The text lines of the article in that entry, read from the issue the first time (only the
  // counts are kept, by the entries' lookup keys; the first article of an entry counts). Read
  // through stdio: a file stream would bring the iostreams into the page's download.
  std::optional<int> article_line_count(std::string_view name) {
    if (!article_line_counts_) {
      std::vector<std::uint8_t> bytes;
      if (std::FILE* file = std::fopen(issue_file, "rb")) {
        std::uint8_t piece[65536];
        for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
          bytes.insert(bytes.end(), piece, piece + got);
        std::fclose(file);
      }
      std::vector<std::string> problems;
      article_line_counts_.emplace();
      for (const IssueArticle& article : read_issue_articles(bytes, problems))
        article_line_counts_->emplace(archive_format::lookup_key(article.entry),
                                      static_cast<int>(article.text.lines.size()));
    }
    const auto found = article_line_counts_->find(archive_format::lookup_key(name));
    if (found == article_line_counts_->end()) return std::nullopt;
    return found->second;
  }

  // Once the keys that bring it into view are taken and acted on (looked at whenever the program
  // looks for input), the pending link's line gets a left click on a pixel of the link colours
  // (32 to 48) in the rows that the viewer's click maps to it (offset / 15 + (y - 125) / 15).
  void click_pending_link() {
    const std::optional<int> offset = view_offset_.offset();
    if (!pending_link_click_ || typing_for_reader() || watch_.view() != ReaderView::article ||
        !offset)
      return;
    const int line = *pending_link_click_;
    // The last key may be taken but not yet acted on.
    if (!line_key_names(*offset, line).empty()) return;
    pending_link_click_.reset();
    const Display& d = display();
    for (int y = article_area_top; y < article_area_bottom; ++y) {
      if (*offset / line_pitch + (y - click_line_origin) / line_pitch != line) continue;
      for (int x = 0; x < d.width; ++x) {
        const std::uint8_t colour =
            d.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) +
                     static_cast<std::size_t>(x)];
        if (colour < link_colour_first || colour > link_colour_last) continue;
        const double px = x + 0.5, py = y + 0.5, w = d.width, h = d.height;
        input_.mouse_moved(px, py, w, h);
        input_.mouse_button(0, true, px, py, w, h);
        input_.mouse_button(0, false, px, py, w, h);
        qh_input_arrived();
        return;
      }
    }
  }

  // The canvas takes bytes red, green, blue, alpha: 0xFFRRGGBB becomes 0xFFBBGGRR, which
  // WebAssembly, little-endian, stores in that order.
  static std::uint32_t canvas_order(std::uint32_t v) {
    static_assert(std::endian::native == std::endian::little);
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
  }

  static bool waits_for_browser(ReaderView view) {
    return view == ReaderView::question || view == ReaderView::picture;
  }

  // Sleeps in the page until t, or until input or the music wakes the program.
  void sleep_until(double t) {
    const double ms = (t - now()) * 1000.0;
    qh_sleep(std::max(ms, 0.0));
    last_turn_ = now();
  }

  // At once while input waits to be handed over, at the latest at the next retrace while a
  // changed picture waits to be shown, and a few times a second while the music is mixed into
  // nothing.
  double wake_by(double t) {
    if (input_.has_pending()) return now();
    if (display().changed) t = std::min(t, retrace_end(1));
    if (audio_on_ && !row_signals_) t = std::min(t, now() + null_audio_period);
    return t;
  }

  void take_input() {
    input_.deliver(now());
    mix_null_audio();
  }

  void mix_null_audio() {
    if (!audio_on_) return;
    const bool live = qh_audio_live() != 0;
    // While the page pulls, the mix's new rows wake the program that polls them
    // (quintral_render_audio); otherwise the host wakes for the mix into nothing (wake_by).
    row_signals(live);
    if (live) {
      null_audio_.start(format_, now());
      return;
    }
    null_audio_.mix_until(
        now(), [](const std::int16_t*, int) {}, 2.0);
  }

  void row_signals(bool on) {
    if (on == row_signals_) return;
    row_signals_ = on;
    set_music_row_signals(on);
  }

  // What the screen tells, shown or waiting for its retrace: the view for the page, the place
  // reached, a follow that waited.
  void screen_shown(const Display& display) {
    const ReaderView view = reader_view(display, mouse_handling_active());
    if (typed_section_ && in_browser(view)) {
      watch_.section_typed(*typed_section_);
      typed_section_.reset();
    }
    if (view != watch_.view()) qh_view(view_name(view));
    watch_.screen_shown(view);
    report_reached();
    const std::optional<int> offset =
        view == ReaderView::article ? view_offset_.offset() : std::nullopt;
    if (offset && offset != reported_offset_) qh_view_offset(*offset);
    reported_offset_ = offset;
    if (pending_follow_ && !waits_for_browser(view)) type_pending_follow();
  }

  void type_pending_follow() {
    const Place place = *pending_follow_;
    pending_follow_.reset();
    std::vector<std::string> keys;
    for (const std::string& name : place_key_names(place, issue_section_counts()))
      keys.push_back(key_string_for_name(name));
    // The section key goes to the place watch once the browser shows, where the keys work.
    typed_section_ = place.section;
    type_for_reader(std::move(keys));
    following_ = true;
    reads_after_typing_.reset();
    // The first key goes in when the program next looks for one: it may be asleep.
    qh_input_arrived();
  }

  // Places that the reader passes while it follows an address are not places the visitor asked
  // for: only the one it is at once the typed keys are all taken, that is once the program has
  // looked for a key again after the last went in (called at every idle, where it looks).
  void report_reached() {
    if (const std::optional<Place> reached = watch_.take_reached()) unreported_ = reached;
    if (following_) {
      if (typing_for_reader()) return;
      if (!reads_after_typing_) reads_after_typing_ = empty_key_reads();
      if (empty_key_reads() == *reads_after_typing_) return;
      following_ = false;
      reads_after_typing_.reset();
    }
    if (!unreported_) return;
    qh_place(place_text(*unreported_).c_str());
    unreported_.reset();
  }

  static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
    WebHost& host = *static_cast<WebHost*>(self);
    const PageKey key = page_key_of(*e);
    const KeyUse use =
        type == EMSCRIPTEN_EVENT_KEYDOWN ? host.input_.key_down(key) : host.input_.key_up(key);
    // The full-screen switch needs the key's own event: browsers allow it only there.
    if (use == KeyUse::host && type == EMSCRIPTEN_EVENT_KEYDOWN && !key.repeat)
      qh_toggle_fullscreen();
    if (use != KeyUse::browser) qh_input_arrived();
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
      case EMSCRIPTEN_EVENT_MOUSEMOVE: host.input_.mouse_moved(x, y, box.width, box.height); break;
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        host.input_.mouse_button(e->button, true, x, y, box.width, box.height);
        break;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        host.input_.mouse_button(e->button, false, x, y, box.width, box.height);
        break;
      default: return EM_FALSE;
    }
    if (host.input_.has_pending()) qh_input_arrived();
    // The page keeps its own actions: a press on the canvas gives it the focus.
    return EM_FALSE;
  }

  static EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* self) {
    WebHost& host = *static_cast<WebHost*>(self);
    const CanvasBox box = canvas_box();
    const double x = static_cast<double>(e->mouse.clientX) - box.left;
    const double y = static_cast<double>(e->mouse.clientY) - box.top;
    const auto unit = static_cast<WheelUnit>(std::clamp(static_cast<int>(e->deltaMode), 0, 2));
    const bool taken = host.input_.wheel(e->deltaY, unit, x, y, box.width, box.height);
    if (taken) qh_input_arrived();
    return taken ? EM_TRUE : EM_FALSE;
  }

  static EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* self) {
    WebHost& host = *static_cast<WebHost*>(self);
    const CanvasBox box = canvas_box();
    const double t = host.now();
    bool readers = false;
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
          readers = host.input_.touch_move(p.identifier, x, y, box.width, box.height, t) || readers;
          break;
        case EMSCRIPTEN_EVENT_TOUCHEND:
          readers = host.input_.touch_end(p.identifier, t) || readers;
          break;
        default: host.input_.touch_cancel(p.identifier); break;
      }
    }
    qh_input_arrived();
    // One finger on the canvas is the reader's once it has moved past the slop, or lifted: the
    // page neither scrolls nor makes a click or mouse events of it. While it has not (it may
    // become a pinch), and with two fingers, the browser zooms (the canvas's touch-action lets
    // it do nothing else).
    return readers ? EM_TRUE : EM_FALSE;
  }

  double start_ms_;
  double time_of_day_;
  double last_turn_ = 0.0;
  double presented_at_ = -1.0;
  PageInput input_;
  PlaceWatch watch_;
  ViewOffsetWatch view_offset_;
  std::optional<int> reported_offset_;
  std::optional<int> pending_link_click_;
  std::optional<std::map<std::string, int>> article_line_counts_;  // by the entries' lookup keys
  std::optional<Place> pending_follow_;
  std::optional<int> typed_section_;
  bool following_ = false;  // keys of an address typed, not all taken yet
  std::optional<long long> reads_after_typing_;
  std::optional<Place> unreported_;
  std::vector<std::uint32_t> rgba_;        // the frame as the canvas takes it
  std::vector<std::uint32_t> patch_rgba_;  // the pointer's box without it, likewise
  bool pointer_drawn_ = true;
  bool audio_on_ = false;
  bool row_signals_ = false;
  AudioFormat format_;
  AudioPull null_audio_;
};

}  // namespace

std::unique_ptr<Host> make_web_host() { return std::make_unique<WebHost>(); }

}  // namespace machine

// --- Called by the page ---------------------------------------------------------------------

extern "C" {

// The next frames of music for the page's audio: frames x channels samples, interleaved. A new
// row of the music wakes the program when it polls the rows (the intro); the browser, which
// does not, sleeps on.
EMSCRIPTEN_KEEPALIVE const std::int16_t* quintral_render_audio(int frames) {
  static std::vector<std::int16_t> samples;
  samples.assign(static_cast<std::size_t>(std::max(frames, 0)) * 2, 0);
  machine::render_audio(samples.data(), frames);
  if (machine::take_music_row_moved() && machine::polled_lately(machine::Poll::music))
    qh_input_arrived();
  return samples.data();
}

// The place an address names ("#3/2", "7"), as the page writes it: "S", "S/A" or "S/A/L", a
// section of one article as that article ("7/1"); empty when it names no place of the issue.
EMSCRIPTEN_KEEPALIVE const char* quintral_place_of(const char* fragment) {
  static std::string text;
  text.clear();
  auto place = machine::parse_place(fragment);
  const std::vector<int> counts = machine::issue_section_counts();
  if (place && !machine::place_key_names(*place, counts).empty()) {
    if (place->article == 0 && counts[static_cast<std::size_t>(place->section - 1)] == 1)
      place->article = 1;
    text = machine::place_text(*place);
  }
  return text.c_str();
}

// The page's address names a place of the issue ("3/2"): the keys a reader would type to reach
// it are typed for the reader. 0 when the address names no place of the issue (or the reader
// is not running), 1 when the keys are typed, 2 when they wait for the quit question or a
// picture to close.
EMSCRIPTEN_KEEPALIVE int quintral_follow_link(const char* fragment) {
  const auto place = machine::parse_place(fragment);
  if (!place || machine::place_key_names(*place, machine::issue_section_counts()).empty() ||
      machine::running_host == nullptr)
    return 0;
  return machine::running_host->follow(*place) ? 1 : 2;
}

// The page's on-screen key with this code ("ArrowDown", "KeyY", "Digit3") went down or up: as
// the same key of a keyboard would.
EMSCRIPTEN_KEEPALIVE void quintral_screen_key(const char* code, const char* key, int down) {
  if (machine::running_host == nullptr) return;
  machine::running_host->screen_key(code, key, down != 0);
}

// The issue's articles as the page's text (issue_text.h), from the archive's bytes; the text
// stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quintral_issue_text(const std::uint8_t* archive, int size) {
  static std::string text;
  text = machine::issue_text_json(
      std::span<const std::uint8_t>(archive, static_cast<std::size_t>(std::max(size, 0))));
  return text.c_str();
}

// A click on line n of the article shown in the page's text: the keys that bring it into view
// are typed for the reader. 1 when they are (or none was needed), 0 when they cannot be (no
// article shown, or keys still being taken).
EMSCRIPTEN_KEEPALIVE int quintral_show_line(int line) {
  return machine::running_host != nullptr && machine::running_host->show_line(line) ? 1 : 0;
}

// The page's button for a picture link of line n of the article shown: the line is brought into
// view and its link words clicked. 1 when it is under way, 0 when it cannot be now.
EMSCRIPTEN_KEEPALIVE int quintral_click_link(int line) {
  return machine::running_host != nullptr && machine::running_host->click_link(line) ? 1 : 0;
}

// The page's pointer: 0 after a touch on the screen (the reader's pointer is then left out of
// the picture shown), 1 once a mouse moves.
EMSCRIPTEN_KEEPALIVE void quintral_pointer_drawn(int drawn) {
  if (machine::running_host != nullptr) machine::running_host->set_pointer_drawn(drawn != 0);
}

// "Skip the intro": 1 when the intro's keys are typed for the reader until its screens are up, 0
// when they are up already (or the reader is not running).
EMSCRIPTEN_KEEPALIVE int quintral_skip_intro() {
  return machine::running_host != nullptr && machine::running_host->skip_intro() ? 1 : 0;
}

// The page made a working file (the program's file services run on the page's file system).
EMSCRIPTEN_KEEPALIVE void quintral_file_made(const char* name) {
  if (machine::running_host != nullptr) machine::running_host->file_made(name);
}

}  // extern "C"
