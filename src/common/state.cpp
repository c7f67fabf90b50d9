/*
 * Defines the state that the program's parts share and gives it its starting contents. The scalars
 * are zero from the start, but the tables are empty vectors until allocate_tables has run, so it
 * must come before any indexing. It sizes the tables first and then writes the few fixed entries,
 * because sizing overwrites whatever a table held.
 */
#include "common/state.h"

#include "issue_texts.inc"

std::vector<std::int16_t> tile_buffer;
std::vector<std::int16_t> tile_x;
std::vector<std::int16_t> tile_y;
std::vector<std::int16_t> tile_slot;
std::vector<std::string> article_lines;
std::vector<std::int16_t> thumb_sprite;
std::vector<std::int16_t> up_pressed_sprite;
std::vector<std::int16_t> down_pressed_sprite;
std::vector<std::int16_t> prev_song_sprite;
std::vector<std::int16_t> next_song_sprite;
std::vector<std::int16_t> volume_sprite;
std::vector<std::int16_t> buttons_block;
std::vector<std::int16_t> glyph_sheet_0;
std::vector<std::int16_t> glyph_sheet_1;
std::vector<std::vector<std::string>> article_titles;
std::vector<std::vector<std::string>> article_entries;
std::vector<std::int16_t> section_counts;
std::vector<std::int16_t> title_right_edge;
std::vector<std::int16_t> link_line;
std::vector<std::int16_t> link_section;
std::vector<std::int16_t> link_article;
std::vector<std::string> link_picture;
std::vector<std::int32_t> driver_offsets;
std::vector<std::string> song_files;
std::vector<std::string> song_titles;

std::int16_t no_sound = 0;
std::int16_t sound_card = 0;
std::int16_t sound_port = 0;
std::int16_t sound_irq = 0;
std::int16_t sound_dma = 0;
std::int16_t ems_flag = 0;
std::int16_t channel_count = 0;
std::int16_t current_song = 0;
std::int16_t intro_xms_handle = 0;
std::string exit_message;
std::int16_t pen_x = 0;
ModuleHeader module_header{};
PaletteText palette_buffer{};
PaletteText white_palette{};

// Zero marks a handle as holding nothing, which lets the shutdown release all three without
// knowing which regions were ever stored.
std::int16_t bar_block = 0;
std::int16_t now_playing_block = 0;
std::int16_t quit_backdrop_block = 0;

namespace {

// A table with inclusive bounds up to last, filled with zeros.
template <typename T>
void allocate(std::vector<T>& table, int last) {
  // The bound is inclusive, so 191 gives 192 elements, indexed 0 to 191. Calling it again resets
  // every element as well as the size.
  table.assign(static_cast<std::size_t>(last) + 1, T{});
}

// Both bounds are inclusive here too: 7 and 11 give 8 rows of 12 empty strings, so [7][11] is the
// last valid entry.
void allocate(std::vector<std::vector<std::string>>& table, int last_section, int last_article) {
  table.assign(static_cast<std::size_t>(last_section) + 1,
               std::vector<std::string>(static_cast<std::size_t>(last_article) + 1));
}

}  // namespace

void allocate_tables() {
  allocate(tile_buffer, 803);
  allocate(tile_x, 191);
  allocate(tile_y, 191);
  allocate(tile_slot, 191);
  // Fixed texts of 80 characters: filled with zeros, each is 80 zero bytes (drawn as blanks).
  article_lines.assign(541, std::string(80, '\0'));
  allocate(thumb_sprite, 135);
  allocate(up_pressed_sprite, 311);
  allocate(down_pressed_sprite, 311);
  allocate(prev_song_sprite, 150);
  allocate(next_song_sprite, 150);
  allocate(volume_sprite, 150);
  allocate(buttons_block, 444);
  // 96 glyph slots of 63 words take 96 * 63 = 6048 elements, indices 0 to 6047; the inclusive
  // bound adds one more at 6048.
  allocate(glyph_sheet_0, 6048);
  allocate(glyph_sheet_1, 6048);
  // The bound of 11 articles matches the clamp in read_table_of_contents, which keeps its writes
  // inside these rows. Raising one means raising the other.
  allocate(article_titles, 7, 11);
  allocate(article_entries, 7, 11);
  allocate(section_counts, 7);
  allocate(title_right_edge, 11);
  allocate(link_line, 10);
  allocate(link_section, 10);
  allocate(link_article, 10);
  allocate(link_picture, 10);
  allocate(driver_offsets, 6);
  allocate(song_files, 2);
  allocate(song_titles, 2);

  // Byte offsets of the six driver images in SOUND.DRV: Gravis Ultrasound, Sound Blaster 1.x,
  // 2.x, Pro, 16, Pro Audio Spectrum. Entry 0 stays 0.
  driver_offsets[1] = 0;
  driver_offsets[2] = 12278;
  driver_offsets[3] = 22708;
  driver_offsets[4] = 33155;
  driver_offsets[5] = 44722;
  driver_offsets[6] = 56138;
  // Slots 1 and 2 are the values current_song takes for a song, and song_files and song_titles
  // must stay in the same order for the box to name the module that is loaded.
  song_files[1] = "8bitftw.gdm";
  song_files[2] = "sbomb.gdm";
  song_titles[1] = issue_song_title_1;
  song_titles[2] = issue_song_title_2;
}
