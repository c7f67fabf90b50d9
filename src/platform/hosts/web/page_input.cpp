// The page's keys, mouse, wheel and touches for the keyboard and the mouse.
#include "platform/hosts/web/page_input.h"

#include <algorithm>
#include <cmath>

#include "platform/dos/key_buffer.h"
#include "platform/dos/pc_keys.h"
#include "platform/graphics/kit_state.h"
#include "platform/hosts/observers/browser_screen.h"
#include "platform/machine.h"

namespace machine {
namespace {

// The logical picture: every mode is shown on the same 4:3 area, as in the window host.
constexpr int logical_w = 640;
constexpr int logical_h = 480;

// Over the article area of the browser screen (640x480 with the mouse handling on, which the
// reader enters after the intro): where the wheel and a swipe scroll.
bool on_article_area(int logical_y) {
  return display().mode == VideoMode::vga640x480 && mouse_handling_active() &&
         logical_y >= article_area_top && logical_y <= article_area_bottom;
}

int to_logical(double v, double extent, int logical) {
  if (!(extent > 0.0)) return 0;
  const double scaled = std::floor(v * logical / extent);
  return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(logical - 1)));
}

}  // namespace

std::string page_key_string(const PageKey& key) {
  const PcKey* k = pc_key(key.code);
  if (k == nullptr) return {};
  // What the key typed on the visitor's layout, when that is one printable ASCII character.
  const bool typed_ascii = key.key.size() == 1 && key.key[0] >= 0x20 && key.key[0] < 0x7F;
  switch (k->kind) {
    // A layout without Latin letters there: the US letter of the physical key, Shift its case.
    case PcKey::Kind::letter:
      return typed_ascii ? key.key : std::string(1, key.shift ? k->shifted : k->normal);
    // The top row gives its digits unshifted on every layout (some type other characters there).
    case PcKey::Kind::digit:
      if (!key.shift) return std::string(1, k->normal);
      [[fallthrough]];
    // The others give what they typed, and by their place what they typed outside ASCII (a dead
    // key, a letter with an accent, which the reader has no use for).
    case PcKey::Kind::character:
      return typed_ascii ? key.key : std::string(1, key.shift ? k->shifted : k->normal);
    // Keys of a fixed meaning (Space, Enter, Esc, Backspace, Tab, the keypad's) go by their place.
    case PcKey::Kind::placed: return std::string(1, k->normal);
    case PcKey::Kind::named: return key_string_for_name(k->name);
    // With Num Lock on the page reports the character (a digit, or the decimal separator).
    case PcKey::Kind::keypad:
      if (key.key.size() == 1) return std::string(1, k->normal);
      return k->name.empty() ? std::string{} : key_string_for_name(k->name);
  }
  return {};
}

