// The web page's input: the page's key, mouse, wheel and touch events made into the keyboard's
// key strings and the mouse's state, as the window host makes them from its window's. The web
// host feeds it from the page; it is plain C++ so that it is tested natively. Platform-internal.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hosts/observers/given_input.h"

namespace machine {

// A key event of the page, as the browser names it.
struct PageKey {
  std::string code;  // the physical key: "KeyA", "Digit1", "ArrowUp", "Numpad7", ...
  std::string key;   // what it gives with the layout and the modifiers: "a", "A", "7", "Home"...
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool repeat = false;  // the browser's own repeat of a held key
};

// What becomes of a key event of the page.
enum class KeyUse {
  program,  // the reader's: the page's own action for it is prevented
  host,     // the host's own (Alt+Enter switches full screen): prevented, and not the reader's
  browser,  // left to the browser: every key the reader has no use for, shortcuts with Ctrl,
            // Alt or Meta, F12
};

// The key string of a key of the page, as the window host gives it: a printable key gives the
// character it typed on the visitor's layout (the key that types "y" gives "y", in the case the
// page reports, so Caps Lock counts), the top row its digits unshifted on every layout, and a
// letter key of a layout without Latin letters the US letter at its place; the keys of a fixed
// meaning go by their place (the keypad gives digits when the page reports digits, that is
// with Num Lock on). Empty when it gives none.
std::string page_key_string(const PageKey& key);

// The key strings the reader does something with, which the page takes from the browser: the
// keys of its help article (1 to 7, F1, F2, F3, F10, Up, Down, PgUp, PgDn, Enter, Esc, - and +,
// y and n in either case), the set-up menu's (0 to 9, a to f), and Space, with which a reader
// skips the intro or leaves a picture.
bool reader_uses_key(std::string_view key_string);

// The unit of a wheel event's delta, as the browser gives it (WheelEvent.deltaMode).
enum class WheelUnit { pixels = 0, lines = 1, pages = 2 };

class PageInput {
 public:
  // A touch held this long without moving is the right button.
  static constexpr double long_press_seconds = 0.5;
  // A finger that moves more than this many CSS pixels from where it came down moves the
  // pointer (or scrolls) instead of clicking.
  static constexpr double touch_slop = 10.0;
  // A vertical swipe over the article area scrolls it as the arrow keys do: one Up or Down for
  // each this many pixels of the picture that the finger travels, the way the text follows it.
  static constexpr int swipe_step_pixels = 5;
  // A swipe whose finger lifts at this speed or faster (picture pixels a second, over its last
  // tenth of a second) goes on by a page: PgDn or PgUp after its steps.
  static constexpr double flick_speed = 1500.0;
  // The wheel: a notch is three Up or Down keys (wheel_turned); a notch is this many CSS pixels
  // or three lines of the browser's, a page of the browser's one notch.
  static constexpr double wheel_notch_pixels = 100.0;
  static constexpr double wheel_notch_lines = 3.0;

  // Keys of the page. The reader receives a key string once per press, however long it is held
  // (the keyboard makes the typematic repeat), and its release names the same string whatever
  // happened to Shift in between. The host gives only the keys that reach the reader's canvas
  // while it has the focus, and the page's on-screen keys.
  KeyUse key_down(const PageKey& key);
  KeyUse key_up(const PageKey& key);
  // The page lost the keyboard: every held key goes up.
  void focus_lost();

  // The page's pointer at (x, y), CSS pixels from the canvas's top-left corner, the canvas
  // being width x height CSS pixels on the page. Outside the canvas it counts only while a
  // button pressed on the canvas is held (as a window captures the mouse), taken to the edge.
  void mouse_moved(double x, double y, double width, double height);
  // Button 0 (left) or 2 (right) of the page's mouse went down on the canvas, or up anywhere;
  // the release of a button that did not go down on the canvas (a click of the page's own
  // buttons) and other buttons are ignored.
  void mouse_button(int page_button, bool down, double x, double y, double width, double height);
  // The wheel turned over the canvas at (x, y) by delta (positive toward the person, as the
  // browser gives it). Over the article area of the browser screen it scrolls the article as
  // the arrow keys do, fractions of a notch adding up, and true says that the page must not
  // scroll; elsewhere it is the page's (false).
  bool wheel(double delta, WheelUnit unit, double x, double y, double width, double height);

  // One finger on the canvas, at time t of the machine's clock: a tap is a left click where it
  // touched, a touch held still for half a second holds the right button until it is lifted, a
  // finger that moves moves the pointer, or, when it came down on the article area of the
  // browser screen and goes more up or down than sideways, scrolls the article. A second finger
  // makes the touch a pinch, the page's own (its zoom): the first finger's touch ends there,
  // clicking nothing, and the fingers are ignored until all are lifted. touch_move says whether
  // the move was the reader's (the finger moves the pointer or scrolls), touch_end whether the
  // touch was: the page then neither scrolls nor makes a click of it.
  void touch_start(long id, double x, double y, double width, double height, double t);
  bool touch_move(long id, double x, double y, double width, double height, double t);
  bool touch_end(long id, double t);
  void touch_cancel(long id);

  // Hands what has arrived to the keyboard and the mouse in order (a press let go at once is
  // still seen held by the program's next mouse read: the mouse keeps it), then the long press,
  // then one step of a swipe once the program has looked for a key since the last (a fast
  // swipe never overflows the key buffer). Called by the host whenever the program waits or
  // polls.
  void deliver(double now);
  // Something for deliver to hand over now (a swipe's next key only once the program has looked).
  bool has_pending() const;

  // Called with each key and button press as deliver hands it to the reader.
  void on_given(std::function<void(const GivenInput&)> listener) { given_ = std::move(listener); }

 private:
  struct Event {
    enum class Kind { key_down, key_up, move, button, wheel } kind = Kind::move;
    std::string key;
    int x = 0, y = 0;  // move: the logical 640x480 picture's pixel
    int button = 0;    // button: 1 left, 2 right
    bool down = false;
    int notches = 0;  // wheel
    static Event of_key(Kind kind, std::string text) {
      Event e;
      e.kind = kind;
      e.key = std::move(text);
      return e;
    }
  };
  void push_move(double x, double y, double width, double height);
  void push_button(int button, bool down);
  void person_acted();
  void give(const GivenInput& input);
  void swipe_to(double y, double height, double t);
  bool swipe_step_due() const;
  void deliver_swipe_step();

  std::deque<Event> queue_;
  std::map<std::string, std::string> held_;  // code -> the key string it went down with
  std::set<std::string> taken_;              // keys down that the host took for itself
  int canvas_buttons_ = 0;                   // bits of the buttons held since a press on the canvas
  int mouse_x_ = 0, mouse_y_ = 0;            // the last place delivered, in pixels of the mode
  double wheel_notches_ = 0.0;               // a part of a notch not yet turned
  std::function<void(const GivenInput&)> given_;

  enum class Touch { none, undecided, moving, swiping, long_press, pinch };
  Touch touch_ = Touch::none;
  std::set<long> fingers_;  // every finger down on the canvas
  long touch_id_ = 0;
  double touch_x_ = 0.0, touch_y_ = 0.0, touch_t_ = 0.0;
  bool touch_on_article_ = false;
  // The swipe: the steps made for its travel so far, the finger's last places (time, picture
  // row) for its speed, and the keys still to give.
  int swipe_steps_ = 0;
  std::deque<std::pair<double, double>> swipe_track_;
  std::deque<std::string> swipe_keys_;
  long long reads_at_swipe_key_ = -1;
};

}  // namespace machine
