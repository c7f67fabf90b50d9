// The program's global state: the tables allocated at start-up and the variables that more than
// one part of the program shares. Integers are 16-bit, longs 32-bit, as the program was written.
//
// A table with bounds first..last is a vector of last + 1 elements indexed directly, so that
// index 0 of a table that starts at 1 is present and unused. Tables are filled with zeros
// (strings empty) when allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/snd.h"
#include "platform/svga.h"

// --- Tables allocated at start-up, in this order ---------------------------------------------

extern std::vector<std::int16_t> tile_buffer;          // 0..803: one 40x40 intro tile as a block
extern std::vector<std::int16_t> tile_x;               // 0..191: left x of each intro tile
extern std::vector<std::int16_t> tile_y;               // 0..191: top y of each intro tile
extern std::vector<std::int16_t> tile_slot;            // 0..191: extended-memory slot of each tile
extern std::vector<std::string> article_lines;         // 0..540: fixed 80-character lines
extern std::vector<std::int16_t> thumb_sprite;         // 0..135
extern std::vector<std::int16_t> up_pressed_sprite;    // 0..311
extern std::vector<std::int16_t> down_pressed_sprite;  // 0..311
extern std::vector<std::int16_t> prev_song_sprite;     // 0..150
extern std::vector<std::int16_t> next_song_sprite;     // 0..150
extern std::vector<std::int16_t> volume_sprite;        // 0..150
extern std::vector<std::int16_t> buttons_block;        // 0..444
extern std::vector<std::int16_t> glyph_sheet_0;        // 0..6048: 96 glyph slots of 63 words
extern std::vector<std::int16_t> glyph_sheet_1;        // 0..6048
extern std::vector<std::vector<std::string>> article_titles;   // [1..7][1..11]
extern std::vector<std::vector<std::string>> article_entries;  // [1..7][1..11]
extern std::vector<std::int16_t> section_counts;               // 1..7
extern std::vector<std::int16_t> title_right_edge;             // 1..11
extern std::vector<std::int16_t> link_line;                    // 0..10
extern std::vector<std::int16_t> link_section;                 // 0..10
extern std::vector<std::int16_t> link_article;                 // 0..10
extern std::vector<std::string> link_picture;                  // 0..10
extern std::vector<std::int32_t> driver_offsets;  // 0..6: sound driver images in SOUND.DRV
extern std::vector<std::string> song_files;       // 0..2
extern std::vector<std::string> song_titles;      // 0..2

// Allocates every table above, in order, filled with zeros, and sets the constant contents of
// driver_offsets, song_files and song_titles.
void allocate_tables();

// --- Global variables ---------------------------------------------------------------------------

extern std::int16_t no_sound;    // 1 = the run is without sound
extern std::int16_t sound_card;  // chosen device 1..6, 0 = none chosen
extern std::int16_t sound_port;  // -1 = let the driver detect it
extern std::int16_t sound_irq;   // 255 = let the driver detect it
extern std::int16_t sound_dma;   // 255 = let the driver detect it
extern std::int16_t ems_flag;
extern std::int16_t channel_count;
extern std::int16_t current_song;      // 1 or 2; 0 = no song selected or music off
extern std::int16_t intro_xms_handle;  // the intro's 320 KB extended-memory block
extern std::string exit_message;       // the last line the shutdown prints
extern std::int16_t pen_x;             // pen position of the text writers
extern ModuleHeader module_header;     // filled by the sound engine; pans at offset 81
extern PaletteText palette_buffer;
extern PaletteText white_palette;

// Off-screen store handles of the browser; 0 while nothing is held.
extern std::int16_t bar_block;
extern std::int16_t now_playing_block;
extern std::int16_t quit_backdrop_block;
