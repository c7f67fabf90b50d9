// Outside text in a message: every byte outside printable ASCII shown as \xNN, so that the line
// stays one line and moves no terminal's cursor.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formats/archive_format.h"
#include "formats/printable.h"

namespace {

TEST(Printable, EveryByteOutsidePrintableAsciiIsShownAsItsHexDigits) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    const bool printable = byte >= 0x20 && byte < 0x7F;
    EXPECT_EQ(safe_text::printable(text), printable ? text : std::string(hex)) << byte;
  }
  // A path with a colour escape, a CSI and UTF-8: one line of printable ASCII, and the same
  // again when escaped twice.
  const std::string path =
      "/tmp/\x1B[31mred\x9B"
      "2J/caf\xC3\xA9\n";
  const std::string shown = safe_text::printable(path);
  EXPECT_EQ(shown, "/tmp/\\x1B[31mred\\x9B2J/caf\\xC3\\xA9\\x0A");
  EXPECT_EQ(safe_text::printable(shown), shown);
}

TEST(Printable, AQuotedNameShowsItsBytesExactly) {
  EXPECT_EQ(safe_text::quoted("HELP.TXT"), "\"HELP.TXT\"");
  EXPECT_EQ(safe_text::quoted("A\"B\\C\x9B"), "\"A\\\"B\\\\C\\x9B\"");
  EXPECT_EQ(safe_text::quoted(std::string("A\0", 2)), "\"A\\x00\"");
  EXPECT_EQ(archive_format::shown_name("A\x7F"), "\"A\\x7F\"");
}

}  // namespace
