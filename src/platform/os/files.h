// The operating system's files, in the few calls the platform makes of it: a look at a file, an
// open, a new file, reads and writes at offsets, a rename, a removal, a close. The one writer
// (output_file.h), the reader of inputs (input_file.h), the DOS files, the place and its
// check are written once above these.
//
// Paths are UTF-8 text. An open file is a descriptor number, -1 for none: on Windows the C run
// time's number of a Win32 handle (opened shareable for reading, writing and deleting, so that a
// file can be removed while it is open, and inherited by no other process). A failure sets errno
// (ENOENT, EEXIST, ELOOP, EACCES, ENOSPC...) and error_text() says it in words.
//
// On Windows a path becomes a wide string at the call that takes it (never through the ANSI code
// page), made absolute and taken literally (\\?\): a name such as NUL, COM1 or one that ends in a
// dot is a file of that name in its folder. A path that is nothing but a device's name (NUL, CON,
// CONOUT$...) is that device, as Windows' own programs take it. Every reparse point (a symbolic
// link, a junction, a mount point) is a link.
//
// POSIX lives in files_posix.cpp, Win32 in files_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace os {

// Which file it is, by whatever name it is reached: its device and its number there (on Windows
// the volume's serial number and the file's index).
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

enum class FileKind { regular, folder, link, other };  // other: a device, a FIFO, a socket

// What a look at a file finds.
struct FileInfo {
  FileKind kind = FileKind::other;
  FileId id;
  std::int64_t size = 0;
  std::uint32_t permissions = 0;  // the permission bits on POSIX; 0 on Windows
};

// What is at the path itself, a link not followed (lstat); false with errno.
bool look_at(const std::string& path, FileInfo& info);
// What the path leads to, links followed (stat).
bool look_through(const std::string& path, FileInfo& info);
// What an open file is (fstat).
bool look_at(int fd, FileInfo& info);
// The size in bytes of an open file, which may have grown since it was looked at. Cheaper than a
// look on Windows, where the identity costs a query of the volume.
bool size_of(int fd, std::int64_t& size);

// Opens the file for reading, without waiting (a FIFO that no process writes is opened at once)
// and without becoming the controlling terminal; a link at the path is followed only with
// follow_links, refused otherwise (ELOOP). info is what was opened, looked at once here. -1 with
// errno.
int open_to_read(const std::string& path, bool follow_links, FileInfo& info);

// Makes a new file for reading and writing: never one that is there already, a link least of all
// (EEXIST), nor anything but a regular file. only_user: readable by the user alone (mode 0600)
// rather than 0666 less the umask; on Windows it has its folder's rights either way. info as
// above. -1 with errno.
int create_new(const std::string& path, bool only_user, FileInfo& info);

// Opens for writing, in place, what is at the path when it is neither a regular file nor a folder
// (a terminal, a device, a FIFO), following nothing and waiting for nothing: -1 with errno (ENXIO
// for a FIFO that no process reads, EAGAIN when it is a regular file or a folder after all).
int open_device_to_write(const std::string& path);

// The descriptor a descriptor name stands for (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N), or -1 for any other path (on Windows, for every path).
int descriptor_named(std::string_view path);
// A copy of an open descriptor, for writing at its own position; seekable when it is a regular
// file not opened for appending. -1 with errno (EBADF when it is not open for writing).
int copy_for_writing(int fd, bool& seekable);

// Another descriptor for the same open file; -1 with errno.
int duplicate(int fd);
// False with errno when the system reports a failure (an interrupted close is none).
bool close(int fd);

// Reads up to count bytes at the 0-based offset: the number read, 0 at the end, -1 with errno.
// The file's own position is neither used nor moved.
std::int64_t read_at(int fd, std::int64_t offset, void* buffer, std::size_t count);
// Writes up to count bytes at the offset: the number written, -1 with errno. The file's own
// position is neither used nor moved.
std::int64_t write_at(int fd, std::int64_t offset, const void* bytes, std::size_t count);
// Writes up to count bytes at the file's own position (a pipe, a terminal, a file written in
// order): the number written, -1 with errno.
std::int64_t write_next(int fd, const void* bytes, std::size_t count);

// Gives the new file the permission bits (on Windows the protected access rights) of the regular
// file it is to replace, so that a private one stays private. Nothing is said when it cannot.
void keep_permissions(int fd, const std::string& replaced, const FileInfo& replaced_info);

// Renames from over to, replacing what is there; a link at to is replaced, never followed.
bool rename_over(const std::string& from, const std::string& to);
// Removes the name (a link itself, never what it leads to), at once even when the file is open.
bool remove_file(const std::string& path);

// A stream of the C library on the path (fopen; on Windows its wide form): nullptr with errno.
std::FILE* open_stream(const std::string& path, const char* mode);

// The reason of the last failure of these calls, in words ("No such file or directory").
std::string error_text();

}  // namespace os
