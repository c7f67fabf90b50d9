// The music and sound engine: loads one of six sound-driver images from "SOUND.DRV" and plays
// GDM music modules in the background, as the sound card's interrupt once did. The program only
// calls it from its one flow: load, start, stop, volume, position and row queries. No result is
// ever tested by the program, so every operation copes with anything that came before it
// (no driver, no module, a damaged file): it then does nothing harmful.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The header of a loaded module as the engine fills it; the program reads only the 32
// channel-pan bytes at offset 81, 255 for each channel the module does not use.
using ModuleHeader = std::array<std::uint8_t, 157>;

// Loads the driver image at the byte offset of the file and starts the device it describes.
// port, irq and dma: -1 / 255 / 255 ask for detection; they receive the values in use.
// Returns 1 on success, 0 when the image cannot be read.
std::int16_t snd_load_driver(std::string_view file_name, std::int32_t offset,
                             std::int16_t rate_parameter, std::int16_t buffer_size,
                             std::int16_t& port, std::int16_t& irq, std::int16_t& dma);
// Non-zero when expanded memory is installed.
std::int16_t snd_ems_present();
// Loads the whole module from the open file (its DOS handle) from the byte offset on; the
// header buffer receives the module's own first bytes. flags: in, 1 = samples may go to
// expanded memory; out, the load status (1 loaded, 0 failed).
void snd_load_gdm(std::int16_t dos_handle, std::int32_t offset, std::int16_t& flags,
                  ModuleHeader& header);
// Starts mixing for that many channels; returns the mixing rate.
std::int32_t snd_start_output(std::int16_t channels, std::int16_t amplification);
// Plays the loaded module from its start, at volume 64 for a newly loaded module. With nothing
// playable loaded it plays silence whose rows still move (speed 6 at 125 bpm), so that a wait on
// the rows ends.
void snd_start_music();
void snd_stop_music();
void snd_stop_output();
void snd_unload_module();
void snd_free_driver();
// 0..64 sets the music volume; 255 only asks. Returns the current volume.
std::int16_t snd_music_volume(std::int16_t volume);
// The row (0..63) of the pattern now playing.
std::int16_t snd_music_row();
// Moves playback to that position of the module's order list.
std::int16_t snd_music_order(std::int16_t order);
