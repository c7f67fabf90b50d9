// The picture is centred at (160 - width \ 2, 100 - height \ 2) on colour 0, which shows the
// picture palette's colour 0. A picture larger than the screen starts above or left of it and
// is cut at the screen's edges by the kit.
//
// The wait for the reader differs from a plain "until a key or a button": the link's own click
// is usually still held when the picture appears (it takes a millisecond to show it), and a
// held button would end the wait at once and then land in the browser as a new click. So a
// button already down when the wait begins does not end it; a key (taken and thrown away) or a
// press that begins while the picture shows does. Before the browser screen comes back every
// button still down is waited out, so that no press of the picture reaches the browser (the
// link's own, held through a key, would show the picture again).
#include "browser/linked_picture.h"

#include "browser/browser.h"
#include "common/shutdown.h"
#include "platform/dos.h"
#include "platform/vga_ports.h"
#include "resources/archive.h"

std::int16_t saved_screen = 0;
PaletteText saved_palette{};

namespace {

PaletteText picture_palette{};

void wait_for_key_or_new_press() {
  std::int16_t held = -1;  // the buttons down since the wait began
  for (;;) {
    svga_mouse_status(mouse_x, mouse_y, mouse_buttons);
    if (!dos_read_key().empty()) break;
    if (held < 0) held = mouse_buttons;
    if ((mouse_buttons & ~held) != 0) break;
    held = static_cast<std::int16_t>(held & mouse_buttons);
  }
  for (std::int16_t button : {std::int16_t{1}, std::int16_t{2}})
    if ((mouse_buttons & button) != 0) wait_for_release(button);
}

}  // namespace

void show_linked_picture(const std::string& name) {
  saved_screen = svga_screen_to_xms();
  if (saved_screen == 0) fail("Unable to allocate XMS.");
  svga_palette_get(saved_palette, 0, 255);
  if (svga_set_mode_320x200() == 0) fail("Could not switch to mode 13h!? Weird.");
  // The mouse is followed over the 320x200 screen; the pointer stays hidden.
  svga_mouse_enter();
  svga_fill_screen(0);

  extract_entry(name);
  std::int16_t width = 0, height = 0, colours = 0;
  if (svga_pcx_info(name, width, height, colours, picture_palette) != 1)
    fail("Pic header load error.");
  // The file's palette has 8-bit components; the DAC takes six bits.
  for (int v = 0; v < 256; ++v) {
    port_out(dac_write_index_port, static_cast<std::uint8_t>(v));
    for (int c = 0; c < 3; ++c)
      port_out(dac_data_port,
               static_cast<std::uint8_t>(picture_palette[static_cast<std::size_t>(3 * v + c)] / 4));
  }
  if (svga_pcx_draw(1, static_cast<std::int16_t>(160 - width / 2),
                    static_cast<std::int16_t>(100 - height / 2), name) != 1)
    fail("Link pic load error.");
  dos_delete(name);

  wait_for_key_or_new_press();

  if (svga_set_mode_640x480() != 1) fail("Error initializing 640x480 256-color mode.");
  // This also gives the kit's default pointer image; the browser sets its own again the next
  // time the pointer moves.
  svga_mouse_enter();
  svga_palette_set(saved_palette, 0, 255);
  if (svga_xms_to_screen(saved_screen) != saved_screen) fail("XMS put error.");
  // Not a failure: the line goes to the text output (the terminal, while the window shows the
  // graphics screen) and the reading goes on.
  if (svga_xms_free(saved_screen) != 1)
    dos_print_line("Unable to free XMS handle for some reason.");
  saved_screen = 0;
}
