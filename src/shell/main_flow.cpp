#include "shell/main_flow.h"

#include "browser/browser.h"
#include "browser/table_of_contents.h"
#include "common/shutdown.h"
#include "common/state.h"
#include "intro/intro.h"
#include "platform/dos.h"
#include "platform/svga.h"
#include "resources/fonts.h"
#include "resources/interface.h"
#include "shell/startup_checks.h"
#include "sound/sound.h"

namespace {

// The far memory the tables need before anything is allocated, and what is given back to DOS
// for the sound driver image, the music modules and the command interpreter.
constexpr std::int32_t far_memory_required = 300000;
constexpr std::int32_t memory_given_back = 180000;

}  // namespace

void main_flow() {
  if (dos_free_far_memory() < far_memory_required)
    end_before_graphics("460KB RAM required.  Free up some memory, bubba.");

  allocate_tables();

  dos_release_memory(memory_given_back);

  startup_checks();

  choose_sound_device();
  if (no_sound == 0) start_sound();

  // The shortest repeat delay and a fast rate, so that a held arrow key scrolls smoothly.
  dos_shell("mode con rate=30 delay=1");

  if (svga_set_mode_640x480() != 1) {
    svga_set_text_mode();
    end_before_graphics("Error initializing 640x480 256-color mode.");
  }
  // From here on every end goes through the shutdown; closing the window is a quit.
  dos_set_break_handler(shut_down);

  // The font is cut from the screen's top-left corner, out of sight.
  svga_screen_off();
  load_head_font();

  run_intro();

  load_interface_resources();
  read_table_of_contents();
  // The browser never returns: it ends through the shutdown, on the quit dialog's Yes or on a
  // failure.
  run_browser();
}
