// The issue archive as the tools see it: written by the issue build and quintral-dat, read back
// by quintral-dat to list, extract and check it.
//
// The layout and the reading of its directory and entries are the formats'
// (formats/archive_format.h, whose names this header brings into the tools' namespace). The reader
// forms the place of record i in 16-bit arithmetic, so no more than 1638 records are reachable; it
// finds a name only in upper case, trims blanks only, and takes the first record of a name. The
// writer therefore refuses anything the reader could not find.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/archive_format.h"
#include "platform/os/input_file.h"

namespace archive_tools {

using archive_format::Bytes;
using archive_format::Directory;
using archive_format::directory_offset;
using archive_format::entry_data;
using archive_format::find_entry;
using archive_format::lookup_key;
using archive_format::max_entries;
using archive_format::name_field_size;
using archive_format::read_directory;
using archive_format::Record;
using archive_format::record_size;
using archive_format::shown_name;
using archive_format::signature;

// One entry to be packed: its stored name and its bytes.
struct Entry {
  std::string name;
  Bytes data;
};

// Why a stored name cannot be an entry the reader finds as a plain DOS file name (empty,
// over 12 characters, lower case, a blank, a control or non-ASCII byte, a character DOS
// refuses in a file name such as '/', '\' or ':', "." or "..", the archive's own name
// QUINTRA2.DAT); empty when it is fine. A name that is not plain for the reader
// (archive_format::is_plain_name) always has a problem here, the same for both.
std::string name_problem(std::string_view name);

// Why a 12-byte name field is wrong (padding other than blanks, or a bad name); empty when fine.
std::string field_problem(std::string_view field);

// The archive bytes for the entries, in the order given. Refuses (false, message in error) an
// empty list, more than 1638 entries, a bad name, a duplicate name, or more than 2^31 - 1 bytes.
bool build_archive(const std::vector<Entry>& entries, Bytes& archive, std::string& error);

// Builds the archive and writes it to path as every output is written (platform/os/
// output_file.h): a new file beside it, renamed over it when complete, so on any failure nothing
// is left at path that was not there before (an older file there stays as it was), and a link
// at path is replaced, never followed.
bool write_archive(const std::string& path, const std::vector<Entry>& entries, std::string& error);

// Writes the bytes to path as write_archive does. The message names the path.
bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string& error);

// The whole file, read as the reader reads its issue: a regular file only (anything else is
// refused at once, a FIFO without waiting on it), no larger than 2147483647 bytes, its size
// checked before anything is read. False with a message naming the path.
bool read_file(const std::string& path, Bytes& bytes, std::string& error);

// An archive opened for reading as the reader opens its issue: a regular file only, its size
// checked first, its header and directory read (at most 8 + 20 * 32767 bytes), each entry read
// where it lies when asked for, so that no archive is ever read whole.
class ArchiveFile {
 public:
  // False with a message naming the path when it cannot be opened, is not a regular file, is
  // larger than any archive can be, or cannot be read.
  bool open(const std::string& path, std::string& error);
  const std::string& path() const { return path_; }
  int fd() const { return file_.fd(); }
  std::int64_t size() const { return file_.size(); }
  // The records the file holds (read_directory's), and read_directory's message when the file
  // is too short for its count or its directory (empty when it holds them all).
  const Directory& directory() const { return directory_; }
  const std::string& directory_error() const { return directory_error_; }
  // The structural damage for which the tools other than check refuse the archive: a count of
  // 0 or less, a directory that the file does not hold, entries that overlap the directory or
  // each other. The first such problem; empty when there is none.
  std::string damage() const;
  // The bytes of a record's entry, read where they lie. False with a message when its position
  // or size reaches outside the file, or it cannot be read.
  bool read_entry(const Record& record, Bytes& data, std::string& error) const;
  // Any count bytes of the file at the 0-based offset (a digest of the whole file, say).
  bool read_at(std::int64_t offset, void* buffer, std::size_t count, std::string& error) const {
    return file_.read_at(offset, buffer, count, error);
  }
  // The same bytes written to a file as every output is (write_file_atomically), a piece at a
  // time. False with a message naming the record or the file.
  bool write_entry(const Record& record, const std::string& file, std::string& error) const;

 private:
  std::string path_;
  os::InputFile file_;
  Directory directory_;
  std::string directory_error_;
};

// The entries of a folder for pack: every regular file, sorted by name (byte order), read
// whole. The file at skip_path (the archive being written, when it lies in the folder) is left
// out. False with a message naming the file when one cannot be read or the folder cannot be
// listed; names are not judged here (build_archive does that).
bool entries_from_folder(const std::string& folder, const std::string& skip_path,
                         std::vector<Entry>& entries, std::string& error);

// Every structural problem of an archive of that length whose directory was read as
// read_directory reads it (directory_error its message, empty when whole), one message each, in
// file order: the count (0 or less, over 1638), a directory past the end of the file, bad names
// and padding, duplicate names, data positions and sizes outside the file, data that overlaps
// the directory or another entry's. Empty for a sound archive.
std::vector<std::string> check_directory(const Directory& directory, std::int64_t length,
                                         const std::string& directory_error);
// The same for an archive's bytes.
std::vector<std::string> check_archive(const Bytes& archive);

}  // namespace archive_tools
