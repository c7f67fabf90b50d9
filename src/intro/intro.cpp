// The intro: three lines faded in and out by writing the colour registers directly, then the
// logo built from 192 tiles in a shuffled order, in time with the intro music (or the clock
// when there is no sound), and the hand-over to the interface on a white screen.
#include "intro/intro.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/shutdown.h"
#include "common/state.h"
#include "issue_texts.inc"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "platform/vga_ports.h"
#include "resources/archive.h"
#include "resources/fonts.h"
#include "sound/sound.h"

namespace {

// The intro's background, (30, 34, 63), and the text colours 48..64 of the proportional font.
constexpr int background[3] = {30, 34, 63};
constexpr int first_text_colour = 48;
constexpr int last_text_colour = 64;

constexpr int tile_count = 192;
constexpr std::int32_t slot_bytes = 1606;  // the 1604-byte block of a tile and 2 more bytes
constexpr std::int16_t square_colour = 20;

// Colour values computed from a fraction are rounded to the nearest integer, a half to the even
// neighbour (the default rounding of the floating-point unit).
std::uint8_t rounded(double value) { return static_cast<std::uint8_t>(std::nearbyint(value)); }

void set_colour(int index, int red, int green, int blue) {
  port_out(dac_write_index_port, static_cast<std::uint8_t>(index));
  port_out(dac_data_port, static_cast<std::uint8_t>(red));
  port_out(dac_data_port, static_cast<std::uint8_t>(green));
  port_out(dac_data_port, static_cast<std::uint8_t>(blue));
}

void set_text_colours_to_background() {
  for (int i = first_text_colour; i <= last_text_colour; ++i)
    set_colour(i, background[0], background[1], background[2]);
}

int grey(int i) { return 3 * (64 - i) + 8; }

// From the background to white in 17 steps, one per retrace.
void fade_in() {
  for (int t = 0; t <= 16; ++t) {
    for (int i = first_text_colour; i <= last_text_colour; ++i)
      set_colour(i, rounded(30 + 33.0 * t / 16), rounded(34 + 29.0 * t / 16), 63);
    svga_wait_retrace(1);
  }
}

// The text in the grey ramp, 56 at colour 48 down to 8 at colour 64.
void ramp() {
  for (int i = first_text_colour; i <= last_text_colour; ++i)
    set_colour(i, grey(i), grey(i), grey(i));
}

// From the grey ramp back to the background in 17 steps, one per retrace.
void fade_out() {
  for (int t = 0; t <= 16; ++t) {
    for (int i = first_text_colour; i <= last_text_colour; ++i) {
      const int g = grey(i);
      set_colour(i, rounded(g + t * (background[0] - g) / 16.0),
                 rounded(g + t * (background[1] - g) / 16.0),
                 rounded(g + t * (background[2] - g) / 16.0));
    }
    svga_wait_retrace(1);
  }
}

// Takes a waiting key out of the buffer; true when there was one.
bool key_taken() { return !dos_read_key().empty(); }

// The first wait, which no key skips: until the music is at row 4 exactly, or half a second.
void wait_for_start() {
  if (no_sound == 0) {
    while (snd_music_row() != 4) {
    }
  } else {
    const float start = dos_time_of_day();
    while (dos_time_of_day() <= start + 0.5f) {
    }
  }
}

// Until the music reaches the row, or the seconds have passed by the clock. With may_skip, a key
// ends the wait early and the result is true.
bool wait_until_row(std::int16_t row, float seconds, bool may_skip) {
  if (no_sound == 0) {
    while (snd_music_row() < row)
      if (may_skip && key_taken()) return true;
  } else {
    const float start = dos_time_of_day();
    while (dos_time_of_day() <= start + seconds)
      if (may_skip && key_taken()) return true;
  }
  return false;
}

// Until the music moves to its next row, or the clock to its next tick.
void wait_for_next_row() {
  if (no_sound == 0) {
    const std::int16_t row = snd_music_row();
    while (snd_music_row() == row) {
    }
  } else {
    const float start = dos_time_of_day();
    while (dos_time_of_day() <= start) {
    }
  }
}

// One line of the text part: drawn in the background colour, faded in, shown in the ramp, then
// held until the music's row (or the clock); true when a key cut it short.
bool show_line(const char* text, std::int16_t x, std::int16_t row) {
  draw_text_prop(text, x, 225);
  fade_in();
  ramp();
  return wait_until_row(row, 2.0f, true);
}

// A key during one of the holds skips the rest of it.
void text_part() {
  if (no_sound == 0) snd_start_music();
  svga_fill_screen(0);
  set_colour(0, background[0], background[1], background[2]);
  wait_for_start();
  set_text_colours_to_background();
  svga_screen_on();

  if (show_line("It's been ten hard months.", 160, 16)) return;
  fade_out();
  svga_fill_screen(0);
  if (show_line("You've waited long enough.", 150, 32)) return;
  fade_out();
  svga_fill_screen(0);
  set_text_colours_to_background();
  if (show_line("Say hello to...", 240, 48)) return;

  // Darken everything in 32 steps to a thirty-second of its brightness.
  svga_palette_get(palette_buffer, 0, 255);
  for (std::int16_t level = 0; level <= 248; level = static_cast<std::int16_t>(level + 8))
    svga_palette_dim(palette_buffer, 0, 255, level);
}

// A pseudo-random number in [0, 1) from a generator with a fixed start, so that the tiles come
// in the same order on every run.
double next_random() {
  static std::uint32_t state = 0x2F6E2B1u;
  state = state * 1103515245u + 12345u;
  return static_cast<double>((state >> 8) & 0xFFFFFF) / 16777216.0;
}

void draw_logo() {
  svga_screen_off();
  extract_entry("quintra2.pcx");
  std::int16_t width = 0, height = 0, colours = 0;
  if (svga_pcx_info("quintra2.pcx", width, height, colours, palette_buffer) != 1)
    fail_keeping_message();
  if (svga_pcx_draw(1, 0, 0, "quintra2.pcx") != 1) fail_keeping_message();
  dos_delete("quintra2.pcx");
}

// Cuts the logo into 16 x 12 tiles of 40 x 40 and keeps them in the extended-memory block.
void store_tiles() {
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int k = 16 * y + x;
      tile_x[k] = static_cast<std::int16_t>(40 * x);
      tile_y[k] = static_cast<std::int16_t>(40 * y);
      tile_slot[k] = static_cast<std::int16_t>(k);
    }
  }
  for (int k = 0; k < tile_count; ++k) {
    svga_block_get(tile_x[k], tile_y[k], static_cast<std::int16_t>(tile_x[k] + 39),
                   static_cast<std::int16_t>(tile_y[k] + 39), tile_buffer.data());
    if (svga_xms_put(tile_buffer.data(), intro_xms_handle, slot_bytes * k, slot_bytes) == 0)
      fail_keeping_message();
  }
}

