// A file read as the reader reads its issue: a regular file only (a FIFO, a device, a folder is
// refused at once, without waiting on it), its size known before anything is read, its bytes
// read where they lie. The tools read archives and the files they pack through this.
//
// Written once over the system's calls (files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file for reading. False with the reason ("not a plain file", "a folder, not a
  // file", the system's) when it cannot be read or is not a regular file.
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return fd_ >= 0; }
  // The descriptor, for ReadOnlyInput (output_file.h).
  int fd() const { return fd_; }
  // Its size in bytes when it was opened.
  std::int64_t size() const { return size_; }
  // Reads count bytes at the 0-based offset; false with the reason when the file ends before
  // them or cannot be read.
  bool read_at(std::int64_t offset, void* buffer, std::size_t count, std::string& error) const;

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

}  // namespace os
