// The one way a file is written for a person: the reader's trace, its music file, its shots and
// F12 pictures, and every tool's output (quintral-dat's entries, archives and pages, the issue
// build's pictures, modules, fonts and articles, the kit's font, the manual page and the icons).
//
// The contract:
//   - A regular file at the target, or nothing there: a new file is made beside it in the
//     target's folder, under a random name (".NAME.XXXXXXXXXX.tmp"), with O_CREAT | O_EXCL |
//     O_NOFOLLOW, so that nothing already there, a link least of all, is ever opened; it is
//     written whole, then renamed over the target. A link at the target is thereby replaced,
//     never followed; a regular file replaced keeps its permission bits. A failure at any step
//     leaves the target as it was and removes only the new file (and only while it is still the
//     one this process made).
//   - Publish::at_once (the trace): the new file is renamed over the target as soon as it is
//     made, and grows there, so that a run that crashes or is killed leaves what it wrote. It is
//     made and put in place as above; a failure later leaves what was written.
//   - A target that exists and is neither a regular file nor a link (a terminal, /dev/null, a
//     device, a FIFO) is written in place, opened without following anything and without
//     waiting (a FIFO that no process reads is refused at once); the descriptor names
//     /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N write to that open descriptor, as
//     the shell opened it. Such a target is never renamed, truncated or removed.
//   - A folder at the target is refused. So is a target that is, by any name or link, a file
//     this process only reads (ReadOnlyInput below).
//   - Nothing is ever removed that this process did not make.
// Errors are the reason alone ("No space left on device", "it is a folder"), for the caller to
// put after the path it names.
//
// On Windows (files.h) a link is any reparse point (a symbolic link, a junction), the rights
// protected on a file replaced are kept as its permission bits are, a device's name alone (NUL,
// CON) is the device written in place, and there are no descriptor names.
//
// Written once over the system's calls (files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace os {

// A file this process reads and must never write (the reader's issue, the archive a tool reads),
// for as long as the guard lives: every target of the writer that is that file, by its own name,
// another hard link or a symbolic link, is refused with the reason given here ("it is the
// issue, which is only read"). The guard keeps the file's identity (device and inode), not the
// descriptor.
class ReadOnlyInput {
 public:
  ReadOnlyInput(int fd, std::string reason);
  ~ReadOnlyInput();
  ReadOnlyInput(const ReadOnlyInput&) = delete;
  ReadOnlyInput& operator=(const ReadOnlyInput&) = delete;

 private:
  std::size_t slot_;
};

// The reason a write to the path would reach a read-only input (the file at the path, the file
// a link there leads to, the descriptor a descriptor name stands for); empty when none.
std::string read_only_reason(const std::string& path);

enum class Publish {
  when_complete,  // the target is replaced by commit(); until then it stays as it was
  at_once,        // the new file replaces the target when it is made, and grows there
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // abandon() when not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the new file (or opens the target in place). False with the reason; nothing changed.
  bool open(const std::string& path, Publish publish, std::string& error);
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return target_; }
  // Appends all the bytes. False with the reason; the file stays open for abandon().
  bool write(const void* bytes, std::size_t count, std::string& error);
  // Writes at a byte offset from the start (a header completed at the end). Only where seekable().
  bool write_at(std::uint64_t offset, const void* bytes, std::size_t count, std::string& error);
  // True where the file can be written at any offset: a new file, or a descriptor's regular file
  // not opened for appending. A device, a FIFO or a terminal is written in order only.
  bool seekable() const { return seekable_; }
  // Closes the file and puts it in place. False with the reason; the target then stays as it was
  // (Publish::when_complete) and the new file is gone.
  bool commit(std::string& error);
  // Closes the file; a new file not yet in place is removed. Does nothing when none is open.
  void abandon();

 private:
  int fd_ = -1;
  std::string target_;
  std::string temporary_;                 // the new file's name while it is not yet the target's
  std::uint64_t device_ = 0, inode_ = 0;  // the new file's identity
  bool seekable_ = false;
};

// For tests: the random part of the next new file's name (".NAME.<part>.tmp") is this one, once,
// so that a test can lay something at the name the writer is about to take.
void take_temporary_part_once(std::string part);

// The whole file at once, through OutputFile (Publish::when_complete).
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);
bool write_file(const std::string& path, std::string_view text, std::string& error);

}  // namespace os
