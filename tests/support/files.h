// Files as the tests look at them afterwards: a file's whole contents, the names in a folder,
// the state of a whole tree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

// The bytes of the file as they stand (no line ends translated); empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  const std::string text = file_text(path);
  return {text.begin(), text.end()};
}

// The names of what the folder holds (not what its folders hold), sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Everything under dir (dir itself a folder, or whatever it is), one line each, sorted: its path
// relative to dir, its kind, and for a file its size and a hash of its bytes, for a link its
// target. Links are never followed; two states are equal when nothing in the tree changed.
inline std::vector<std::string> tree_state(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  auto line = [](const fs::path& path, const std::string& name) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    switch (status.type()) {
      case fs::file_type::regular: {
        const std::string text = file_text(path);
        return name + " file " + std::to_string(text.size()) + " " +
               std::to_string(std::hash<std::string>{}(text));
      }
      case fs::file_type::symlink: return name + " link " + fs::read_symlink(path, error).string();
      case fs::file_type::directory: return name + " folder";
      case fs::file_type::fifo: return name + " fifo";
      case fs::file_type::not_found: return name + " nothing";
      default: return name + " other";
    }
  };
  std::vector<std::string> lines{line(dir, ".")};
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(dir, error)))
    for (auto it = fs::recursive_directory_iterator(dir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
      lines.push_back(line(it->path(), fs::relative(it->path(), dir).string()));
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace testing_support
