// The browser screen (640x480): the section menu at x 481..639, y 0..118, seven bands of 17
// rows (row 119 belongs to none); the music buttons (0,101)-(41,121): previous song x 0..13,
// next song x 14..27, volume x 28..41 (rows 101..110 louder, 111..121 softer); the now-playing
// box (212,104)-(454,120); the article area (0,131)-(639,460), background colour 255; the
// bottom bar (0,469)-(639,479). Everything the program does not draw is the interface picture.
//
// The loop redraws its frame once per event, not continuously, and the pointer's shape changes
// only when the pointer moves. A left press is taken at the place where it was read; only the
// section menu and the song buttons wait for its release. A left button held anywhere else
// makes the loop pass again and again, each pass redrawing the frame (a held arrow keeps
// scrolling, a held volume button keeps turning).
#include "browser/browser.h"

#include "browser/article_list.h"
#include "browser/article_viewer.h"
#include "browser/quit_dialog.h"
#include "browser/scrolling.h"
#include "platform/dos.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "resources/interface.h"
#include "shell/sound.h"
#include "shell/state.h"

std::int16_t browser_mode = 1;
std::int16_t current_section = 1;
std::int16_t current_article = 1;
std::int16_t list_top = 0;
std::int16_t browser_shown = 0;
std::int16_t colour_under_pointer = 0;
std::int16_t mouse_x = 0;
std::int16_t mouse_y = 0;
std::int16_t mouse_buttons = 0;
std::string last_key;

namespace {

constexpr std::int16_t left_button = 1;
constexpr std::int16_t right_button = 2;

std::int16_t article_count() { return section_counts[static_cast<std::size_t>(current_section)]; }

bool is_link_colour(std::int16_t colour) { return colour >= 32 && colour <= 48; }

// The volume goes by one within 0..64; the engine is asked first, then set.
void volume_up() {
  const std::int16_t volume = snd_music_volume(255);
  if (volume < 64) snd_music_volume(static_cast<std::int16_t>(volume + 1));
}

void volume_down() {
  const std::int16_t volume = snd_music_volume(255);
  if (volume > 0) snd_music_volume(static_cast<std::int16_t>(volume - 1));
}

void select_song(std::int16_t song) {
  current_song = song;
  switch_song();
}

// A song button shows its pressed look until the release; the volume button only while the
// frame is not redrawn, so a held button turns the volume by one a pass.
void music_button() {
  svga_set_clip(0, 100, 639, 479);
  if (mouse_x <= 13 && current_song > 1) {
    svga_mouse_hide();
    svga_block_put(1, 0, 101, prev_song_sprite.data());
    wait_for_release(left_button);
    select_song(static_cast<std::int16_t>(current_song - 1));
  } else if (mouse_x >= 14 && mouse_x <= 27 && current_song < 2) {
    svga_mouse_hide();
    svga_block_put(1, 14, 101, next_song_sprite.data());
    wait_for_release(left_button);
    select_song(static_cast<std::int16_t>(current_song + 1));
  } else if (mouse_x >= 28 && mouse_x <= 41) {
    svga_block_put(1, 28, 101, volume_sprite.data());
    if (mouse_y <= 110) volume_up();
    else volume_down();
    svga_wait_retrace(1);
  }
  svga_set_clip(0, 131, 639, 479);
}

// A click on a row of the list opens its article; a click on the background between the rows
// does nothing. Only a pixel of a row can be off the background, unless a quit dialog whose
// backdrop could not be saved still shows there: a place outside the rows opens nothing.
bool list_click() {
  svga_mouse_hide();
  if (svga_get_point(mouse_x, mouse_y) == 255) return false;
  const auto row = static_cast<std::int16_t>((mouse_y - list_top) / 30);
  if (row < 1 || row > article_count()) return false;
  current_article = row;
  browser_mode = 1;
  open_article();
  return true;
}

// The left button's places, tested in this order; the first that matches is the only one.
// True when the pass goes on at the redraw point (an article or the list was opened, or a bar
// arrow scrolled); otherwise the key tests follow.
bool left_click() {
  if (mouse_x >= 481 && mouse_y <= 118) {
    wait_for_release(left_button);
    choose_section(static_cast<std::int16_t>(mouse_y / 17 + 1));
    return true;
  }
  if (mouse_y >= 101 && mouse_y <= 121 && no_sound == 0) {
    music_button();
    return false;
  }
  if (mouse_y >= 471 && mouse_y <= 478 && browser_mode == 1) return bar_click();
  if (is_link_colour(colour_under_pointer)) return link_click();
  if (mouse_y >= 131 && mouse_y <= 459 && browser_mode == 2) return list_click();
  return false;
}

void right_click() {
  svga_mouse_hide();
  wait_for_release(right_button);
  if (article_count() == 1 || browser_mode == 2) confirm_quit();
  else show_article_list();
}

void move_mark(std::int16_t to) {
  unhighlight_title(current_article);
  current_article = to;
  highlight_title(current_article);
}

// Keys are whole key strings; the first row whose key and condition match acts, and other
// keys do nothing.
void key_action() {
  svga_mouse_hide();
  const std::string& key = last_key;
  const bool sound = no_sound == 0;
  if (key.size() == 1 && key[0] >= '1' && key[0] <= '7') {
    choose_section(static_cast<std::int16_t>(key[0] - '0'));
  } else if (key == key_f1) {
    current_section = 7;
    current_article = 1;
    browser_mode = 1;
    open_article();
  } else if (key == "-" && sound) {
    volume_down();
  } else if (key == "+" && sound) {
    volume_up();
  } else if (key == key_f2 && sound && current_song != 1) {
    select_song(1);
  } else if (key == key_f3 && sound && current_song != 2) {
    select_song(2);
  } else if (key == key_f10 && sound && current_song != 0) {
    // The module plays on, silent, and the box keeps its title.
    snd_music_volume(0);
    current_song = 0;
  } else if ((key == key_up || key == key_down || key == key_page_up || key == key_page_down) &&
             browser_mode == 1) {
    viewer_key();
  } else if (key == key_esc && browser_mode == 1) {
    if (article_count() == 1) confirm_quit();
    else show_article_list();
  } else if (key == key_up && browser_mode == 2 && current_article > 1) {
    move_mark(static_cast<std::int16_t>(current_article - 1));
  } else if (key == key_down && browser_mode == 2 && current_article < article_count()) {
    move_mark(static_cast<std::int16_t>(current_article + 1));
  } else if (key == key_enter && browser_mode == 2) {
    browser_mode = 1;
    open_article();
  } else if (key == key_esc && browser_mode == 2) {
    confirm_quit();
  }
}

void handle_event() {
  if (mouse_buttons == left_button) {
    if (left_click()) return;
  } else if (mouse_buttons == right_button) {
    right_click();
    return;
  }
  key_action();
}

}  // namespace

