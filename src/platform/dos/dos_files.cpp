// The DOS run time's files: file numbers 1..255, each open file with its DOS handle, its mode
// and its current position, read and written at 1-based byte positions.
//
// Every name reaches the file system through host_path_for, so letter case does not matter and
// a name that is not a plain DOS file name never becomes a path. A working file is only ever
// made afresh (never through a link, never over a file that is not this run's), and the issue
// archive is only ever read.
//
// Reads are served from memory where the bytes are there: a working file's as this run wrote
// them (it is still written whole to the folder), the archive's blocks once read, a piece read
// ahead of any other file; a file's length is asked once while this run writes nothing. So a
// line read, an end-of-file test or a look at the archive's directory costs no call of the file
// system; the calls themselves are the few small functions of one section below.
#include "platform/dos/dos_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/archive_format.h"
#include "formats/ascii_case.h"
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

// The bytes of a working file as this run wrote them, shared by the file's entry and every
// number open on it, so that its reads are served from memory. A file that grows past
// known_bytes_limit gives them up (known false) and is read from the file system again.
struct KnownBytes {
  std::vector<std::uint8_t> bytes;
  bool known = true;
};
constexpr std::size_t known_bytes_limit = 8 << 20;

// Short reads of a file whose bytes are not known are served from one piece read ahead.
constexpr std::int32_t read_ahead_size = 4096;

struct OpenFile {
  int fd = -1;       // -1: the number is not in use
  std::string name;  // the DOS name it was opened under, for diagnostics
  DosOpenMode mode = DosOpenMode::input;
  std::int16_t handle = 0;
  std::int64_t position = 0;          // 0-based offset of the next byte that dos_get_next reads
  bool archive = false;               // the run's issue archive, read through its kept blocks
  std::shared_ptr<KnownBytes> known;  // a working file of this run's: its bytes
  // Otherwise, what the file system said last, while this run has written nothing since
  // (writes_seen): the file's length (-1 not asked yet) and a piece read ahead.
  std::uint64_t seen_at = 0;
  std::int64_t length = -1;
  std::int64_t ahead_offset = 0;
  std::vector<std::uint8_t> ahead;
};

// Counts the writes of this run: what was seen of a file before one may have changed.
std::uint64_t writes_seen = 0;

// files[n] is file number n; files[0] is never used.
std::array<OpenFile, highest_file_number + 1> files;

// A file this run made: which file it is, held open so that the file system cannot give its
// number to another file while the run knows it by it, and its bytes.
struct WorkingFile {
  os::FileId id;
  int held = -1;
  std::shared_ptr<KnownBytes> known;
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
// Its blocks as read, by number (the last one short), and its length (-1 not asked yet): the
// archive is only ever read, so each block is read once; past archive_blocks_kept, further
// blocks are read each time.
constexpr std::int64_t archive_block_size = 65536;
constexpr std::size_t archive_blocks_kept = 256;
std::map<std::int64_t, std::vector<std::uint8_t>> archive_blocks;
std::int64_t archive_length = -1;

void forget_archive() {
  run_issue = -1;
  archive_blocks.clear();
  archive_length = -1;
}

[[noreturn]] void system_failure(std::string_view operation, std::string_view name) {
  run_time_failure(operation, name, os::error_text());
}

// The folder the run works in, named by the lines of working files that cannot be made or
// written; empty when none is named.
std::string working_folder;

// A working file that cannot be made or written: the line names the folder it is made in.
[[noreturn]] void working_file_failure(std::string_view operation, std::string_view name,
                                       std::string_view reason) {
  if (working_folder.empty()) run_time_failure(operation, name, reason);
  run_time_failure(operation, std::string(name) + " in the working folder " + working_folder,
                   reason);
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

// --- The file system's calls: a file's length, its bytes read and written at an offset ---------

std::int64_t length_of_descriptor(int fd, std::string_view name) {
  std::int64_t length = 0;
  if (!os::size_of(fd, length)) system_failure("read", name);
  return length;
}

// Reads up to count bytes at the 0-based offset; returns the number read.
std::int32_t read_at(int fd, std::string_view name, std::int64_t offset, void* buffer,
                     std::int32_t count) {
  auto* bytes = static_cast<char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int64_t got =
        os::read_at(fd, offset + done, bytes + done, static_cast<std::size_t>(count - done));
    if (got < 0) system_failure("read", name);
    if (got == 0) break;
    done += static_cast<std::int32_t>(got);
  }
  return done;
}

void write_at(const OpenFile& f, std::int64_t offset, const void* buffer, std::int32_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int64_t put =
        os::write_at(f.fd, offset + done, bytes + done, static_cast<std::size_t>(count - done));
    if (put < 0) working_file_failure("write", f.name, os::error_text());
    if (put == 0) working_file_failure("write", f.name, "disk full");
    done += static_cast<std::int32_t>(put);
  }
}

