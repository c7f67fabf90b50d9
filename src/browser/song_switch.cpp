/*
 * Replaces the playing module with song current_song: the old one is faded, stopped and unloaded
 * before the new one loads, and the now-playing box is repainted before and after loading.
 */
#include "browser/song_switch.h"

#include <string_view>

#include "browser/screen_layout.h"
#include "common/music.h"
#include "common/offscreen_store.h"
#include "common/state.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "sound/sound.h"

namespace {

// The now-playing box put back as it was saved, with a text in it.
void show_in_now_playing_box(std::string_view text) {
  // Restoring the saved picture first wipes the previous text, so the title is not drawn over
  // "Loading..".
  restore_region(now_playing_block, now_playing_left, now_playing_top);
  svga_draw_text(4, now_playing_text_colour, now_playing_text_background, text, now_playing_text_x,
                 now_playing_text_y);
}

}  // namespace

void switch_song() {
  svga_set_clip(0, 0, screen_right, article_area_bottom);
  fade_music_out();
  snd_stop_music();
  snd_stop_output();
  snd_unload_module();
  show_in_now_playing_box("Loading..");
  // Needs current_song 1 or 2, since slot 0 is never filled.
  load_module(song_files[static_cast<std::size_t>(current_song)]);
  show_in_now_playing_box(song_titles[static_cast<std::size_t>(current_song)]);
  svga_set_clip(article_area_left, article_area_top, article_area_right, article_area_bottom);
  snd_start_music();
}
