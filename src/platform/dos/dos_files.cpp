// The DOS run time's files: file numbers 1..255, each open file with its DOS handle, its mode
// and its current position, read and written at 1-based byte positions.
//
// Every name reaches the file system through host_path_for, so letter case does not matter and
// a name that is not a plain DOS file name never becomes a path. A working file is only ever
// made afresh (never through a link, never over a file that is not this run's), and the issue
// archive is only ever read.
#include "platform/dos/dos_files.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "formats/archive_format.h"
#include "platform/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "platform/os/files.h"

namespace machine {
namespace {

constexpr int highest_file_number = 255;
// DOS gives handles 0..4 to its standard devices (input, output, error, AUX, PRN); a program's
// own files begin at 5.
constexpr std::int16_t first_file_handle = 5;
// Line input reads ahead in pieces of this size.
constexpr std::int64_t line_piece = 512;
constexpr std::string_view archive_name = archive_format::issue_file_name;

struct OpenFile {
  int fd = -1;              // -1: the number is not in use
  std::string name;         // the DOS name it was opened under, for diagnostics
  DosOpenMode mode = DosOpenMode::input;
  std::int16_t handle = 0;
  std::int64_t position = 0;  // 0-based offset of the next byte that dos_get_next reads
};

// files[n] is file number n; files[0] is never used.
std::array<OpenFile, highest_file_number + 1> files;

// A file this run made: which file it is, held open so that the file system cannot give its
// number to another file while the run knows it by it.
struct WorkingFile {
  os::FileId id;
  int held = -1;
};

// The files this run created (the working files) and has not deleted, by path.
std::map<std::string, WorkingFile> working_files;

void forget_working_file(const std::string& path) {
  const auto made = working_files.find(path);
  if (made == working_files.end()) return;
  os::close(made->second.held);
  working_files.erase(made);
}

void forget_working_files() {
  for (const auto& [path, file] : working_files) os::close(file.held);
  working_files.clear();
}

// The run's issue archive, handed over by the host; -1 while there is none.
int run_issue = -1;

[[noreturn]] void system_failure(std::string_view operation, std::string_view name) {
  run_time_failure(operation, name, os::error_text());
}

// The folder the run works in, named by the lines of working files that cannot be made or
// written; empty when none is named.
std::string working_folder;

// A working file that cannot be made or written: the line names the folder it is made in.
[[noreturn]] void working_file_failure(std::string_view operation, std::string_view name, std::string_view reason) {
  if (working_folder.empty()) run_time_failure(operation, name, reason);
  run_time_failure(operation, std::string(name) + " in the working folder " + working_folder, reason);
}

// The open file of a number; a number not open ends the run as DOS's "bad file number" would.
OpenFile& open_file(std::string_view operation, std::int16_t number) {
  if (number < 1 || number > highest_file_number || files[static_cast<std::size_t>(number)].fd < 0)
    run_time_failure(operation, "file #" + std::to_string(number), "file not open");
  return files[static_cast<std::size_t>(number)];
}

OpenFile* file_with_handle(std::int16_t handle) {
  for (OpenFile& f : files)
    if (f.fd >= 0 && f.handle == handle) return &f;
  return nullptr;
}

std::int64_t length_of(const OpenFile& f) {
  std::int64_t length = 0;
  if (!os::size_of(f.fd, length)) system_failure("read", f.name);
  return length;
}

// Reads up to count bytes at the 0-based offset; returns the number read.
std::int32_t read_at(const OpenFile& f, std::int64_t offset, void* buffer, std::int32_t count) {
  auto* bytes = static_cast<char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int64_t got = os::read_at(f.fd, offset + done, bytes + done, static_cast<std::size_t>(count - done));
    if (got < 0) system_failure("read", f.name);
    if (got == 0) break;
    done += static_cast<std::int32_t>(got);
  }
  return done;
}

void write_at(const OpenFile& f, std::int64_t offset, const void* buffer, std::int32_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int64_t put = os::write_at(f.fd, offset + done, bytes + done, static_cast<std::size_t>(count - done));
    if (put < 0) working_file_failure("write", f.name, os::error_text());
    if (put == 0) working_file_failure("write", f.name, "disk full");
    done += static_cast<std::int32_t>(put);
  }
}

bool is_archive(std::string_view name) { return same_ignoring_case(name, archive_name); }

// True when info, a look at the path, finds there one of this run's working files, still the very
// file it made.
bool is_working_file(const std::string& path, const os::FileInfo& info) {
  const auto made = working_files.find(path);
  return made != working_files.end() && info.kind == os::FileKind::regular && info.id == made->second.id;
}

// The same for the file at the path itself (a link is not followed).
bool is_working_file(const std::string& path) {
  os::FileInfo info;
  return os::look_at(path, info) && is_working_file(path, info);
}