// --- Reads served from memory where the bytes are there -----------------------------------------

std::int32_t copy_out(const std::vector<std::uint8_t>& bytes, std::int64_t offset, void* buffer,
                      std::int32_t count) {
  if (offset >= static_cast<std::int64_t>(bytes.size())) return 0;
  const auto n = static_cast<std::int32_t>(
      std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes.size()) - offset));
  std::memcpy(buffer, bytes.data() + offset, static_cast<std::size_t>(n));
  return n;
}

std::int64_t archive_size() {
  if (archive_length < 0) archive_length = length_of_descriptor(run_issue, archive_name);
  return archive_length;
}

std::int32_t read_archive(std::int64_t offset, void* buffer, std::int32_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const std::int64_t at = offset + done;
    const std::int64_t number = at / archive_block_size;
    auto block = archive_blocks.find(number);
    if (block == archive_blocks.end()) {
      if (archive_blocks.size() >= archive_blocks_kept)
        return done + read_at(run_issue, archive_name, at, out + done, count - done);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(archive_block_size));
      bytes.resize(static_cast<std::size_t>(
          read_at(run_issue, archive_name, number * archive_block_size, bytes.data(),
                  static_cast<std::int32_t>(archive_block_size))));
      block = archive_blocks.emplace(number, std::move(bytes)).first;
    }
    const std::int32_t got =
        copy_out(block->second, at - number * archive_block_size, out + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

// What was seen of a file on disk stays true while this run writes nothing.
void forget_what_was_seen_if_stale(OpenFile& f) {
  if (f.seen_at == writes_seen) return;
  f.seen_at = writes_seen;
  f.length = -1;
  f.ahead.clear();
}

bool bytes_known(const OpenFile& f) { return f.known != nullptr && f.known->known; }

// Reads up to count bytes of the file at the 0-based offset; returns the number read.
std::int32_t read_bytes(OpenFile& f, std::int64_t offset, void* buffer, std::int32_t count) {
  if (count <= 0 || offset < 0) return 0;
  if (bytes_known(f)) return copy_out(f.known->bytes, offset, buffer, count);
  if (f.archive) return read_archive(offset, buffer, count);
  if (count >= read_ahead_size) return read_at(f.fd, f.name, offset, buffer, count);
  forget_what_was_seen_if_stale(f);
  const auto ahead_end = f.ahead_offset + static_cast<std::int64_t>(f.ahead.size());
  // The piece read ahead serves a read that lies in it, or that reaches past its end where the
  // file ended there (the piece came short).
  const bool served =
      !f.ahead.empty() && offset >= f.ahead_offset &&
      (offset + count <= ahead_end || f.ahead.size() < static_cast<std::size_t>(read_ahead_size));
  if (!served) {
    f.ahead.resize(static_cast<std::size_t>(read_ahead_size));
    f.ahead.resize(
        static_cast<std::size_t>(read_at(f.fd, f.name, offset, f.ahead.data(), read_ahead_size)));
    f.ahead_offset = offset;
    if (f.ahead.empty()) return 0;
  }
  return copy_out(f.ahead, offset - f.ahead_offset, buffer, count);
}

std::int64_t length_of(OpenFile& f) {
  if (bytes_known(f)) return static_cast<std::int64_t>(f.known->bytes.size());
  if (f.archive) return archive_size();
  forget_what_was_seen_if_stale(f);
  if (f.length < 0) f.length = length_of_descriptor(f.fd, f.name);
  return f.length;
}

// Writes count bytes at the 0-based offset, keeping the bytes of a working file known.
void write_bytes(OpenFile& f, std::int64_t offset, const void* buffer, std::int32_t count) {
  write_at(f, offset, buffer, count);
  ++writes_seen;
  if (!bytes_known(f)) return;
  std::vector<std::uint8_t>& bytes = f.known->bytes;
  const auto end = static_cast<std::size_t>(offset) + static_cast<std::size_t>(count);
  if (end > known_bytes_limit) {
    f.known->known = false;
    std::vector<std::uint8_t>().swap(bytes);
    return;
  }
  if (end > bytes.size()) bytes.resize(end);  // a gap before the bytes is written as 0
  std::memcpy(bytes.data() + offset, buffer, static_cast<std::size_t>(count));
}

bool is_archive(std::string_view name) { return same_ignoring_case(name, archive_name); }

// The path a DOS name reaches (dos_names.h). With the run's issue handed over only this run's
// own files are reached, so its working file of that name in any letter case is the one found,
// and the issue's own name is the archive's, both without a look at the folder; any other name
// is looked for there as always, so that a file of the person's under that name in another
// letter case is the one it names (and never has a working file made beside it).
std::optional<std::string> path_of(std::string_view name) {
  if (run_issue < 0) return host_path_for(name);
  if (!is_plain_file_name(name)) return std::nullopt;
  for (const auto& [path, file] : working_files)
    if (same_ignoring_case(path, name)) return path;
  if (is_archive(name)) return ascii::to_upper(name);
  return host_path_for(name);
}

// True when info, a look at the path, finds there one of this run's working files, still the very
// file it made.
bool is_working_file(const std::string& path, const os::FileInfo& info) {
  const auto made = working_files.find(path);
  return made != working_files.end() && info.kind == os::FileKind::regular &&
         info.id == made->second.id;
}

// The same for the file at the path itself (a link is not followed).
bool is_working_file(const std::string& path) {
  if (working_files.count(path) == 0) return false;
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
  if (run_issue >= 0) return is_working_file(path);
  os::FileInfo info;
  return os::look_at(path, info) && reachable(path, info);
}

// A file of a DOS name opened for reading: its descriptor (-1 where DOS finds no such file),
// whether it is the archive, and the bytes of a working file of this run's.
struct Opened {
  int fd = -1;
  bool archive = false;
  std::shared_ptr<KnownBytes> known;
};

Opened open_for_reading(std::string_view name, const std::string& path) {
  if (run_issue >= 0 && is_archive(name)) return {os::duplicate(run_issue), true, nullptr};
  // This run's own file, still the one it made, is read through the descriptor it holds.
  if (is_working_file(path)) {
    const WorkingFile& made = working_files.at(path);
    return {os::duplicate(made.held), false, made.known};
  }
  if (run_issue >= 0 || !reachable(path)) {
    errno = ENOENT;
    return {};
  }
  // Without waiting (a named pipe would block the open), and never through a link (ELOOP: no
  // file of this run's); the file opened is judged again by what it is, looked at once: the path
  // may name another since the look.
  os::FileInfo info;
  const int fd = os::open_to_read(path, false, info);
  if (fd < 0 && errno == ELOOP) errno = ENOENT;
  if (fd < 0) return {};
  if (!reachable(path, info)) {
    os::close(fd);
    errno = ENOENT;
    return {};
  }
  return {fd, false, nullptr};
}

// Makes a new working file of a DOS name. The run's own working file of that name, still
// there, is replaced; any other file of that name is left alone and the run ends.
int create_working_file(std::string_view name, const std::string& path,
                        std::shared_ptr<KnownBytes>& known) {
  if (is_archive(name)) run_time_failure("create", name, "access denied (the issue is only read)");
  if (is_working_file(path)) os::remove_file(path);
  forget_working_file(path);
  os::FileInfo info;
  const int fd = os::create_new(path, true, info);
  if (fd < 0 && (errno == EEXIST || errno == ELOOP))
    run_time_failure("create", name,
                     "access denied (a file of that name is there that this run did not make)");
  if (fd < 0) working_file_failure("create", name, os::error_text());
  const int held = os::duplicate(fd);
  if (held < 0) {
    const std::string error = os::error_text();
    os::close(fd);
    os::remove_file(path);
    working_file_failure("create", name, error);
  }
  known = std::make_shared<KnownBytes>();
  working_files[path] = WorkingFile{info.id, held, known};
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
  OpenFile* f = file_with_handle(handle);
  if (f == nullptr) return -1;
  if (offset0 < 0 || count <= 0) return 0;
  return read_bytes(*f, offset0, buffer, count);
}

std::int32_t handle_length(std::int16_t handle) {
  OpenFile* f = file_with_handle(handle);
  if (f == nullptr) return -1;
  const std::int64_t length = length_of(*f);
  return length > std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(length);
}

bool read_whole_file(std::string_view dos_name, std::vector<std::uint8_t>& bytes) {
  const auto path = path_of(dos_name);
  if (!path) return false;
  const Opened opened = open_for_reading(dos_name, *path);
  if (opened.fd < 0) return false;
  OpenFile f;
  f.fd = opened.fd;
  f.name = std::string(dos_name);
  f.archive = opened.archive;
  f.known = opened.known;
  bytes.clear();
  bool ok = true;
  try {
    if (bytes_known(f)) {
      bytes = f.known->bytes;
    } else {
      // As long as the file says it is, then on until a read finds its end.
      std::int64_t offset = 0;
      std::size_t want = static_cast<std::size_t>(std::max<std::int64_t>(length_of(f), 0)) + 1;
      for (;;) {
        bytes.resize(static_cast<std::size_t>(offset) + want);
        const std::int32_t piece = static_cast<std::int32_t>(std::min<std::size_t>(want, 1 << 30));
        const std::int32_t got = read_bytes(f, offset, bytes.data() + offset, piece);
        offset += got;
        if (got < piece) break;
        want = 65536;
      }
      bytes.resize(static_cast<std::size_t>(offset));
    }
  } catch (const RunTimeFailure&) {
    ok = false;  // as a file that cannot be read
  }
  os::close(f.fd);
  return ok;
}

void use_run_issue(int fd) {
  forget_archive();
  run_issue = fd;
}

void name_working_folder(std::string path) { working_folder = std::move(path); }

void reset_files() {
  close_every_file();
  forget_working_files();
  forget_archive();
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
  if (machine::run_issue >= 0 && machine::is_archive(name)) return true;
  const auto path = machine::path_of(name);
  if (!path) return false;
  return machine::reachable(*path);
}

void dos_open(std::int16_t number, std::string_view name, DosOpenMode mode) {
  machine::trace("dos_open", number, name, static_cast<int>(mode));
  if (number < 1 || number > machine::highest_file_number)
    machine::run_time_failure("open", name, "bad file number");
  machine::OpenFile& f = machine::files[static_cast<std::size_t>(number)];
  if (f.fd >= 0) machine::run_time_failure("open", name, "file number already in use");
  const auto path = machine::path_of(name);
  if (!path) machine::run_time_failure("open", name, "not a plain DOS file name");
  machine::OpenFile opened;
  if (mode == DosOpenMode::output) {
    opened.fd = machine::create_working_file(name, *path, opened.known);
  } else {
    machine::Opened reading = machine::open_for_reading(name, *path);
    if (reading.fd < 0 && errno == ENOENT)
      machine::run_time_failure("open", name, "file not found");
    if (reading.fd < 0) machine::system_failure("open", name);
    opened.fd = reading.fd;
    opened.archive = reading.archive;
    opened.known = std::move(reading.known);
  }
  opened.name = std::string(name);
  opened.mode = mode;
  opened.handle = machine::free_handle();
  opened.seen_at = machine::writes_seen;
  f = std::move(opened);
}

std::int32_t dos_get(std::int16_t number, std::int32_t position, void* buffer, std::int32_t count) {
  machine::trace("dos_get", number, position, count);
  machine::OpenFile& f = machine::open_file("read", number);
  if (position < 1) return 0;
  const std::int32_t got = count > 0 ? machine::read_bytes(f, position - 1, buffer, count) : 0;
  f.position = static_cast<std::int64_t>(position) - 1 + got;
  return got;
}

std::int32_t dos_get_next(std::int16_t number, void* buffer, std::int32_t count) {
  machine::trace("dos_get_next", number, count);
  machine::OpenFile& f = machine::open_file("read", number);
  if (count <= 0) return 0;
  const std::int32_t got = machine::read_bytes(f, f.position, buffer, count);
  f.position += got;
  return got;
}

void dos_put(std::int16_t number, std::int32_t position, const void* buffer, std::int32_t count) {
  machine::trace("dos_put", number, position, count);
  machine::OpenFile& f = machine::open_file("write", number);
  if (f.mode != DosOpenMode::output)
    machine::run_time_failure("write", f.name, "file open for reading only");
  if (position < 1) machine::run_time_failure("write", f.name, "bad file position");
  if (count > 0) machine::write_bytes(f, position - 1, buffer, count);
  f.position = static_cast<std::int64_t>(position) - 1 + (count > 0 ? count : 0);
}

bool dos_line_input(std::int16_t number, std::string& line) {
  machine::trace("dos_line_input", number);
  machine::OpenFile& f = machine::open_file("read", number);
  line.clear();
  char piece[machine::line_piece];
  bool read_any = false;
  for (;;) {
    const std::int32_t got = machine::read_bytes(f, f.position, piece, sizeof piece);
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
  machine::OpenFile& f = machine::open_file("read", number);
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
  const int fd = f.fd;
  const std::string name = f.name;
  f = machine::OpenFile{};
  if (!os::close(fd)) machine::system_failure("close", name);
}

void dos_delete(std::string_view name) {
  machine::trace("dos_delete", name);
  const auto path = machine::path_of(name);
  if (!path) machine::run_time_failure("delete", name, "not a plain DOS file name");
  if (machine::is_archive(name))
    machine::run_time_failure("delete", name, "access denied (the issue is only read)");
  if (!machine::reachable(*path)) machine::run_time_failure("delete", name, "file not found");
  if (!os::remove_file(*path)) machine::system_failure("delete", name);
  machine::forget_working_file(*path);
}
