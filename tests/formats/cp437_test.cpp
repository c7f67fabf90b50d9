// The PC's character set: spot checks across the table's ranges, and the promise that no byte
// becomes a control character (so every text form can stand in HTML as it is).
#include "formats/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

TEST(Cp437, BytesBecomeThePcsCharacters) {
  const std::vector<std::pair<std::uint8_t, char32_t>> table = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x09, U'\u25CB'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x14, U'\u00B6'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},
      {0x41, U'A'},      {0x5E, U'^'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x82, U'\u00E9'}, {0x9B, U'\u00A2'}, {0x9E, U'\u20A7'}, {0xA8, U'\u00BF'}, {0xA9, U'\u2310'},
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'},
      {0xCE, U'\u256C'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'},
      {0xE6, U'\u00B5'}, {0xEC, U'\u221E'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, character] : table)
    EXPECT_EQ(cp437::to_unicode(byte), character) << std::hex << int{byte};
}

TEST(Cp437, NoByteIsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    const char32_t c = cp437::to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && !(c >= 0x7F && c <= 0x9F)) << std::hex << b;
  }
}

TEST(Cp437, TextBecomesUtf8) {
  EXPECT_EQ(cp437::to_utf8("\xC9\xCD\xBB caf\x82 \x01"), "\u2554\u2550\u2557 caf\u00E9 \u263A");
  EXPECT_EQ(cp437::to_utf8(""), "");
}

}  // namespace
