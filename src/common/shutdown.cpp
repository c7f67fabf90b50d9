#include "common/shutdown.h"

#include <array>

#include "common/music.h"
#include "common/offscreen_store.h"
#include "common/state.h"
#include "platform/dos.h"
#include "platform/snd.h"
#include "platform/svga.h"

namespace {

int exit_status = 0;

}  // namespace

void end_before_graphics(std::string_view line) {
  dos_print_line(line);
  dos_end_program(1);
}

void shut_down() {
  // Runs once: a close of the window while it runs changes nothing.
  dos_set_break_handler(nullptr);

  // The music fades out behind a blank screen, and the sound engine stops and lets go of the
  // driver.
  if (no_sound == 0) {
    svga_screen_off();
    fade_music_out();
    snd_stop_music();
    snd_stop_output();
    snd_unload_module();
    snd_free_driver();
    svga_screen_on();
  }

  if (svga_mouse_detect() != 0) svga_mouse_exit();

  if (svga_set_text_mode() == 0) dos_end_program(exit_status);
  dos_clear_text_screen();

  for (std::int16_t* handle : {&bar_block, &now_playing_block, &quit_backdrop_block}) {
    if (release_region(*handle) != 1) dos_print_line("Unable to free XMS handle for some reason.");
  }

  dos_print_line(exit_message);
  dos_end_program(exit_status);
}

void fail(std::string_view message) {
  exit_message = message;
  fail_keeping_message();
}

void fail_keeping_message() {
  exit_status = 1;
  shut_down();
}