void shuffle_tiles() {
  for (int n = 0; n < 200; ++n) {
    const auto a = static_cast<std::size_t>(next_random() * tile_count);
    const auto b = static_cast<std::size_t>(next_random() * tile_count);
    std::swap(tile_x[a], tile_x[b]);
    std::swap(tile_y[a], tile_y[b]);
    std::swap(tile_slot[a], tile_slot[b]);
  }
}

// Shows the tiles one by one, each after a square of colour 20 has grown around its centre.
// Returns false when a key ended it early.
bool show_tiles() {
  for (int k = 0; k < tile_count; ++k) {
    if (svga_xms_get(intro_xms_handle, slot_bytes * tile_slot[k], tile_buffer.data(), slot_bytes) ==
        0)
      fail_keeping_message();
    const int cx = tile_x[k] + 19, cy = tile_y[k] + 19;
    for (int j = 1; j <= 19; ++j) {
      svga_fill_box(1, square_colour, static_cast<std::int16_t>(cx - j),
                    static_cast<std::int16_t>(cy - j), static_cast<std::int16_t>(cx + j),
                    static_cast<std::int16_t>(cy + j));
      cpu_count_to(6000);
    }
    cpu_count_to(10000);
    svga_block_put(1, tile_x[k], tile_y[k], tile_buffer.data());
    wait_for_next_row();
    if (key_taken()) return false;
  }
  return true;
}

void logo_part() {
  draw_logo();
  store_tiles();
  shuffle_tiles();
  svga_fill_screen(0);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c)
      palette_buffer[3 * i + c] = static_cast<std::uint8_t>(palette_buffer[3 * i + c] / 4);
    set_colour(i, palette_buffer[3 * i], palette_buffer[3 * i + 1], palette_buffer[3 * i + 2]);
  }
  svga_screen_on();
  if (no_sound == 0) snd_music_order(1);
  if (show_tiles()) wait_until_row(16, 2.0f, false);
}

// Gives back the intro's tile tables.
void release_intro_tables() {
  for (std::vector<std::int16_t>* table : {&tile_buffer, &tile_x, &tile_y, &tile_slot}) {
    table->clear();
    table->shrink_to_fit();
  }
}

void hand_over() {
  if (no_sound == 0) {
    snd_stop_music();
    snd_stop_output();
    snd_unload_module();
    current_song = 1;
    load_module(song_files[1]);
  }
  white_palette.fill(63);
  svga_palette_morph(palette_buffer, white_palette, 0, 255, 16);
  if (svga_xms_free(intro_xms_handle) != 1) fail("Unable to free XMS handle for some reason.");
  release_intro_tables();
  exit_message = issue_caption;
  if (no_sound == 0) snd_start_music();
  if (svga_mouse_detect() != 0) svga_mouse_enter();
}

}  // namespace

void run_intro() {
  text_part();
  logo_part();
  hand_over();
}
