// The mouse: the driver (position, movement range, buttons, release counts) and the kit's
// mouse handling with its 16x24 software pointer, drawn into the framebuffer with the pixels
// under it saved and put back, as the card has no hardware pointer.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/dos/key_buffer.h"
#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace machine {
namespace {

constexpr int pointer_width = 16;
constexpr int pointer_height = 24;
constexpr std::uint8_t pointer_transparent = 255;
// In text mode the driver counts in a virtual 640x200 screen, 8x8 pixels a character cell.
constexpr int text_mode_width = 640;
constexpr int text_mode_height = 200;

// The driver: what it knows whether or not the kit's handling is active.
struct Driver {
  int x = 0, y = 0;
  int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  int buttons = 0;  // bit 1 left, bit 2 right
  // Buttons pressed since the last status read. A status read reports them as down even when
  // they are up again, so that a click shorter than the time between two reads (a tap of a
  // touchpad, a scripted click) is never lost; the release counts are not affected. A release
  // query that counts the release of such a press (the button is up) has seen that click whole
  // and takes the press away: reported after it, the press would start a wait for a release
  // that was already counted.
  int pressed_since_status = 0;
  std::array<int, 2> releases{};   // left, right: releases since the last query
  std::array<int, 2> release_x{};  // place of the last release
  std::array<int, 2> release_y{};
  // Where the host's pointer was put last, in pixels of the screen it was put on: a new range
  // for another screen (the kit's handling entered again after a mode switch) puts the position
  // at the same place of the new screen, as the pointer of a window stays where the hand left it.
  int placed_x = 0, placed_y = 0;
  int placed_width = 1, placed_height = 1;
};

// The software pointer: its image, and where it was drawn with the pixels it covers.
struct Pointer {
  PointerImage image{};
  bool shown = false;
  int left = 0, top = 0;  // top-left corner of the drawn image
  std::array<std::uint8_t, pointer_width * pointer_height> under{};
};

Driver driver;
bool handling = false;
Pointer pointer;
// What svga_mouse_status reported last; -1 before its first call.
int reported_x = -1, reported_y = -1, reported_buttons = -1;

// The kit's default pointer: an arrow of our own drawing, hot spot at its tip (0, 0).
// 'X' black outline (colour 0), '.' white (colour 15), anything else transparent.
constexpr const char* default_arrow[pointer_height] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.........X",
    "X..........X",
    "X...........X",
    "X......XXXXXX",
    "X...X..X",
    "X..XX..X",
    "X.X  X..X",
    "XX   X..X",
    "X     X..X",
    "      X..X",
    "       X..X",
    "       X..X",
    "        XX",
    "",
};

PointerImage default_pointer_image() {
  PointerImage image{};
  image[0] = 0;
  image[1] = 0;
  for (int row = 0; row < pointer_height; ++row) {
    bool ended = false;
    for (int col = 0; col < pointer_width; ++col) {
      const char c = ended ? '\0' : default_arrow[row][col];
      if (c == '\0') ended = true;
      std::uint8_t colour = pointer_transparent;
      if (c == 'X') colour = 0;
      if (c == '.') colour = 15;
      image[static_cast<std::size_t>(2 + row * pointer_width + col)] = colour;
    }
  }
  return image;
}

bool driver_present() { return profile().mouse == 1; }

int screen_width() { return display().width > 0 ? display().width : text_mode_width; }
int screen_height() { return display().height > 0 ? display().height : text_mode_height; }

void place(int x, int y) {
  driver.x = x;
  driver.y = y;
  driver.placed_x = x;
  driver.placed_y = y;
  driver.placed_width = screen_width();
  driver.placed_height = screen_height();
}

// Movement range = the whole screen of the current mode; the position is where the pointer was
// last put, on this screen's scale, inside it.
void range_whole_screen() {
  driver.min_x = 0;
  driver.min_y = 0;
  driver.max_x = screen_width() - 1;
  driver.max_y = screen_height() - 1;
  driver.x = std::clamp(driver.placed_x * screen_width() / driver.placed_width, driver.min_x,
                        driver.max_x);
  driver.y = std::clamp(driver.placed_y * screen_height() / driver.placed_height, driver.min_y,
                        driver.max_y);
}

