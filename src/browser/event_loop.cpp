// The browser screen's places (the section menu, the music buttons, the now-playing box, the
// article area, the bottom bar) are those of browser/screen_layout.h.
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
#include "browser/screen_layout.h"
#include "browser/scrolling.h"
#include "common/offscreen_store.h"
#include "common/state.h"
#include "platform/dos.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "resources/interface.h"
#include "sound/sound.h"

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

bool is_link_colour(std::int16_t colour) {
  return colour >= link_colour_first && colour <= link_colour_last;
}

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
  svga_set_clip(0, music_clip_top, screen_right, screen_bottom);
  if (mouse_x <= prev_song_right && current_song > 1) {
    svga_mouse_hide();
    svga_block_put(1, music_buttons_left, music_buttons_top, prev_song_sprite.data());
    wait_for_release(left_button);
    select_song(static_cast<std::int16_t>(current_song - 1));
  } else if (mouse_x >= next_song_left && mouse_x <= next_song_right && current_song < 2) {
    svga_mouse_hide();
    svga_block_put(1, next_song_left, music_buttons_top, next_song_sprite.data());
    wait_for_release(left_button);
    select_song(static_cast<std::int16_t>(current_song + 1));
  } else if (mouse_x >= volume_left && mouse_x <= music_buttons_right) {
    svga_block_put(1, volume_left, music_buttons_top, volume_sprite.data());
    if (mouse_y <= louder_bottom) volume_up();
    else volume_down();
    svga_wait_retrace(1);
  }
  svga_set_clip(0, article_area_top, screen_right, screen_bottom);
}

// A click on a row of the list opens its article; a click on the background between the rows
// does nothing. Only a pixel of a row can be off the background, unless a quit dialog whose
// backdrop could not be saved still shows there: a place outside the rows opens nothing.
bool list_click() {
  svga_mouse_hide();
  if (svga_get_point(mouse_x, mouse_y) == article_background) return false;
  const auto row = static_cast<std::int16_t>((mouse_y - list_top) / list_row_pitch);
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
  if (mouse_x >= menu_left && mouse_y <= menu_bottom) {
    wait_for_release(left_button);
    choose_section(static_cast<std::int16_t>(mouse_y / menu_band_rows + 1));
    return true;
  }
  if (mouse_y >= music_buttons_top && mouse_y <= music_buttons_bottom && no_sound == 0) {
    music_button();
    return false;
  }
  if (mouse_y >= bar_click_top && mouse_y <= bar_click_bottom && browser_mode == 1)
    return bar_click();
  if (is_link_colour(colour_under_pointer)) return link_click();
  // The area's rows but its last.
  if (mouse_y >= article_area_top && mouse_y < article_area_bottom && browser_mode == 2)
    return list_click();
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
  svga_set_clip(0, 0, screen_right, screen_bottom);
  restore_region(bar_block, bottom_bar_left, bottom_bar_top);
  svga_block_put(1, music_buttons_left, music_buttons_top, buttons_block.data());
  svga_sprite_put(1, 0, scroll_marker_x(), scroll_marker_y, thumb_sprite.data());
  svga_set_clip(article_area_left, article_area_top, article_area_right, article_area_bottom);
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
  list_top = list_top_for(section_counts[1]);
  // Saved while the clip window is the whole screen.
  store_region(bar_block, bottom_bar_left, bottom_bar_top, bottom_bar_right, bottom_bar_bottom);
  store_region(now_playing_block, now_playing_left, now_playing_top, now_playing_right,
               now_playing_bottom);
  svga_block_get(music_buttons_left, music_buttons_top, music_buttons_right, music_buttons_bottom,
                 buttons_block.data());
  prepare_line_store();
  open_article();
  for (;;) {
    redraw_frame();
    poll_input();
    handle_event();
  }
}
