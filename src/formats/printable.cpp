/*
 * Builds escaped copies byte by byte: printable() and quoted() share append_byte for the hex form,
 * while html() only swaps in entities and lets control bytes through.
 */
#include "formats/printable.h"

namespace safe_text {
namespace {

void append_byte(std::string& out, unsigned char c) {
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  // The high four bits come first, so 0x1B becomes \x1B; c being unsigned keeps both indexes
  // within 0..15.
  out += digits[c >> 4];
  out += digits[c & 0x0F];
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) append_byte(out, static_cast<unsigned char>(c));
  return out;
}

std::string quoted(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    // Only the name's own backslashes are doubled; the one append_byte writes for \xNN stays
    // single, which keeps the two distinguishable.
    if (c == '"' || c == '\\') out += '\\';
    append_byte(out, static_cast<unsigned char>(c));
  }
  return out + "\"";
}

std::string html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace safe_text