// The part of the pointer's image that lies on the screen, drawn at (pointer.left, pointer.top):
// columns first_col..last_col - 1 of rows first_row..last_row - 1 (none off the screen, or in
// text mode).
struct OnScreen {
  int first_col = 0, last_col = 0, first_row = 0, last_row = 0;
  bool empty() const { return first_col >= last_col || first_row >= last_row; }
};
OnScreen on_screen_part() {
  const Display& d = display();
  OnScreen part;
  part.first_col = std::max(0, -pointer.left);
  part.last_col = std::min(pointer_width, d.width - pointer.left);
  part.first_row = std::max(0, -pointer.top);
  part.last_row = std::min(pointer_height, d.height - pointer.top);
  return part;
}

// The screen's pixel under column first_col of a row of the pointer.
std::uint8_t* screen_at(const OnScreen& part, int row) {
  Display& d = display();
  return d.pixels.data() +
         static_cast<std::size_t>(pointer.top + row) * static_cast<std::size_t>(d.width) +
         static_cast<std::size_t>(pointer.left + part.first_col);
}

// Saves the pixels under the pointer at the mouse position and draws its non-transparent
// pixels there, both cut to the screen (not to the clip window), a row at a time.
void draw_pointer() {
  Display& d = display();
  pointer.left = driver.x - pointer.image[0];
  pointer.top = driver.y - pointer.image[1];
  const OnScreen part = on_screen_part();
  if (!part.empty()) {
    const auto count = static_cast<std::size_t>(part.last_col - part.first_col);
    for (int row = part.first_row; row < part.last_row; ++row) {
      const std::size_t cell = static_cast<std::size_t>(row * pointer_width + part.first_col);
      std::uint8_t* pixels = screen_at(part, row);
      const std::uint8_t* image = pointer.image.data() + 2 + cell;
      std::memcpy(pointer.under.data() + cell, pixels, count);
      for (std::size_t i = 0; i < count; ++i)
        if (image[i] != pointer_transparent) pixels[i] = image[i];
    }
  }
  pointer.shown = true;
  d.changed = true;
}

// Puts the saved pixels back where the pointer was drawn, a row at a time.
void erase_pointer() {
  Display& d = display();
  const OnScreen part = on_screen_part();
  if (!part.empty()) {
    const auto count = static_cast<std::size_t>(part.last_col - part.first_col);
    for (int row = part.first_row; row < part.last_row; ++row)
      std::memcpy(screen_at(part, row),
                  pointer.under.data() +
                      static_cast<std::size_t>(row * pointer_width + part.first_col),
                  count);
  }
  pointer.shown = false;
  d.changed = true;
}

// Index 0 (left) or 1 (right) of a button number 1 or 2, -1 for any other.
int button_index(int button) { return button == 1 || button == 2 ? button - 1 : -1; }

}  // namespace

// Power-on: a driver at rest in the text screen's centre, no handling, no pointer shown.
void reset_mouse() {
  driver = Driver{};
  driver.max_x = text_mode_width - 1;
  driver.max_y = text_mode_height - 1;
  place(text_mode_width / 2, text_mode_height / 2);
  handling = false;
  pointer = Pointer{};
  pointer.image = default_pointer_image();
  reported_x = reported_y = reported_buttons = -1;
}

void end_mouse_handling() {
  if (!handling) return;
  if (pointer.shown) erase_pointer();
  handling = false;
}

bool mouse_handling_active() { return handling; }

