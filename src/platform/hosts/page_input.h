// The web page's input: the page's key, mouse and touch events made into the keyboard's key
// strings and the mouse's state, as the window host makes them from its window's. The web host
// feeds it from the page; it is plain C++ so that it is tested natively. Platform-internal.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
  browser,  // left to the browser: shortcuts with Ctrl or Meta, F12, keys without a string
};

// The key string a physical key gives on the US layout of the PC keyboard (letters follow the
// case the page reports, so Caps Lock counts; the keypad gives digits when the page reports
// digits, that is with Num Lock on), as the window host gives it; empty when it gives none.
std::string page_key_string(const PageKey& key);

class PageInput {
 public:
  // A touch held this long without moving is the right button.
  static constexpr double long_press_seconds = 0.5;
  // A finger that moves more than this many CSS pixels from where it came down moves the
  // pointer instead of clicking.
  static constexpr double touch_slop = 10.0;

  // Keys of the page. The reader receives a key string once per press, however long it is held
  // (the keyboard makes the typematic repeat), and its release names the same string whatever
  // happened to Shift in between.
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

  // One finger on the canvas (a second one is ignored while the first is down), at time t of
  // the machine's clock: a tap is a left click where it touched, a touch held still for half a
  // second holds the right button until it is lifted, a finger that moves moves the pointer.
  void touch_start(long id, double x, double y, double width, double height, double t);
  void touch_move(long id, double x, double y, double width, double height);
  void touch_end(long id, double t);
  void touch_cancel(long id);

  // Hands what has arrived to the keyboard and the mouse in order (a press let go at once is
  // still seen held by the program's next mouse read: the mouse keeps it), then the long press.
  // Called by the host whenever the program waits or polls.
  void deliver(double now);
  bool has_pending() const { return !queue_.empty(); }

 private:
  struct Event {
    enum class Kind { key_down, key_up, move, button } kind = Kind::move;
    std::string key;
    int x = 0, y = 0;  // move: the logical 640x480 picture's pixel
    int button = 0;    // button: 1 left, 2 right
    bool down = false;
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

  std::deque<Event> queue_;
  std::map<std::string, std::string> held_;  // code -> the key string it went down with
  std::set<std::string> taken_;              // keys down that the host took for itself
  int canvas_buttons_ = 0;                   // bits of the buttons held since a press on the canvas

  enum class Touch { none, undecided, moving, long_press };
  Touch touch_ = Touch::none;
  long touch_id_ = 0;
  double touch_x_ = 0.0, touch_y_ = 0.0, touch_t_ = 0.0;
};

}  // namespace machine
