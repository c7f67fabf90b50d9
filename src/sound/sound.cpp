/*
 * Settles which sound device to use, then loads its driver and the music modules through working
 * files taken from the archive. The choice is passed on in shared variables, so it must be made
 * before the driver is loaded, and the driver must be in place before a module. Loading a module
 * starts the output but not the music, which the caller starts afterwards.
 */
#include "sound/sound.h"

#include <algorithm>
#include <string>

#include "browser/screen_layout.h"
#include "common/music.h"
#include "common/offscreen_store.h"
#include "common/state.h"
#include "formats/ascii_case.h"
#include "platform/dos.h"
#include "platform/snd.h"
#include "platform/svga.h"
#include "resources/archive.h"

namespace {

// Waits for a key that the step accepts: a single character of the set. Keys that give two
// codes (function and cursor keys) are never accepted.
char accepted_key(std::string_view accepted) {
  for (;;) {
    const std::string key = dos_read_key();
    if (key.size() == 1 && accepted.find(key[0]) != std::string_view::npos) return key[0];
  }
}

void run_setup_menu() {
  for (const char* line : {"Select soundcard:", "1) Gravis Ultrasound", "2) Sound Blaster 1.x",
                           "3) Sound Blaster 2.x", "4) Sound Blaster Pro", "5) Sound Blaster 16",
                           "6) Pro Audio Spectrum", "7) No sound", "0) Abort"})
    dos_print_line(line);

  const char card = accepted_key("01234567");
  if (card == '0') dos_end_program(0);
  if (card == '7') {
    no_sound = 1;
    return;
  }
  // The keys 1 to 6 become the card numbers 1 to 6, the same numbering that detect_from receives
  // and start_sound uses as an index.
  sound_card = static_cast<std::int16_t>(card - '0');

  dos_print_line("Port address (2x0h, 0 to autodetect):");
  const char port = accepted_key("0123456789");
  // The digit is the middle one of the hex address: 2 gives 0x200 + 32 = 0x220. As 0 asks for
  // detection, 0x200 itself cannot be entered.
  sound_port =
      port == '0' ? std::int16_t{-1} : static_cast<std::int16_t>(0x200 + 16 * (port - '0'));

  dos_print_line("IRQ (in hex, 0 to autodetect):");
  const char irq = accepted_key("0123456789abcdef");
  // Zero is tested first because it means detection, stored as 255. Letters follow on from 9, so b
  // gives 11; capitals are not accepted.
  if (irq == '0') sound_irq = 255;
  else if (irq <= '9') sound_irq = static_cast<std::int16_t>(irq - '0');
  else sound_irq = static_cast<std::int16_t>(irq - 'a' + 10);

  dos_print_line("DMA (0 to autodetect):");
  const char dma = accepted_key("0123456789");
  sound_dma = dma == '0' ? std::int16_t{255} : static_cast<std::int16_t>(dma - '0');
}

// With a null line nothing is printed and sound_card keeps its value; port, IRQ and DMA are set to
// autodetect either way.
void detect_from(std::int16_t card, const char* line) {
  if (line != nullptr) {
    dos_print_line(line);
    sound_card = card;
  }
  sound_port = -1;
  sound_irq = 255;
  sound_dma = 255;
}

}  // namespace

void choose_sound_device() {
  std::string line = dos_command_line();
  line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
  line = ascii::to_upper(line);

  // The first match wins: the command line goes before the environment, and ULTRASND before
  // BLASTER. When nothing matches, the sound variables stay as they were.
  if (line.find("SETUP") != std::string::npos) {
    run_setup_menu();
  } else if (line.find("NOSOUND") != std::string::npos) {
    no_sound = 1;
  } else if (!dos_environment("ULTRASND").empty()) {
    detect_from(1, "Gravis Ultrasound detected.");
  } else if (const std::string blaster = dos_environment("BLASTER"); !blaster.empty()) {
    // The card's type follows the first "T" of the value (the value's first character when it
    // holds none).
    const std::size_t t = blaster.find('T');
    const char type = t == std::string::npos   ? blaster[0]
                      : t + 1 < blaster.size() ? blaster[t + 1]
                                               : '\0';
    // The type digit is not the card number: "A220 I5 D1 T6" yields 6, which selects card 5.
    switch (type) {
      case '1': detect_from(2, "Sound Blaster 1.x detected."); break;
      case '2': detect_from(3, "Sound Blaster 2.x detected."); break;
      case '4': detect_from(4, "Sound Blaster Pro detected."); break;
      case '6': detect_from(5, "Sound Blaster 16 detected."); break;
      default: detect_from(0, nullptr); break;
    }
  }
}

void start_sound() {
  extract_entry("SOUND.DRV");
  snd_load_driver("SOUND.DRV", driver_offsets[static_cast<std::size_t>(sound_card)], 45, 4096,
                  sound_port, sound_irq, sound_dma);
  dos_delete("SOUND.DRV");
  load_module("q2intro.gdm");
}

void load_module(std::string_view name) {
  ems_flag = snd_ems_present() != 0 ? 1 : 0;
  extract_entry(name);
  const std::int16_t file = dos_free_file_number();
  dos_open(file, name, DosOpenMode::binary_read);
  snd_load_gdm(dos_file_handle(file), 0, ems_flag, module_header);
  dos_close(file);
  dos_delete(name);
  // A pan byte of 255 marks a channel that the module does not use.
  channel_count = 0;
  // The 32 pan bytes lie at 81 to 112 of the header that snd_load_gdm has just been given, so the
  // count must follow the load.
  for (std::size_t i = 81; i < 81 + 32; ++i)
    if (module_header[i] != 255) ++channel_count;
  snd_start_output(channel_count, 0);
}

namespace {

// The now-playing box put back as it was saved, with a text in it.
void show_in_now_playing_box(std::string_view text) {
  // Restoring the saved box first wipes the previous text, so the title does not land on top of
  // "Loading..".
  restore_region(now_playing_block, now_playing_left, now_playing_top);
  svga_draw_text(4, now_playing_text_colour, now_playing_text_background, text, now_playing_text_x,
                 now_playing_text_y);
}

}  // namespace

// The old song is faced out, stopped and unloaded before load_module restarts the output with the
// new channel count. The clip is widened for drawing in the box, then set back to the article
// area.
void switch_song() {
  svga_set_clip(0, 0, screen_right, article_area_bottom);
  fade_music_out();
  snd_stop_music();
  snd_stop_output();
  snd_unload_module();
  show_in_now_playing_box("Loading..");
  load_module(song_files[static_cast<std::size_t>(current_song)]);
  show_in_now_playing_box(song_titles[static_cast<std::size_t>(current_song)]);
  svga_set_clip(article_area_left, article_area_top, article_area_right, article_area_bottom);
  snd_start_music();
}