bool pixels_without_pointer(PointerBox& box) {
  if (!pointer.shown) return false;
  const Display& d = display();
  const int left = std::max(pointer.left, 0), top = std::max(pointer.top, 0);
  const int right = std::min(pointer.left + pointer_width, d.width);
  const int bottom = std::min(pointer.top + pointer_height, d.height);
  if (right <= left || bottom <= top) return false;
  box.left = left;
  box.top = top;
  box.width = right - left;
  box.height = bottom - top;
  box.pixels.resize(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::size_t cell =
          static_cast<std::size_t>((y - pointer.top) * pointer_width + (x - pointer.left));
      const bool covered = pointer.image[2 + cell] != pointer_transparent;
      box.pixels[static_cast<std::size_t>((y - top) * box.width + (x - left))] =
          covered ? pointer.under[cell] : d.pixels[static_cast<std::size_t>(y * d.width + x)];
    }
  return true;
}

// Host input: the position is clamped to the movement range; a shown pointer follows it, as
// the driver's interrupt moved it. Without a driver nothing happens.
void mouse_moved(int x, int y) {
  if (!driver_present()) return;
  x = std::clamp(x, driver.min_x, driver.max_x);
  y = std::clamp(y, driver.min_y, driver.max_y);
  if (x == driver.x && y == driver.y) return;
  const bool move_pointer = pointer.shown;
  if (move_pointer) erase_pointer();
  place(x, y);
  if (move_pointer) draw_pointer();
}

// Host input: button 1 (left) or 2 (right) went down or up; a release is counted and its
// place kept. Other buttons, and input without a driver, are ignored. A press ends the keys
// typed for the reader, as a person's key does.
void mouse_button(int button, bool down) {
  if (down) stop_typing_for_reader();
  const int index = button_index(button);
  if (!driver_present() || index < 0) return;
  const int bit = 1 << index;
  const bool was_down = (driver.buttons & bit) != 0;
  if (down) {
    driver.buttons |= bit;
    driver.pressed_since_status |= bit;
  } else {
    driver.buttons &= ~bit;
    if (was_down) {
      ++driver.releases[static_cast<std::size_t>(index)];
      driver.release_x[static_cast<std::size_t>(index)] = driver.x;
      driver.release_y[static_cast<std::size_t>(index)] = driver.y;
    }
  }
}

// The status poll has news when its answer would differ from the one it gave last: a button
// pressed and let go since then still reads as down.
double mouse_status_next_change(double t) {
  const int x = handling ? driver.x : 0, y = handling ? driver.y : 0;
  const int b = handling ? driver.buttons | driver.pressed_since_status : 0;
  const bool same = x == reported_x && y == reported_y && b == reported_buttons;
  return same ? std::numeric_limits<double>::infinity() : t;
}

// A release poll has news when the button was let go since that button's last query.
double mouse_releases_next_change(int button, double t) {
  const int index = button_index(button);
  const bool news = handling && index >= 0 && driver.releases[static_cast<std::size_t>(index)] > 0;
  return news ? t : std::numeric_limits<double>::infinity();
}

}  // namespace machine

// Non-zero when a driver answers. Resets it: the kit's handling ends, the position goes to
// the centre of the current screen, the range is that screen and the release counts are 0.
std::int16_t svga_mouse_detect() {
  machine::trace("svga_mouse_detect");
  if (!machine::driver_present()) return 0;
  machine::end_mouse_handling();
  machine::Driver& d = machine::driver;
  machine::place(machine::screen_width() / 2, machine::screen_height() / 2);
  machine::range_whole_screen();
  d.releases = {};
  d.release_x = {};
  d.release_y = {};
  d.pressed_since_status = 0;
  return 1;
}

// Starts (or restarts) the kit's handling: range the whole screen of the current mode, the
// default pointer image, pointer hidden. 1; 0 without a driver.
std::int16_t svga_mouse_enter() {
  machine::trace("svga_mouse_enter");
  if (!machine::driver_present()) return 0;
  if (machine::pointer.shown) machine::erase_pointer();
  machine::range_whole_screen();
  machine::pointer.image = machine::default_pointer_image();
  // Events are recorded from here on: a press from before is not reported.
  machine::driver.pressed_since_status = 0;
  machine::handling = true;
  return 1;
}