// True when the DOS services may reach the file that info, a look at the path, finds, for
// reading or deleting: with the run's issue handed over, only this run's own working files;
// without, any plain file.
bool reachable(const std::string& path, const os::FileInfo& info) {
  return run_issue >= 0 ? is_working_file(path, info) : info.kind == os::FileKind::regular;
}

// The same for the file at the path itself (a link is not followed).
bool reachable(const std::string& path) {
  os::FileInfo info;
  return os::look_at(path, info) && reachable(path, info);
}

// Opens the file of a DOS name for reading: a descriptor, or -1 where DOS finds no such file.
int open_for_reading(std::string_view name, const std::string& path) {
  if (run_issue >= 0 && is_archive(name)) return os::duplicate(run_issue);
  // Without waiting (a named pipe would block the open), and never through a link (ELOOP: no
  // file of this run's); the file opened is judged by what it is, looked at once.
  os::FileInfo info;
  const int fd = os::open_to_read(path, false, info);
  if (fd < 0 && errno == ELOOP) errno = ENOENT;
  if (fd < 0) return -1;
  if (!reachable(path, info)) {
    os::close(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

// Makes a new working file of a DOS name. The run's own working file of that name, still
// there, is replaced; any other file of that name is left alone and the run ends.
int create_working_file(std::string_view name, const std::string& path) {
  if (is_archive(name)) run_time_failure("create", name, "access denied (the issue is only read)");
  if (is_working_file(path)) os::remove_file(path);
  forget_working_file(path);
  os::FileInfo info;
  const int fd = os::create_new(path, true, info);
  if (fd < 0 && (errno == EEXIST || errno == ELOOP))
    run_time_failure("create", name, "access denied (a file of that name is there that this run did not make)");
  if (fd < 0) working_file_failure("create", name, os::error_text());
  const int held = os::duplicate(fd);
  if (held < 0) {
    const std::string error = os::error_text();
    os::close(fd);
    os::remove_file(path);
    working_file_failure("create", name, error);
  }
  working_files[path] = WorkingFile{info.id, held};
  return fd;
}

void close_every_file() {
  for (OpenFile& f : files) {
    if (f.fd >= 0) os::close(f.fd);
    f = OpenFile{};
  }
}

// The lowest DOS handle that no open file has.
std::int16_t free_handle() {
  std::int16_t handle = first_file_handle;
  while (file_with_handle(handle) != nullptr) ++handle;
  return handle;
}

}  // namespace

std::int32_t handle_read(std::int16_t handle, std::int32_t offset0, void* buffer,
                         std::int32_t count) {
  const OpenFile* f = file_with_handle(handle);
  if (f == nullptr) return -1;
  if (offset0 < 0 || count <= 0) return 0;
  return read_at(*f, offset0, buffer, count);
}

std::int32_t handle_length(std::int16_t handle) {
  const OpenFile* f = file_with_handle(handle);
  if (f == nullptr) return -1;
  const std::int64_t length = length_of(*f);
  return length > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                           : static_cast<std::int32_t>(length);
}

bool read_whole_file(std::string_view dos_name, std::vector<std::uint8_t>& bytes) {
  const auto path = host_path_for(dos_name);
  if (!path) return false;
  const int fd = open_for_reading(dos_name, *path);
  if (fd < 0) return false;
  bytes.clear();
  std::uint8_t piece[65536];
  bool ok = true;
  for (std::int64_t offset = 0;;) {
    const std::int64_t got = os::read_at(fd, offset, piece, sizeof piece);
    if (got < 0 && errno == EAGAIN) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.insert(bytes.end(), piece, piece + got);
    offset += got;
  }
  os::close(fd);
  return ok;
}

void use_run_issue(int fd) { run_issue = fd; }

void name_working_folder(std::string path) { working_folder = std::move(path); }

void reset_files() {
  close_every_file();
  forget_working_files();
  run_issue = -1;
}

void remove_working_files() {
  close_every_file();
  for (const auto& [path, file] : working_files)
    if (is_working_file(path)) os::remove_file(path);
  forget_working_files();
}

}  // namespace machine

std::int16_t dos_free_file_number() {
  machine::trace("dos_free_file_number");
  for (std::int16_t n = 1; n <= machine::highest_file_number; ++n)
    if (machine::files[static_cast<std::size_t>(n)].fd < 0) return n;
  machine::run_time_failure("open", "another file", "too many files open");
}

bool dos_file_exists(std::string_view name) {
  machine::trace("dos_file_exists", name);
  const auto path = machine::host_path_for(name);
  if (!path) return false;
  if (machine::run_issue >= 0 && machine::is_archive(name)) return true;
  return machine::reachable(*path);
}

void dos_open(std::int16_t number, std::string_view name, DosOpenMode mode) {
  machine::trace("dos_open", number, name, static_cast<int>(mode));
  if (number < 1 || number > machine::highest_file_number)
    machine::run_time_failure("open", name, "bad file number");
  machine::OpenFile& f = machine::files[static_cast<std::size_t>(number)];
  if (f.fd >= 0) machine::run_time_failure("open", name, "file number already in use");
  const auto path = machine::host_path_for(name);
  if (!path) machine::run_time_failure("open", name, "not a plain DOS file name");
  int fd = -1;
  if (mode == DosOpenMode::output) {
    fd = machine::create_working_file(name, *path);
  } else {
    fd = machine::open_for_reading(name, *path);
    if (fd < 0 && errno == ENOENT) machine::run_time_failure("open", name, "file not found");
    if (fd < 0) machine::system_failure("open", name);
  }
  f = machine::OpenFile{fd, std::string(name), mode, machine::free_handle(), 0};
}

std::int32_t dos_get(std::int16_t number, std::int32_t position, void* buffer, std::int32_t count) {
  machine::trace("dos_get", number, position, count);
  machine::OpenFile& f = machine::open_file("read", number);
  if (position < 1) return 0;
  const std::int32_t got = count > 0 ? machine::read_at(f, position - 1, buffer, count) : 0;
  f.position = static_cast<std::int64_t>(position) - 1 + got;
  return got;
}

std::int32_t dos_get_next(std::int16_t number, void* buffer, std::int32_t count) {
  machine::trace("dos_get_next", number, count);
  machine::OpenFile& f = machine::open_file("read", number);
  if (count <= 0) return 0;
  const std::int32_t got = machine::read_at(f, f.position, buffer, count);
  f.position += got;
  return got;
}

void dos_put(std::int16_t number, std::int32_t position, const void* buffer, std::int32_t count) {
  machine::trace("dos_put", number, position, count);
  machine::OpenFile& f = machine::open_file("write", number);
  if (f.mode != DosOpenMode::output)
    machine::run_time_failure("write", f.name, "file open for reading only");
  if (position < 1) machine::run_time_failure("write", f.name, "bad file position");
  if (count > 0) machine::write_at(f, position - 1, buffer, count);
  f.position = static_cast<std::int64_t>(position) - 1 + (count > 0 ? count : 0);
}

bool dos_line_input(std::int16_t number, std::string& line) {
  machine::trace("dos_line_input", number);
  machine::OpenFile& f = machine::open_file("read", number);
  line.clear();
  char piece[machine::line_piece];
  bool read_any = false;
  for (;;) {
    const std::int32_t got = machine::read_at(f, f.position, piece, sizeof piece);
    if (got == 0) return read_any;  // the last line may have no end
    read_any = true;
    const void* lf = std::memchr(piece, '\n', static_cast<std::size_t>(got));
    if (lf == nullptr) {
      line.append(piece, static_cast<std::size_t>(got));
      f.position += got;
      continue;
    }
    const auto used = static_cast<const char*>(lf) - piece;
    line.append(piece, static_cast<std::size_t>(used));
    f.position += used + 1;
    // CR LF ends a line as LF does; a CR anywhere else is part of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
}

bool dos_eof(std::int16_t number) {
  machine::trace("dos_eof", number);
  const machine::OpenFile& f = machine::open_file("read", number);
  return f.position >= machine::length_of(f);
}

std::int32_t dos_file_length(std::int16_t number) {
  machine::trace("dos_file_length", number);
  return machine::handle_length(machine::open_file("read", number).handle);
}

std::int16_t dos_file_handle(std::int16_t number) {
  machine::trace("dos_file_handle", number);
  return machine::open_file("read", number).handle;
}

void dos_close(std::int16_t number) {
  machine::trace("dos_close", number);
  if (number < 1 || number > machine::highest_file_number) return;
  machine::OpenFile& f = machine::files[static_cast<std::size_t>(number)];
  if (f.fd < 0) return;
  const machine::OpenFile closing = f;
  f = machine::OpenFile{};
  if (!os::close(closing.fd)) machine::system_failure("close", closing.name);
}

void dos_delete(std::string_view name) {
  machine::trace("dos_delete", name);
  const auto path = machine::host_path_for(name);
  if (!path) machine::run_time_failure("delete", name, "not a plain DOS file name");
  if (machine::is_archive(name)) machine::run_time_failure("delete", name, "access denied (the issue is only read)");
  if (!machine::reachable(*path)) machine::run_time_failure("delete", name, "file not found");
  if (!os::remove_file(*path)) machine::system_failure("delete", name);
  machine::forget_working_file(*path);
}
