// The writing of issue_files.h, through the platform's os library (platform/os/output_file.h).
#include "issue_files.h"

#include <algorithm>
#include <system_error>

#include "platform/os/output_file.h"

namespace issue {

bool write_output_file(const std::string& path, std::string_view bytes, std::string& error) {
  std::string why;
  if (os::write_file(path, bytes, why)) return true;
  error = path + ": cannot write: " + why;
  return false;
}

bool update_output_file(const std::string& path, std::string_view bytes, std::string& error) {
  std::error_code ec;
  // symlink_status does not follow a link, so a link at the path is never compared and goes on to
  // the write, which replaces it.
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular &&
      output_refusal(path).empty()) {
    std::vector<std::uint8_t> held;
    std::string ignored;
    // The new size as limit means a larger file is not read. The size test must stay: without it a
    // file holding only the start of the bytes would compare equal, and an empty one always.
    if (read_build_file(path, bytes.size(), held, ignored) && held.size() == bytes.size() &&
        std::equal(held.begin(), held.end(), bytes.begin(),
                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
      return true;
  }
  return write_output_file(path, bytes, error);
}

std::string output_refusal(const std::string& path) { return os::read_only_reason(path); }

}  // namespace issue
