// The fonts and the three text writers. All text on the graphics screen is drawn from glyph
// blocks: the proportional font read from head.fnt, and the two fixed 8x15 faces of the glyph
// sheets (glyph_sheet_0 normal, glyph_sheet_1 alternate) that the interface loading cuts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The proportional font, filled by load_head_font.
extern std::string font_codes;                   // byte i: the character code of glyph i
extern std::vector<std::int16_t> glyph_offsets;  // 0..count-1: word index of glyph i in the store
extern std::vector<std::int16_t> glyph_store;    // 0..19200: the glyph blocks back to back

// Reads the proportional font out of the archive entry "head.fnt". Needs the 640x480 mode with
// the display blanked: each glyph is plotted at the screen's top-left corner and cut from
// there. A file that does not begin with "M" ends the run through the shutdown with "Invalid
// Vantor FNT file", its working file left behind.
void load_head_font();

// Each writer draws text with the top-left pixel of its first glyph at (x, y), sets pen_x to x
// first and leaves it just right of the last glyph.
//
// The proportional font; pixels of colour 195 are left out; a character the font lacks is
// drawn as glyph 0.
void draw_text_prop(std::string_view text, std::int16_t x, std::int16_t y);
// The glyph sheets, opaque, 8 pixels a character; a "^" switches to the alternate face and the
// next one back. Codes outside 32..127 are drawn as the blank.
void draw_text_2face(std::string_view text, std::int16_t x, std::int16_t y);
// The normal face alone, pixels of colour 255 left out.
void draw_text_1face(std::string_view text, std::int16_t x, std::int16_t y);
