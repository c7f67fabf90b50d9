// The one way a file is written. Contract: output_file.h.
#include "platform/os/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace os {
namespace {

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

struct ReadOnly {
  Identity identity;
  std::string reason;
  bool live = false;
};
std::vector<ReadOnly> read_only_inputs;

// --- POSIX --------------------------------------------------------------------------------------

std::string system_error() { return std::strerror(errno); }

Identity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The descriptor that a descriptor name stands for (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N), or -1 for any other path.
int descriptor_named(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = path.substr(prefix.size());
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

// The identities a write to the path would reach or replace: the descriptor's file, the file at
// the path and the one a link there leads to.
std::vector<Identity> identities_at(const std::string& path) {
  std::vector<Identity> found;
  struct stat info {};
  if (const int n = descriptor_named(path); n >= 0) {
    if (::fstat(n, &info) == 0) found.push_back(identity_of(info));
    return found;
  }
  if (::lstat(path.c_str(), &info) == 0) found.push_back(identity_of(info));
  if (::stat(path.c_str(), &info) == 0) found.push_back(identity_of(info));
  return found;
}

// A copy of an open descriptor for writing in place; -1 with errno.
int copy_of_descriptor(int n, bool& seekable) {
  const int flags = ::fcntl(n, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  const int fd = ::fcntl(n, F_DUPFD_CLOEXEC, 3);
  struct stat info {};
  seekable = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (flags & O_APPEND) == 0;
  return fd;
}

// Opens what is at the path in place, following nothing and waiting for nothing; -1 with errno
// (ENXIO for a FIFO that no process reads), or with EAGAIN when it is no longer a device.
int open_in_place(const std::string& path) {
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
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string next_part;  // take_temporary_part_once's

std::string random_letters(std::size_t count) {
  if (!next_part.empty()) return std::exchange(next_part, std::string());
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += letters[pick(source)];
  return text;
}

// Makes a new file beside the target, never opening anything that is there already; its
// descriptor and name, or -1 with errno.
int create_beside(const std::string& folder, const std::string& name, std::string& made) {
  // Names stay within the 255 bytes a folder entry can hold.
  const std::string base = name.substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = folder + "." + base + "." + random_letters(10) + ".tmp";
    const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// True while the name still holds the file this process made.
bool still_ours(const std::string& name, const Identity& made) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 && identity_of(info) == made;
}

void remove_if_ours(const std::string& name, const Identity& made) {
  if (still_ours(name, made)) ::unlink(name.c_str());
}

// Puts the new file in place of the target: false with errno.
bool put_in_place(const std::string& made, const Identity& identity, const std::string& target) {
  if (!still_ours(made, identity)) {
    errno = ENOENT;
    return false;
  }
  return ::rename(made.c_str(), target.c_str()) == 0;
}

bool write_all(int fd, const void* bytes, std::size_t count, std::optional<std::uint64_t> offset) {
  const auto* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t put = offset ? ::pwrite(fd, at, count, static_cast<off_t>(*offset))
                               : ::write(fd, at, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    at += put;
    count -= static_cast<std::size_t>(put);
    if (offset) *offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

}  // namespace

// --- Read-only inputs -----------------------------------------------------------------------------

ReadOnlyInput::ReadOnlyInput(int fd, std::string reason) : slot_(read_only_inputs.size()) {
  struct stat info {};
  ReadOnly entry;
  entry.reason = std::move(reason);
  entry.live = fd >= 0 && ::fstat(fd, &info) == 0;
  if (entry.live) entry.identity = identity_of(info);
  read_only_inputs.push_back(std::move(entry));
}

ReadOnlyInput::~ReadOnlyInput() {
  read_only_inputs[slot_].live = false;
  while (!read_only_inputs.empty() && !read_only_inputs.back().live) read_only_inputs.pop_back();
}

std::string read_only_reason(const std::string& path) {
  for (const Identity& identity : identities_at(path))
    for (const ReadOnly& input : read_only_inputs)
      if (input.live && input.identity == identity) return input.reason;
  return {};
}

// --- The writer -----------------------------------------------------------------------------------

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path, Publish publish, std::string& error) {
  abandon();
  if (path.empty()) {
    error = "no file is named";
    return false;
  }
  if (std::string reason = read_only_reason(path); !reason.empty()) {
    error = std::move(reason);
    return false;
  }
  target_ = path;
  if (const int n = descriptor_named(path); n >= 0) {
    fd_ = copy_of_descriptor(n, seekable_);
    if (fd_ < 0) error = system_error();
    return fd_ >= 0;
  }
  struct stat info {};
  const bool there = ::lstat(path.c_str(), &info) == 0;
  if (!there && errno != ENOENT) {
    error = system_error();
    return false;
  }
  if (there && S_ISDIR(info.st_mode)) {
    error = "it is a folder";
    return false;
  }
  if (there && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
    const bool fifo = S_ISFIFO(info.st_mode);
    fd_ = open_in_place(path);
    seekable_ = false;
    if (fd_ < 0)
      error = fifo && errno == ENXIO ? "it is a FIFO that no process reads"
              : errno == EAGAIN      ? "it changed while it was opened"
                                     : system_error();
    return fd_ >= 0;
  }

  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  if (name.empty()) {
    error = "it names a folder, not a file";
    return false;
  }
  std::string made;
  const int fd = create_beside(folder, name, made);
  struct stat made_info {};
  if (fd < 0 || ::fstat(fd, &made_info) != 0) {
    error = system_error();
    if (fd >= 0) {
      ::close(fd);
      ::unlink(made.c_str());
    }
    return false;
  }
  fd_ = fd;
  temporary_ = made;
  const Identity identity = identity_of(made_info);
  device_ = identity.device;
  inode_ = identity.inode;
  seekable_ = true;
  // The file replaced keeps its permission bits (a private one stays private).
  if (there && S_ISREG(info.st_mode)) ::fchmod(fd_, info.st_mode & 0777);
  if (publish == Publish::at_once) {
    if (!put_in_place(temporary_, identity, target_)) {
      error = system_error();
      abandon();
      return false;
    }
    temporary_.clear();
  }
  return true;
}

bool OutputFile::write(const void* bytes, std::size_t count, std::string& error) {
  if (fd_ < 0) {
    error = "the file is not open";
    return false;
  }
  if (write_all(fd_, bytes, count, std::nullopt)) return true;
  error = system_error();
  return false;
}

bool OutputFile::write_at(std::uint64_t offset, const void* bytes, std::size_t count, std::string& error) {
  if (fd_ < 0 || !seekable_) {
    error = fd_ < 0 ? "the file is not open" : "it cannot be written out of order";
    return false;
  }
  if (write_all(fd_, bytes, count, offset)) return true;
  error = system_error();
  return false;
}

bool OutputFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = "the file is not open";
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    error = system_error();
    if (!temporary_.empty()) remove_if_ours(temporary_, {device_, inode_});
    temporary_.clear();
    return false;
  }
  if (temporary_.empty()) return true;
  const bool placed = put_in_place(temporary_, {device_, inode_}, target_);
  if (!placed) {
    error = system_error();
    remove_if_ours(temporary_, {device_, inode_});
  }
  temporary_.clear();
  return placed;
}

void OutputFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) remove_if_ours(temporary_, {device_, inode_});
  temporary_.clear();
}

void take_temporary_part_once(std::string part) { next_part = std::move(part); }

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  OutputFile file;
  return file.open(path, Publish::when_complete, error) && file.write(bytes.data(), bytes.size(), error) &&
         file.commit(error);
}

bool write_file(const std::string& path, std::string_view text, std::string& error) {
  return write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

}  // namespace os
