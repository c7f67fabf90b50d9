// The graphics kit's palette operations, blanking and the retrace wait.
//
// They write the display's colour table directly (the one emulation of the DAC's ports is for
// the program's own port writes); every value written is cut to the DAC's 6 bits. Each change
// is made right after a vertical retrace, when the card can take new colours without a flicker.
#include <cstdint>

#include "platform/machine.h"
#include "platform/svga.h"

namespace machine {
namespace {

// 0 <= first <= last <= 255.
bool range_ok(int first, int last) { return 0 <= first && first <= last && last <= 255; }

// Returns at the end of the next vertical retrace.
void after_retrace() { wait_until(retrace_end(1)); }

// The DAC's registers hold 6 bits.
std::uint8_t dac_value(int v) { return static_cast<std::uint8_t>(v & 0x3F); }

// Floor of n / 256, toward minus infinity.
int floor_div_256(int n) { return n >= 0 ? n / 256 : -((-n + 255) / 256); }

// Colours first..last of the palette text into the display's colour table.
void write_colours(const PaletteText& palette, int first, int last) {
  Display& d = display();
  for (int i = 3 * first; i < 3 * (last + 1); ++i)
    d.colours[static_cast<std::size_t>(i)] = dac_value(palette[static_cast<std::size_t>(i)]);
  d.changed = true;
}

}  // namespace
}  // namespace machine

void svga_screen_off() {
  machine::trace("svga_screen_off");
  machine::display().blanked = true;
  machine::display().changed = true;
}

void svga_screen_on() {
  machine::trace("svga_screen_on");
  machine::display().blanked = false;
  machine::display().changed = true;
}

// Returns at the end of the n-th vertical retrace from now; n <= 0 returns at once.
void svga_wait_retrace(std::int16_t n) {
  machine::trace("svga_wait_retrace", n);
  if (n <= 0) return;
  machine::wait_until(machine::retrace_end(n));
}

// Display colours first..last into the text from byte 3*first on; the rest of the text is left
// as it was. 1; 0 unless 0 <= first <= last <= 255.
std::int16_t svga_palette_get(PaletteText& palette, std::int16_t first, std::int16_t last) {
  machine::trace("svga_palette_get", first, last);
  if (!machine::range_ok(first, last)) return 0;
  const machine::Display& d = machine::display();
  for (int i = 3 * first; i < 3 * (last + 1); ++i)
    palette[static_cast<std::size_t>(i)] = d.colours[static_cast<std::size_t>(i)];
  return 1;
}

// Colours first..last from the text into the display in two halves, the first (n + 1) / 2
// colours after one retrace and the rest after the next: two retraces always pass, also for a
// single colour. 1; 0 unless 0 <= first <= last <= 255.
std::int16_t svga_palette_set(const PaletteText& palette, std::int16_t first, std::int16_t last) {
  machine::trace("svga_palette_set", first, last);
  if (!machine::range_ok(first, last)) return 0;
  const int split = first + (last - first + 2) / 2;  // first colour of the second half
  machine::after_retrace();
  machine::write_colours(palette, first, split - 1);
  machine::after_retrace();
  if (split <= last) machine::write_colours(palette, split, last);
  return 1;
}

// From one palette to another, one step a retrace: k = 256 - speed, 256 - 2 * speed, ... while
// k > 0, then k = 0, so that the display ends exactly on `to`; at each step every component of
// first..last becomes to + floor((from - to) * k / 256). 1; 0 (nothing done) on a bad range or
// a speed outside 1..128.
std::int16_t svga_palette_morph(const PaletteText& from, const PaletteText& to, std::int16_t first,
                                std::int16_t last, std::int16_t speed) {
  machine::trace("svga_palette_morph", first, last, speed);
  if (!machine::range_ok(first, last) || speed < 1 || speed > 128) return 0;
  machine::Display& d = machine::display();
  for (int k = 256 - speed;; k = k > speed ? k - speed : 0) {
    machine::after_retrace();
    for (int i = 3 * first; i < 3 * (last + 1); ++i) {
      const auto at = static_cast<std::size_t>(i);
      const int difference = from[at] - to[at];
      d.colours[at] = machine::dac_value(to[at] + machine::floor_div_256(difference * k));
    }
    d.changed = true;
    if (k == 0) break;
  }
  return 1;
}

// After one retrace, colours first..last of the display become value * (256 - level) / 256,
// truncated, from the text: level 0 the text itself, 256 black. 1; 0 (nothing done) on a bad
// range or a level outside 0..256.
std::int16_t svga_palette_dim(const PaletteText& palette, std::int16_t first, std::int16_t last,
                              std::int16_t level) {
  machine::trace("svga_palette_dim", first, last, level);
  if (!machine::range_ok(first, last) || level < 0 || level > 256) return 0;
  machine::after_retrace();
  machine::Display& d = machine::display();
  for (int i = 3 * first; i < 3 * (last + 1); ++i) {
    const auto at = static_cast<std::size_t>(i);
    d.colours[at] = machine::dac_value(palette[at] * (256 - level) / 256);
  }
  d.changed = true;
  return 1;
}