void choose_section(std::int16_t section) {
  current_section = section;
  current_article = 1;
  if (article_count() == 1) {
    browser_mode = 1;
    open_article();
  } else {
    show_article_list();
  }
}

void wait_for_release(std::int16_t button) {
  std::int16_t x = 0, y = 0, releases = 0, buttons = 0;
  do {
    svga_mouse_release_info(button, x, y, releases, buttons);
  } while (releases == 0 || (buttons & button) != 0);
}

void redraw_frame() {
  browser_shown = 1;
  svga_set_clip(0, 0, 639, 479);
  restore_region(bar_block, 0, 469);
  svga_block_put(1, 0, 101, buttons_block.data());
  svga_sprite_put(1, 0, scroll_marker_x(), 469, thumb_sprite.data());
  svga_set_clip(0, 131, 639, 460);
  svga_mouse_show();
}

void poll_input() {
  do {
    last_key = dos_read_key();
    const std::int16_t old_x = mouse_x, old_y = mouse_y;
    svga_mouse_status(mouse_x, mouse_y, mouse_buttons);
    if (mouse_x != old_x || mouse_y != old_y) {
      svga_mouse_hide();
      colour_under_pointer = svga_get_point(mouse_x, mouse_y);
      svga_mouse_set_cursor(is_link_colour(colour_under_pointer) ? link_pointer : arrow_pointer);
      svga_mouse_show();
    }
  } while (last_key.empty() && mouse_buttons == 0);
}

void run_browser() {
  browser_mode = 1;
  current_section = 1;
  current_article = 1;
  list_top = static_cast<std::int16_t>(270 - 15 * section_counts[1]);
  // Saved while the clip window is the whole screen.
  store_region(bar_block, 0, 469, 639, 479);
  store_region(now_playing_block, 212, 104, 454, 120);
  svga_block_get(0, 101, 41, 121, buttons_block.data());
  prepare_line_store();
  open_article();
  for (;;) {
    redraw_frame();
    poll_input();
    handle_event();
  }
}
