// The one way the issue build, quintral-dat's build, new and check-sources, and quintral-stage
// write a file: whole, to a temporary file beside it that is then renamed over it, so that a
// failure leaves the older file (or nothing) at the path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace issue {

bool write_output_file(const std::string& path, std::string_view bytes, std::string& error);

inline bool write_output_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  return write_output_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// Writes the file only when it does not hold these bytes already (so that what depends on it is
// not made again for nothing); true when it holds them afterwards.
bool update_output_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace issue
