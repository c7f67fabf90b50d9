// ASCII letter case, as DOS and the reader fold it: only the letters a..z and A..Z change, every
// other byte (the PC's own letters above 0x7F among them) stays as it is, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

constexpr char to_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_upper(c);
  return out;
}

inline std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

}  // namespace ascii
