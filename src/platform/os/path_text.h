// Paths between UTF-8 text and std::filesystem. On Windows a path made from a std::string is read
// in the ANSI code page, and one given back as a std::string is written in it: a folder named with
// letters outside it would be lost. These go through UTF-8 explicitly; on POSIX a path's text is
// its bytes, whatever they are.
#pragma once

#include <filesystem>
#include <string>

namespace os {

inline std::filesystem::path path_of(const std::string& text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::path(text);
#endif
}

inline std::string text_of(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

}  // namespace os
