// The PC's character set, code page 437, as Unicode: the one table from which every text form
// of the bytes (article lines, titles, song titles) is made, and from which the kit's
// text font takes its characters (tools/make_kit_font.cpp). Pure C++, no I/O.
//
// All 256 bytes map to a character the PC's own text-mode font shows for them: 0x00 a blank,
// 0x01..0x1F and 0x7F the PC's glyphs for the control range (smileys, card suits, arrows, the
// house), 0x20..0x7E ASCII, 0x80..0xFF accented letters, Greek and mathematical signs, shading,
// box drawing and block elements, and 0xFF the no-break space. No byte maps to a control
// character, so every text form can stand in HTML as it is.
//
// The reader draws articles with its fixed faces, which hold glyphs for 32..127 only; what a
// text form does with the other bytes is said where the text form is made (article_format.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The character that the byte stands for.
char32_t to_unicode(std::uint8_t byte);

// The character as UTF-8, appended to out.
void append_utf8(std::string& out, char32_t character);

// Every byte of the text as its character, in UTF-8.
std::string to_utf8(std::string_view bytes);

// The byte 0x80..0xFF that stands for the character, as the tools write a title in the
// PC's character set; false for a character of that half the table lacks (ASCII included).
bool upper_half_byte(char32_t character, std::uint8_t& byte);

}  // namespace cp437
