// The dialog covers (224,174)-(416,291): a black outline around a panel of colour 117, the
// question in the proportional font, and two buttons of colour 131 with rounded ends, the No
// button's left end in colour 130 (browser/screen_layout.h).
#include "browser/quit_dialog.h"

#include "browser/browser.h"
#include "browser/screen_layout.h"
#include "common/offscreen_store.h"
#include "common/shutdown.h"
#include "common/state.h"
#include "formats/ascii_case.h"
#include "platform/dos.h"
#include "platform/svga.h"
#include "platform/vga_ports.h"
#include "resources/fonts.h"

namespace {

// The panel's colour goes straight into the DAC; palette_buffer keeps the interface's own.
void set_panel_colour() {
  port_out(dac_write_index_port, quit_panel_colour);
  port_out(dac_data_port, 63);
  port_out(dac_data_port, 30);
  port_out(dac_data_port, 26);
}

void draw_dialog() {
  svga_draw_box(1, quit_frame_colour, quit_dialog_left, quit_dialog_top, quit_dialog_right,
                quit_dialog_bottom);
  svga_fill_box(1, quit_panel_colour, quit_dialog_left + 1, quit_dialog_top + 1,
                quit_dialog_right - 1, quit_dialog_bottom - 1);
  draw_text_prop("Quit?", quit_question_x, quit_question_y);
  svga_fill_box(1, button_colour, yes_button_left, button_top, yes_button_right, button_bottom);
  svga_fill_box(1, button_colour, no_button_left, button_top, no_button_right, button_bottom);
  svga_fill_ellipse(1, button_colour, yes_button_left, button_end_y, button_end_radius_x,
                    button_end_radius_y);
  svga_fill_ellipse(1, button_colour, yes_button_right, button_end_y, button_end_radius_x,
                    button_end_radius_y);
  svga_fill_ellipse(1, no_left_end_colour, no_button_left, button_end_y, button_end_radius_x,
                    button_end_radius_y);
  svga_fill_ellipse(1, button_colour, no_button_right, button_end_y, button_end_radius_x,
                    button_end_radius_y);
  draw_text_1face("Yes", yes_label_x, button_label_y);
  draw_text_1face("No", no_label_x, button_label_y);
}

bool key_is(char upper_case) {
  return last_key.size() == 1 && ascii::to_upper(last_key[0]) == upper_case;
}

bool left_press_inside(std::int16_t x1, std::int16_t x2) {
  return mouse_buttons == 1 && mouse_x >= x1 && mouse_x <= x2 && mouse_y >= button_hit_top &&
         mouse_y <= button_hit_bottom;
}

}  // namespace

void confirm_quit() {
  // A failed save is not reported: the dialog then stays drawn until the browser draws over it.
  store_region(quit_backdrop_block, quit_dialog_left, quit_dialog_top, quit_dialog_right,
               quit_dialog_bottom);
  set_panel_colour();
  draw_dialog();
  svga_mouse_show();

  for (;;) {
    do {
      last_key = dos_read_key();
      svga_mouse_status(mouse_x, mouse_y, mouse_buttons);
    } while (last_key.empty() && mouse_buttons != 1);
    if (key_is('Y') || left_press_inside(yes_hit_left, yes_hit_right)) shut_down();
    if (key_is('N') || left_press_inside(no_hit_left, no_hit_right)) break;
  }

  svga_mouse_hide();
  if (mouse_buttons == 1) wait_for_release(1);
  restore_region(quit_backdrop_block, quit_dialog_left, quit_dialog_top);
  release_region(quit_backdrop_block);
}
