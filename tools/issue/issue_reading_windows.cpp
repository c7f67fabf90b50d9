// The reading of issue_files.h for the Windows build, which has no os library yet (the platform's
// port to Win32 is to come: docs/windows.md): the same rules (a regular file only, its size
// checked before anything is read) through std::filesystem and a stream. Windows has no FIFO
// that a path names, and its devices (CON, NUL) are no regular files. Nothing is guarded: no
// tool of that build writes anything.
#include <cstdint>
#include <fstream>
#include <system_error>

#include "issue_files.h"

namespace issue {

struct SourcesOnlyRead::Guards {};

namespace {

template <class Bytes>
bool read_whole(const std::filesystem::path& path, std::size_t max, Bytes& bytes, std::string& why) {
  bytes.clear();
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) {
    why = std::filesystem::is_directory(status) ? "a folder, not a file" : ec ? ec.message() : "not a plain file";
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (size > max) {
    why = larger_than(max);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    why = "cannot be read";
    return false;
  }
  return true;
}

}  // namespace

SourcesOnlyRead::SourcesOnlyRead() = default;
SourcesOnlyRead::~SourcesOnlyRead() = default;

bool read_source_file(const std::filesystem::path& path, std::size_t max, std::string& bytes, std::string& why) {
  return read_whole(path, max, bytes, why);
}

bool read_source_file(const std::filesystem::path& path, std::size_t max, std::vector<std::uint8_t>& bytes,
                      std::string& why) {
  return read_whole(path, max, bytes, why);
}

bool read_build_file(const std::filesystem::path& path, std::size_t max, std::vector<std::uint8_t>& bytes,
                     std::string& why) {
  return read_whole(path, max, bytes, why);
}

}  // namespace issue
