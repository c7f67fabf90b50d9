// A small program of the benchmarks' own on the reader's platform: a 640x480 picture with the
// kit's pointer over it, waiting for keys and the mouse the way the reader's menus do (one key
// poll and one mouse poll a pass, nothing else). Every key but q gives the square at the top
// left its next colour, so that the time from a key to the frame that shows it can be seen
// from outside; q, or closing the window, ends the run.
//
//
// With QUINTRAL_SCENE_SCROLL=N in its environment it scrolls instead: the picture moves up by a
// row a retrace, as an article does while its arrow is held, for N retraces, and the run ends.
//
// Runs with the host options of the reader: quintral_window_scene [--scale N] [--headless ...].
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/hosts/launcher/run.h"
#include "platform/svga.h"

namespace {

[[noreturn]] void end_scene() {
  svga_set_text_mode();
  dos_end_program(0);
}

void draw_picture() {
  // Bands of the VGA's default colours, a frame and a line of text: something to show.
  for (std::int16_t band = 0; band < 24; ++band)
    svga_fill_box(1, static_cast<std::int16_t>(32 + band * 9), 0,
                  static_cast<std::int16_t>(band * 20), 639,
                  static_cast<std::int16_t>(band * 20 + 19));
  svga_draw_box(1, 15, 100, 100, 539, 379);
  svga_draw_text(1, 15, 0, "Waiting for a key or the mouse; q ends.", 160, 232);
}

void scene() {
  if (svga_detect_chipset() == 0 || svga_set_mode_640x480() != 1) {
    dos_print_line("no 640x480 mode");
    dos_end_program(1);
  }
  dos_set_break_handler(end_scene);
  draw_picture();
  if (const char* scroll = std::getenv("QUINTRAL_SCENE_SCROLL")) {
    const long frames = std::strtol(scroll, nullptr, 10);
    for (long frame = 0; frame < frames; ++frame) {
      svga_scroll_up(0, 0, 639, 479, 1, static_cast<std::int16_t>(32 + frame % 24));
      svga_wait_retrace(1);
    }
    end_scene();
  }
  std::int16_t colour = 1;
  svga_fill_box(1, colour, 0, 0, 63, 63);
  if (svga_mouse_detect() != 0) {
    svga_mouse_enter();
    svga_mouse_show();
  }
  for (;;) {
    const std::string key = dos_read_key();
    std::int16_t x = 0, y = 0, buttons = 0;
    svga_mouse_status(x, y, buttons);
    if (key == "q") break;
    if (key.empty()) continue;
    colour = static_cast<std::int16_t>(colour % 15 + 1);
    svga_mouse_hide();
    svga_fill_box(1, colour, 0, 0, 63, 63);
    svga_mouse_show();
  }
  end_scene();
}

}  // namespace

int main(int argc, char** argv) { return platform_run(argc, argv, scene); }
