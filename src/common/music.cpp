/*
 * Counts a signed level down through 0, one retrace per step.
 */
#include "common/music.h"

#include "platform/snd.h"
#include "platform/svga.h"

void fade_music_out() {
  for (std::int16_t level = snd_music_volume(255); level >= 0; --level) {
    snd_music_volume(level);
    svga_wait_retrace(1);
  }
}
