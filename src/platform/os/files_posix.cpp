// The operating system's files on POSIX. Contract: files.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/files.h"

namespace os {
namespace {

void fill(const struct stat& s, FileInfo& info) {
  info.kind = S_ISREG(s.st_mode)   ? FileKind::regular
              : S_ISDIR(s.st_mode) ? FileKind::folder
              : S_ISLNK(s.st_mode) ? FileKind::link
                                   : FileKind::other;
  info.id = {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
  info.size = static_cast<std::int64_t>(s.st_size);
  // Keeps the set-user-ID, set-group-ID and sticky bits too; keep_permissions() leaves them out
  // when it applies the value.
  info.permissions = static_cast<std::uint32_t>(s.st_mode & 07777);
}

// The descriptor with what it is, or -1 with errno (and the descriptor closed).
int looked_at(int fd, FileInfo& info) {
  // A failed open passes straight through with its errno, so callers can wrap the open call
  // itself.
  if (fd < 0 || look_at(fd, info)) return fd;
  // close may overwrite errno, so the reason of the failed look is saved around it.
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

bool look_at(const std::string& path, FileInfo& info) {
  struct stat s {};
  if (::lstat(path.c_str(), &s) != 0) return false;
  fill(s, info);
  return true;
}

bool look_through(const std::string& path, FileInfo& info) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return false;
  fill(s, info);
  return true;
}

bool look_at(int fd, FileInfo& info) {
  struct stat s {};
  if (::fstat(fd, &s) != 0) return false;
  fill(s, info);
  return true;
}

bool size_of(int fd, std::int64_t& size) {
  struct stat s {};
  if (::fstat(fd, &s) != 0) return false;
  size = static_cast<std::int64_t>(s.st_size);
  return true;
}

int open_to_read(const std::string& path, bool follow_links, FileInfo& info) {
  // O_NOFOLLOW concerns the last part of the path alone: links among the folders above it are
  // still followed.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  return looked_at(::open(path.c_str(), flags), info);
}

int create_new(const std::string& path, bool only_user, FileInfo& info) {
  // The umask applies to either mode: with 022, 0666 gives 0644 and 0600 stays 0600.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        only_user ? 0600 : 0666);
  if (fd < 0) return -1;
  if (looked_at(fd, info) < 0) {
    // looked_at() has closed the descriptor already; the name goes too, so that a failed call
    // leaves no empty file behind.
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

int open_device_to_write(const std::string& path) {
  // Opened first and judged by its descriptor, so the path cannot change in between. Without
  // O_CREAT or O_TRUNC, a regular file met here is neither made nor emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EAGAIN;
    return -1;
  }
  // Written as any output is: a write waits for a slow reader.
  const int flags = ::fcntl(fd, F_GETFL);
  // F_SETFL replaces the whole set of status flags, so the others are read first and given back.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int descriptor_named(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = path.substr(prefix.size());
    // Six digits at most keep n within 999999, so the sum below cannot overflow: "12" goes 1, then
    // 12. Whether that descriptor is open is not checked.
    if (digits.empty() || digits.size() > 6) return -1;
    int n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return -1;
}

int copy_for_writing(int fd, bool& seekable) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  // The access mode is a field, not a set of bits, and O_RDONLY is 0 on Linux, hence the mask and
  // the comparison.
  if ((flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  // From 3 up, so the copy never takes the place of a closed standard stream. It shares the
  // original's position and status flags, so the flags read above hold for it.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  struct stat info {};
  // With O_APPEND, Linux puts even a pwrite at the end of the file whatever its offset, so such a
  // file does not count as seekable.
  seekable =
      copy >= 0 && ::fstat(copy, &info) == 0 && S_ISREG(info.st_mode) && (flags & O_APPEND) == 0;
  return copy;
}

int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Not tried again after EINTR: Linux has freed the number by then, and a second close could hit a
// file another thread has just opened.
bool close(int fd) { return ::close(fd) == 0 || errno == EINTR; }

std::int64_t read_at(int fd, std::int64_t offset, void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::int64_t write_at(int fd, std::int64_t offset, const void* bytes, std::size_t count) {
  for (;;) {
    const ssize_t put = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
    if (put >= 0 || errno != EINTR) return put;
  }
}

// An interruption after some bytes gives a short count, not EINTR, so trying again writes nothing
// twice; the caller goes on with the rest.
std::int64_t write_next(int fd, const void* bytes, std::size_t count) {
  for (;;) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put >= 0 || errno != EINTR) return put;
  }
}

// fchmod ignores the umask, so the bits arrive as they were; 0777 drops the special ones, 04755
// becoming 0755.
void keep_permissions(int fd, const std::string&, const FileInfo& replaced_info) {
  ::fchmod(fd, static_cast<mode_t>(replaced_info.permissions & 0777));
}

bool rename_over(const std::string& from, const std::string& to) {
  // Both names must be on one file system; rename fails with EXDEV otherwise.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::FILE* open_stream(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

// Reads errno as it stands, so it must be called before anything else can change it.
std::string error_text() { return std::strerror(errno); }

}  // namespace os
