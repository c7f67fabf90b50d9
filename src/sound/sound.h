// The choice of the sound device, the set-up menu, and the loading of the driver and the music
// modules, and the switch to another song; the fade-out is common/music.h.
#pragma once

#include <string_view>

// Sets no_sound, or sound_card with sound_port, sound_irq and sound_dma, from the command line
// ("SETUP" runs the set-up menu, "NOSOUND" turns sound off) or else from the environment
// (ULTRASND, BLASTER). The menu's "0) Abort" ends the program without a word.
void choose_sound_device();
// Loads the driver image of sound_card and the intro music, and starts the output; the music
// does not play yet. Only when no_sound is 0.
void start_sound();
// Loads a module out of the archive through the engine and starts the output for its channels.
void load_module(std::string_view name);
// Fades the music out and loads and starts song current_song, showing "Loading.." and then the
// song's title in the now-playing box.
void switch_song();
