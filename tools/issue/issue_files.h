// How the issue build, quintral-stage and quintral-dat's issue commands read and write files.
//
// Reading is as the reader reads its issue (platform/os/input_file.h): a regular file only (a
// FIFO, a device or a folder is refused at once, without waiting on it), its size checked against
// the limit before anything is read, so that nothing given as a source can hang the build or fill
// its memory. While a SourcesOnlyRead lives, every source read is also a file that no output may
// replace (os::ReadOnlyInput): an output that is a source, by its name, a link to it or another
// hard link of it, is refused.
//
// Writing is as every output is (platform/os/output_file.h): a new file beside the target,
// renamed over it when complete, a link at the target replaced and never followed, a failure
// leaving the target as it was.
//
// issue_reading.cpp and issue_files.cpp read and write through the platform's os library (the
// Windows build, whose tour only reads, has issue_reading.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace issue {

// The reason an output refuses a source of the issue.
inline constexpr std::string_view source_only_read =
    "it is a source of the issue, which is only read";

// For as long as it lives (one at a time), every file read_source_file reads is guarded as a
// read-only input of this process.
class SourcesOnlyRead {
 public:
  SourcesOnlyRead();
  ~SourcesOnlyRead();
  SourcesOnlyRead(const SourcesOnlyRead&) = delete;
  SourcesOnlyRead& operator=(const SourcesOnlyRead&) = delete;

  struct Guards;

 private:
  std::unique_ptr<Guards> guards_;
};

// "larger than 4 MB": the reason a file over max bytes is not read.
inline std::string larger_than(std::size_t max) {
  return max % (std::size_t{1} << 20) == 0 ? "larger than " + std::to_string(max >> 20) + " MB"
                                           : "larger than " + std::to_string(max) + " bytes";
}

// A source of the issue, whole: false with the reason ("not a plain file", "larger than 4 MB",
// the system's) when it cannot be read or is larger than max bytes.
bool read_source_file(const std::filesystem::path& path, std::size_t max, std::string& bytes,
                      std::string& why);
bool read_source_file(const std::filesystem::path& path, std::size_t max,
                      std::vector<std::uint8_t>& bytes, std::string& why);

// A file of the build's own (a drawing it keeps between builds), read the same way but never
// guarded.
bool read_build_file(const std::filesystem::path& path, std::size_t max,
                     std::vector<std::uint8_t>& bytes, std::string& why);

// The file at the path, written whole as every output is; false with a message naming the path.
bool write_output_file(const std::string& path, std::string_view bytes, std::string& error);

inline bool write_output_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                              std::string& error) {
  return write_output_file(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// Writes the file only when it does not hold these bytes already (so that what depends on it is
// not made again for nothing): a regular file at the path itself, not through a link, holding
// exactly the bytes is left as it is; anything else is written as write_output_file writes.
bool update_output_file(const std::string& path, std::string_view bytes, std::string& error);

// Why writing the path would reach a file this process only reads (a source, while a
// SourcesOnlyRead lives); empty when nothing stands in the way. For a step that writes many
// files, to refuse before it writes any.
std::string output_refusal(const std::string& path);

}  // namespace issue
