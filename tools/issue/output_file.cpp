/*
 * Replaces a file in one step: the bytes go to a ".part" file, which is renamed over the path only
 * once it is written and closed. A failed write or rename removes the temporary file again. The
 * updating variant compares the held bytes first and otherwise goes through the same write.
 */
#include "output_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace issue {

bool write_output_file(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = path + ": cannot create " + temporary;
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the stream's state before the rename.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      error = path + ": writing " + temporary + " failed";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    error = path + ": cannot rename " + temporary + ": " + ec.message();
    return false;
  }
  return true;
}

bool update_output_file(const std::string& path, std::string_view bytes, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == bytes.size()) {
    std::ifstream in(path, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (held == bytes) return true;
  }
  return write_output_file(path, bytes, error);
}

}  // namespace issue
