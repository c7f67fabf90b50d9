// The dialog covers (224,174)-(416,291): a black outline around a panel of colour 117, the
// question in the proportional font, and two buttons of colour 131 with rounded ends (filled
// ellipses of radius 8 by 10), the No button's left end in colour 130. Hit areas: Yes x 261..289,
// No x 351..379, rows 241..259.
#include "browser/quit_dialog.h"

#include "browser/browser.h"
#include "browser/shutdown.h"
#include "platform/dos.h"
#include "platform/svga.h"
#include "platform/vga_ports.h"
#include "resources/fonts.h"
#include "resources/interface.h"
#include "shell/state.h"

namespace {

constexpr std::uint8_t panel_colour = 117;
constexpr std::int16_t button_colour = 131;

// The panel's colour goes straight into the DAC; palette_buffer keeps the interface's own.
void set_panel_colour() {
  port_out(dac_write_index_port, panel_colour);
  port_out(dac_data_port, 63);
  port_out(dac_data_port, 30);
  port_out(dac_data_port, 26);
}

void draw_dialog() {
  svga_draw_box(1, 0, 224, 174, 416, 291);
  svga_fill_box(1, panel_colour, 225, 175, 415, 290);
  draw_text_prop("Quit?", 285, 200);
  svga_fill_box(1, button_colour, 260, 240, 290, 260);
  svga_fill_box(1, button_colour, 350, 240, 380, 260);
  svga_fill_ellipse(1, button_colour, 260, 250, 8, 10);
  svga_fill_ellipse(1, button_colour, 290, 250, 8, 10);
  svga_fill_ellipse(1, 130, 350, 250, 8, 10);
  svga_fill_ellipse(1, button_colour, 380, 250, 8, 10);
  draw_text_1face("Yes", 263, 244);
  draw_text_1face("No", 358, 244);
}

bool key_is(char upper_case) {
  return last_key.size() == 1 &&
         (last_key[0] == upper_case || last_key[0] == upper_case - 'A' + 'a');
}

bool left_press_inside(std::int16_t x1, std::int16_t x2) {
  return mouse_buttons == 1 && mouse_x >= x1 && mouse_x <= x2 && mouse_y >= 241 && mouse_y <= 259;
}

}  // namespace

void confirm_quit() {
  // A failed save is not reported: the dialog then stays drawn until the browser draws over it.
  store_region(quit_backdrop_block, 224, 174, 416, 291);
  set_panel_colour();
  draw_dialog();
  svga_mouse_show();

  for (;;) {
    do {
      last_key = dos_read_key();
      svga_mouse_status(mouse_x, mouse_y, mouse_buttons);
    } while (last_key.empty() && mouse_buttons != 1);
    if (key_is('Y') || left_press_inside(261, 289)) shut_down();
    if (key_is('N') || left_press_inside(351, 379)) break;
  }

  svga_mouse_hide();
  if (mouse_buttons == 1) wait_for_release(1);
  restore_region(quit_backdrop_block, 224, 174);
  release_region(quit_backdrop_block);
}