// 1 when the handling was active (it ends and the pointer is taken off); 0 otherwise.
std::int16_t svga_mouse_exit() {
  machine::trace("svga_mouse_exit");
  if (!machine::handling) return 0;
  machine::end_mouse_handling();
  return 1;
}

// Draws the pointer at the mouse position, saving what it covers. Nothing when it is shown
// already or the handling is not active.
void svga_mouse_show() {
  machine::trace("svga_mouse_show");
  if (!machine::handling || machine::pointer.shown) return;
  machine::draw_pointer();
}

// Puts back what the pointer covered. Nothing when it is hidden.
void svga_mouse_hide() {
  machine::trace("svga_mouse_hide");
  if (!machine::pointer.shown) return;
  machine::erase_pointer();
}

// A new pointer image; a shown pointer is redrawn with it. 1; 0 (nothing changed) on a hot
// spot outside the 16x24 image or while the handling is not active.
std::int16_t svga_mouse_set_cursor(const PointerImage& image) {
  machine::trace("svga_mouse_set_cursor", image[0], image[1]);
  if (!machine::handling || image[0] > 15 || image[1] > 23) return 0;
  const bool redraw = machine::pointer.shown;
  if (redraw) machine::erase_pointer();
  machine::pointer.image = image;
  if (redraw) machine::draw_pointer();
  return 1;
}

// Position and buttons, all 0 while the handling is not active. A button pressed since the
// previous read is reported as down even when it has been let go again. Pending host input is
// taken first; when the answer is the same as the previous call's, time is let pass so that a
// polling loop does not spin.
void svga_mouse_status(std::int16_t& x, std::int16_t& y, std::int16_t& buttons) {
  machine::trace("svga_mouse_status");
  machine::pump();
  const bool active = machine::handling;
  const int nx = active ? machine::driver.x : 0;
  const int ny = active ? machine::driver.y : 0;
  const int nb = active ? machine::driver.buttons | machine::driver.pressed_since_status : 0;
  machine::driver.pressed_since_status = 0;
  x = static_cast<std::int16_t>(nx);
  y = static_cast<std::int16_t>(ny);
  buttons = static_cast<std::int16_t>(nb);
  const bool same =
      nx == machine::reported_x && ny == machine::reported_y && nb == machine::reported_buttons;
  machine::reported_x = nx;
  machine::reported_y = ny;
  machine::reported_buttons = nb;
  if (same) machine::idle(machine::Poll::mouse_status);
  else machine::poll_gave_news(machine::Poll::mouse_status);
}

// For button 1 (left) or 2 (right): the place of its last release, its releases since the
// previous query of that button (this query resets the count) and the current buttons. All 0
// while the handling is not active; another button number gives 0 releases at (0, 0). Time is
// let pass when no release is reported.
void svga_mouse_release_info(std::int16_t button, std::int16_t& x, std::int16_t& y,
                             std::int16_t& releases, std::int16_t& buttons) {
  machine::trace("svga_mouse_release_info", button);
  machine::pump();
  x = y = releases = buttons = 0;
  if (machine::handling) {
    buttons = static_cast<std::int16_t>(machine::driver.buttons);
    const int index = machine::button_index(button);
    if (index >= 0) {
      const std::size_t i = static_cast<std::size_t>(index);
      x = static_cast<std::int16_t>(machine::driver.release_x[i]);
      y = static_cast<std::int16_t>(machine::driver.release_y[i]);
      releases = static_cast<std::int16_t>(std::min(machine::driver.releases[i], 32767));
      machine::driver.releases[i] = 0;
      const int bit = 1 << index;
      if (releases > 0 && (machine::driver.buttons & bit) == 0)
        machine::driver.pressed_since_status &= ~bit;
    }
  }
  const machine::Poll poll = button == 1   ? machine::Poll::left_releases
                             : button == 2 ? machine::Poll::right_releases
                                           : machine::Poll::unnamed;
  if (releases != 0) machine::poll_gave_news(poll);
  else machine::idle(poll);
}