bool reader_uses_key(std::string_view key_string) {
  if (key_string.size() == 1) {
    const char c = key_string[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'y' || c == 'Y' || c == 'n' ||
           c == 'N' || c == '-' || c == '+' || c == ' ' || c == '\r' || c == '\x1b';
  }
  static const std::string extended[] = {
      key_string_for_name("F1"),   key_string_for_name("F2"),   key_string_for_name("F3"),
      key_string_for_name("F10"),  key_string_for_name("Up"),   key_string_for_name("Down"),
      key_string_for_name("PgUp"), key_string_for_name("PgDn"),
  };
  return std::find(std::begin(extended), std::end(extended), key_string) != std::end(extended);
}

// --- Keys -----------------------------------------------------------------------------------

KeyUse PageInput::key_down(const PageKey& key) {
  // The browser's own shortcuts stay the browser's, and F12 opens its tools (the window host
  // keeps F12 from the reader too).
  if (key.ctrl || key.meta || key.code == "F12") return KeyUse::browser;
  if ((key.code == "Enter" || key.code == "NumpadEnter") && key.alt) {
    taken_.insert(key.code);
    return KeyUse::host;
  }
  if (taken_.count(key.code) != 0) return KeyUse::host;
  if (key.alt) return KeyUse::browser;
  const std::string text = page_key_string(key);
  if (!reader_uses_key(text)) return KeyUse::browser;
  if (key.repeat || held_.count(key.code) != 0) return KeyUse::program;
  held_[key.code] = text;
  person_acted();
  queue_.push_back(Event::of_key(Event::Kind::key_down, text));
  return KeyUse::program;
}

KeyUse PageInput::key_up(const PageKey& key) {
  if (taken_.erase(key.code) != 0) return KeyUse::host;
  const auto held = held_.find(key.code);
  if (held == held_.end()) return KeyUse::browser;
  queue_.push_back(Event::of_key(Event::Kind::key_up, held->second));
  held_.erase(held);
  return KeyUse::program;
}

void PageInput::focus_lost() {
  for (const auto& [code, text] : held_) queue_.push_back(Event::of_key(Event::Kind::key_up, text));
  held_.clear();
  taken_.clear();
}

// --- Mouse ----------------------------------------------------------------------------------

void PageInput::push_move(double x, double y, double width, double height) {
  Event move;
  move.x = to_logical(x, width, logical_w);
  move.y = to_logical(y, height, logical_h);
  // Moves not yet delivered are worth only their last place.
  if (!queue_.empty() && queue_.back().kind == Event::Kind::move) queue_.back() = move;
  else queue_.push_back(move);
}

void PageInput::push_button(int button, bool down) {
  Event e;
  e.kind = Event::Kind::button;
  e.button = button;
  e.down = down;
  queue_.push_back(e);
}

void PageInput::mouse_moved(double x, double y, double width, double height) {
  const bool over = x >= 0 && y >= 0 && x < width && y < height;
  if (!over && canvas_buttons_ == 0) return;
  push_move(x, y, width, height);
}

void PageInput::mouse_button(int page_button, bool down, double x, double y, double width,
                             double height) {
  const int button = page_button == 0 ? 1 : page_button == 2 ? 2 : 0;
  if (button == 0) return;
  if (down) {
    person_acted();
    canvas_buttons_ |= button;
  } else {
    if ((canvas_buttons_ & button) == 0) return;
    canvas_buttons_ &= ~button;
  }
  push_move(x, y, width, height);
  push_button(button, down);
}

bool PageInput::wheel(double delta, WheelUnit unit, double x, double y, double width,
                      double height) {
  if (!on_article_area(to_logical(y, height, logical_h)) || x < 0 || x >= width) return false;
  switch (unit) {
    case WheelUnit::pixels: wheel_notches_ += delta / wheel_notch_pixels; break;
    case WheelUnit::lines: wheel_notches_ += delta / wheel_notch_lines; break;
    case WheelUnit::pages: wheel_notches_ += delta; break;
  }
  const double whole = std::trunc(wheel_notches_);
  if (whole != 0.0) {
    wheel_notches_ -= whole;
    Event e;
    e.kind = Event::Kind::wheel;
    e.notches = static_cast<int>(whole);
    queue_.push_back(e);
  }
  return true;
}

// --- Touch ----------------------------------------------------------------------------------

void PageInput::touch_start(long id, double x, double y, double width, double height, double t) {
  fingers_.insert(id);
  if (fingers_.size() > 1) {
    // A pinch: the page zooms; what the first finger began ends without a click.
    if (touch_ == Touch::long_press) push_button(2, false);
    touch_ = Touch::pinch;
    swipe_keys_.clear();
    return;
  }
  person_acted();
  touch_ = Touch::undecided;
  touch_id_ = id;
  touch_x_ = x;
  touch_y_ = y;
  touch_t_ = t;
  touch_on_article_ = on_article_area(to_logical(y, height, logical_h));
  swipe_steps_ = 0;
  swipe_track_.clear();
  push_move(x, y, width, height);
}

bool PageInput::touch_move(long id, double x, double y, double width, double height, double t) {
  if (id != touch_id_) return false;
  switch (touch_) {
    case Touch::undecided:
      if (std::hypot(x - touch_x_, y - touch_y_) <= touch_slop) return false;
      if (touch_on_article_ && std::abs(y - touch_y_) >= std::abs(x - touch_x_)) {
        touch_ = Touch::swiping;
        swipe_to(y, height, t);
        return true;
      }
      touch_ = Touch::moving;
      push_move(x, y, width, height);
      return true;
    case Touch::moving: push_move(x, y, width, height); return true;
    case Touch::swiping: swipe_to(y, height, t); return true;
    default: return false;
  }
}

// The text follows the finger: a finger gone up by a step shows the next step of the article.
void PageInput::swipe_to(double y, double height, double t) {
  const double travel = (touch_y_ - y) * logical_h / height;
  const int steps = static_cast<int>(std::trunc(travel / swipe_step_pixels));
  const std::string down = key_string_for_name("Down");
  const std::string up = key_string_for_name("Up");
  for (; swipe_steps_ < steps; ++swipe_steps_) swipe_keys_.push_back(down);
  for (; swipe_steps_ > steps; --swipe_steps_) swipe_keys_.push_back(up);
  swipe_track_.emplace_back(t, y * logical_h / height);
  while (swipe_track_.size() > 2 && t - swipe_track_[1].first >= 0.1) swipe_track_.pop_front();
}

bool PageInput::touch_end(long id, double t) {
  fingers_.erase(id);
  if (touch_ == Touch::pinch) {
    if (fingers_.empty()) touch_ = Touch::none;
    return false;
  }
  if (touch_ == Touch::none || id != touch_id_) return false;
  if (touch_ == Touch::undecided) {
    // A touch held long enough is a long press even when no delivery saw it pass the mark.
    const int button = t - touch_t_ >= long_press_seconds ? 2 : 1;
    push_button(button, true);
    push_button(button, false);
  } else if (touch_ == Touch::long_press) {
    push_button(2, false);
  } else if (touch_ == Touch::swiping && !swipe_track_.empty()) {
    // The speed over the last tenth of a second, the finger resting at its last place until
    // it lifted.
    const auto [then, row_then] = swipe_track_.front();
    const double row_now = swipe_track_.back().second;
    const double speed =
        t - then > 0.0 && t - then <= 0.15 ? (row_then - row_now) / (t - then) : 0.0;
    if (std::abs(speed) >= flick_speed)
      swipe_keys_.push_back(key_string_for_name(speed > 0 ? "PgDn" : "PgUp"));
  }
  touch_ = Touch::none;
  return true;
}

void PageInput::touch_cancel(long id) {
  fingers_.erase(id);
  if (touch_ == Touch::pinch) {
    if (fingers_.empty()) touch_ = Touch::none;
    return;
  }
  if (touch_ == Touch::none || id != touch_id_) return;
  if (touch_ == Touch::long_press) push_button(2, false);
  touch_ = Touch::none;
}

// --- Delivery -------------------------------------------------------------------------------

// A person's key, button or touch ends the keys typed for the reader at once, before what
// the page has queued reaches the keyboard.
void PageInput::person_acted() { stop_typing_for_reader(); }

void PageInput::give(const GivenInput& input) {
  if (given_) given_(input);
}

void PageInput::deliver(double now) {
  if (touch_ == Touch::undecided && now - touch_t_ >= long_press_seconds) {
    touch_ = Touch::long_press;
    push_button(2, true);
  }
  while (!queue_.empty()) {
    const Event e = queue_.front();
    queue_.pop_front();
    switch (e.kind) {
      case Event::Kind::key_down:
        trace("web_key_down", e.key);
        machine::key_down(e.key);
        give(GivenInput{GivenInput::Kind::key, e.key});
        break;
      case Event::Kind::key_up:
        trace("web_key_up", e.key);
        machine::key_up(e.key);
        break;
      case Event::Kind::move: {
        const Display& d = display();
        if (d.width <= 0 || d.height <= 0) break;
        mouse_x_ = e.x * d.width / logical_w;
        mouse_y_ = e.y * d.height / logical_h;
        trace("web_mouse_moved", mouse_x_, mouse_y_);
        machine::mouse_moved(mouse_x_, mouse_y_);
        break;
      }
      case Event::Kind::button:
        trace("web_mouse_button", e.button, e.down ? 1 : 0);
        machine::mouse_button(e.button, e.down);
        if (e.down) give(GivenInput{GivenInput::Kind::press, {}, e.button, mouse_x_, mouse_y_});
        break;
      case Event::Kind::wheel:
        trace("web_wheel", e.notches);
        wheel_turned(e.notches);
        give(GivenInput{GivenInput::Kind::key, key_string_for_name(e.notches > 0 ? "Down" : "Up")});
        break;
    }
  }
  deliver_swipe_step();
}

bool PageInput::has_pending() const { return !queue_.empty() || swipe_step_due(); }

// One key of the swipe at a time: the next once the program has found the buffer empty.
bool PageInput::swipe_step_due() const {
  return !swipe_keys_.empty() &&
         (reads_at_swipe_key_ < 0 || empty_key_reads() != reads_at_swipe_key_);
}

void PageInput::deliver_swipe_step() {
  if (!swipe_step_due()) return;
  const std::string key = swipe_keys_.front();
  swipe_keys_.pop_front();
  reads_at_swipe_key_ = swipe_keys_.empty() ? -1 : empty_key_reads();
  trace("web_swipe_key", key);
  machine::key_down(key);
  machine::key_up(key);
  give(GivenInput{GivenInput::Kind::key, key});
}

}  // namespace machine
