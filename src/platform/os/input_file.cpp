/*
 * Opens a regular file by path and reads byte ranges from it at given offsets. open keeps the
 * descriptor and the size it found, read_at uses that descriptor for its reads, and the destructor
 * closes it. A failed open leaves no file held, even if one was open before.
 */
#include "platform/os/input_file.h"

#include "platform/os/files.h"

namespace os {

InputFile::~InputFile() {
  if (fd_ >= 0) os::close(fd_);
}

bool InputFile::open(const std::string& path, std::string& error) {
  if (fd_ >= 0) os::close(fd_);
  fd_ = -1;
  // Without waiting: a FIFO would block the open until a writer came.
  FileInfo info;
  const int fd = open_to_read(path, true, info);
  if (fd < 0) {
    error = error_text();
    return false;
  }
  if (info.kind != FileKind::regular) {
    error = info.kind == FileKind::folder ? "a folder, not a file" : "not a plain file";
    os::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = info.size;
  return true;
}

bool InputFile::read_at(std::int64_t offset, void* buffer, std::size_t count,
                        std::string& error) const {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  // One read may give fewer bytes than asked: with 100 wanted and 60 got, the next asks for 40 at
  // offset + 60.
  while (done < count) {
    const std::int64_t got =
        os::read_at(fd_, offset + static_cast<std::int64_t>(done), bytes + done, count - done);
    if (got < 0) {
      error = error_text();
      return false;
    }
    if (got == 0) {
      error =
          "the file ends before byte " + std::to_string(offset + static_cast<std::int64_t>(count));
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace os
