// The one way a file is written. Contract: output_file.h.
#include "platform/os/output_file.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/random_letters.h"

namespace os {
namespace {

// Tells files apart by device and index instead of by path, so that two names of one file compare
// equal.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

// An input that must not be written. live turns false when its owner goes, while the entry may
// have to stay because later ones sit above it.
struct ReadOnly {
  Identity identity;
  std::string reason;
  bool live = false;
};
// ReadOnlyInput objects hold indexes into this, so entries leave from the end only; erasing one in
// the middle would shift the slots of the others.
std::vector<ReadOnly> read_only_inputs;

// --- Over the system's calls (files.h) ----------------------------------------------------------

std::string system_error() { return error_text(); }

Identity identity_of(const FileInfo& info) { return {info.id.device, info.id.index}; }

// The identities a write to the path would reach or replace: the descriptor's file, the file at
// the path and the one a link there leads to.
std::vector<Identity> identities_at(const std::string& path) {
  std::vector<Identity> found;
  FileInfo info;
  if (const int n = descriptor_named(path); n >= 0) {
    if (look_at(n, info)) found.push_back(identity_of(info));
    // A path that names a descriptor is judged by that descriptor's file alone, not by what lies
    // at the path.
    return found;
  }
  if (look_at(path, info)) found.push_back(identity_of(info));
  if (look_through(path, info)) found.push_back(identity_of(info));
  return found;
}

std::string next_part;  // take_temporary_part_once's

std::string temporary_part() {
  // The exchange empties next_part, so a part set beforehand serves one name; if that name is
  // taken, the next attempt gets random letters.
  if (!next_part.empty()) return std::exchange(next_part, std::string());
  return random_letters(10);
}

// Makes a new file beside the target, never opening anything that is there already; its
// descriptor, name and identity, or -1 with errno.
int create_beside(const std::string& folder, const std::string& name, std::string& made,
                  Identity& identity) {
  // Names stay within the 255 bytes a folder entry can hold.
  const std::string base = name.substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For folder "out/" and name "a.txt" this gives "out/.a.txt.<part>.tmp". Being in the target's
    // own folder, it can later be renamed over the target.
    made = folder + "." + base + "." + temporary_part() + ".tmp";
    FileInfo info;
    const int fd = create_new(made, false, info);
    if (fd >= 0) identity = identity_of(info);
    // Only a name already taken earns another attempt; other failures return at once with errno as
    // create_new left it.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// True while the name still holds the file this process made.
bool still_ours(const std::string& name, const Identity& made) {
  FileInfo info;
  return look_at(name, info) && identity_of(info) == made;
}

// May change errno, so callers fetch the error text before they call it.
void remove_if_ours(const std::string& name, const Identity& made) {
  if (still_ours(name, made)) remove_file(name);
}

// Puts the new file in place of the target: false with errno.
bool put_in_place(const std::string& made, const Identity& identity, const std::string& target) {
  // Without this check, a file that someone else put under the temporary name would be moved over
  // the target.
  if (!still_ours(made, identity)) {
    errno = ENOENT;
    return false;
  }
  return rename_over(made, target);
}

// Repeats until all bytes are out, since one call may take only some. With 10 bytes for offset 100
// and 4 taken, the next call puts 6 at 104. Without an offset the descriptor's own position is
// used.
bool write_all(int fd, const void* bytes, std::size_t count, std::optional<std::uint64_t> offset) {
  const auto* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const std::int64_t put = offset
                                 ? os::write_at(fd, static_cast<std::int64_t>(*offset), at, count)
                                 : write_next(fd, at, count);
    if (put <= 0) {
      // A call that takes nothing is no error to the system, so errno is set here; otherwise the
      // caller would report a stale reason.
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

// --- Read-only inputs
// -----------------------------------------------------------------------------

ReadOnlyInput::ReadOnlyInput(int fd, std::string reason) : slot_(read_only_inputs.size()) {
  FileInfo info;
  ReadOnly entry;
  entry.reason = std::move(reason);
  // A descriptor that is negative or cannot be looked at still gets an entry, so that slot_ stays
  // valid, but that entry matches no file.
  entry.live = fd >= 0 && look_at(fd, info);
  if (entry.live) entry.identity = identity_of(info);
  read_only_inputs.push_back(std::move(entry));
}

// Inputs may end in any order. With slots 0, 1 and 2 live, ending 1 only marks it; ending 2 then
// removes both 2 and 1.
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

// --- The writer
// -----------------------------------------------------------------------------------

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path, Publish publish, std::string& error) {
  abandon();
  if (path.empty()) {
    error = "no file is named";
    return false;
  }
  // Comes before anything is opened or created, so a refused path is left untouched.
  if (std::string reason = read_only_reason(path); !reason.empty()) {
    error = std::move(reason);
    return false;
  }
  target_ = path;
  if (const int n = descriptor_named(path); n >= 0) {
    fd_ = copy_for_writing(n, seekable_);
    if (fd_ < 0) error = system_error();
    return fd_ >= 0;
  }
  FileInfo info;
  const bool there = look_at(path, info);
  // ENOENT only means that the name is free; any other failure to look at the path ends the open.
  if (!there && errno != ENOENT) {
    error = system_error();
    return false;
  }
  if (there && info.kind == FileKind::folder) {
    error = "it is a folder";
    return false;
  }
  // A device or FIFO is written directly, since a rename over it would put a regular file in its
  // place. temporary_ stays empty, so commit only closes.
  if (there && info.kind == FileKind::other) {
    fd_ = open_device_to_write(path);
    seekable_ = false;
    if (fd_ < 0)
      error = errno == ENXIO    ? "it is a FIFO that no process reads"
              : errno == EAGAIN ? "it changed while it was opened"
                                : system_error();
    return fd_ >= 0;
  }

#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.rfind('/');
#endif
  // The folder keeps its separator: "out/a.txt" splits into "out/" and "a.txt", plain "a.txt" into
  // an empty folder and "a.txt", and "out/" leaves no name.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  if (name.empty()) {
    error = "it names a folder, not a file";
    return false;
  }
  std::string made;
  Identity identity;
  const int fd = create_beside(folder, name, made, identity);
  if (fd < 0) {
    error = system_error();
    return false;
  }
  fd_ = fd;
  temporary_ = made;
  device_ = identity.device;
  inode_ = identity.inode;
  seekable_ = true;
  // The file replaced keeps its permission bits (a private one stays private).
  if (there && info.kind == FileKind::regular) keep_permissions(fd_, path, info);
  // The new file takes the target's name now, still empty, and later writes reach it through fd_.
  // With temporary_ cleared, commit has nothing to rename and abandon nothing to remove.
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

bool OutputFile::write_at(std::uint64_t offset, const void* bytes, std::size_t count,
                          std::string& error) {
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
  // fd_ is given up before the close, so that abandon cannot close the same number again. The
  // close comes before the rename because it can still report a failed write, and then the old
  // target stays.
  const int fd = fd_;
  fd_ = -1;
  if (!os::close(fd)) {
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

// Does nothing after a commit, as both fd_ and temporary_ are cleared by then. Bytes already
// written to a descriptor, a device or a file published at once stay there.
void OutputFile::abandon() {
  if (fd_ >= 0) os::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) remove_if_ours(temporary_, {device_, inode_});
  temporary_.clear();
}

void take_temporary_part_once(std::string part) { next_part = std::move(part); }

// When a step fails, the rest are skipped and the destructor of file removes the temporary one, so
// a regular file at the path keeps its old contents.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  OutputFile file;
  return file.open(path, Publish::when_complete, error) &&
         file.write(bytes.data(), bytes.size(), error) && file.commit(error);
}

bool write_file(const std::string& path, std::string_view text, std::string& error) {
  return write_file(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

}  // namespace os
