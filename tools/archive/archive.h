// The issue archive as the tools see it: written by the issue build and quintral-dat, read back
// by quintral-dat to list, extract and check it.
//
// Layout (little-endian; a position is 1-based, file offset = position - 1):
//
//   offset 0    6 bytes       signature, ours: "QNTRL2" (the reader does not look at it)
//   offset 6    int16         entry count, 1..1638
//   offset 8    20 * count    directory; record i (from 1) at offset 8 + 20 * (i - 1):
//                               12 bytes  stored name, upper case, padded on the right with
//                                         blanks (a 12-character name has no padding)
//                               int32     data position of the entry's first byte
//                               int32     data size in bytes
//   after it    the entries' data, back to back in directory order
//
// The reader forms the place of record i in 16-bit arithmetic, so no more than 1638 records are
// reachable; it finds a name only in upper case, trims blanks only, and takes the first record
// of a name. The writer therefore refuses anything the reader could not find.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace archive_tools {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char signature[] = "QNTRL2";  // 6 bytes, no terminator stored
inline constexpr std::size_t directory_offset = 8;
inline constexpr std::size_t record_size = 20;
inline constexpr std::size_t name_field_size = 12;
inline constexpr std::int32_t max_entries = 1638;

// One entry to be packed: its stored name and its bytes.
struct Entry {
  std::string name;
  Bytes data;
};

// One directory record as read from an archive.
struct Record {
  std::string field;       // the 12 name bytes as stored
  std::string name;        // the field with trailing blanks (0x20 only) removed
  std::int32_t position = 0;
  std::int32_t size = 0;
};

struct Directory {
  std::int16_t count = 0;       // the count field as stored
  std::vector<Record> records;  // the records the file holds, at most max(count, 0)
};

// Why a stored name cannot be an entry the reader finds as a plain DOS file name (empty,
// over 12 characters, lower case, a blank, a control or non-ASCII byte, a character DOS
// refuses in a file name such as '/', '\' or ':', "." or "..", the archive's own name
// QUINTRA2.DAT); empty when it is fine.
std::string name_problem(std::string_view name);

// Why a 12-byte name field is wrong (padding other than blanks, or a bad name); empty when fine.
std::string field_problem(std::string_view field);

// The archive bytes for the entries, in the order given. Refuses (false, message in error) an
// empty list, more than 1638 entries, a bad name, a duplicate name, or more than 2^31 - 1 bytes.
bool build_archive(const std::vector<Entry>& entries, Bytes& archive, std::string& error);

// Builds the archive and writes it to path atomically: a temporary file next to it is written
// and renamed, so on any failure nothing is left at path that was not there before (an older
// file there stays as it was).
bool write_archive(const std::string& path, const std::vector<Entry>& entries, std::string& error);

// Writes the bytes to path atomically, as write_archive does.
bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string& error);

// The whole file; false with a message when it cannot be read.
bool read_file(const std::string& path, Bytes& bytes, std::string& error);

// The entries of a folder for pack: every regular file, sorted by name (byte order), read
// whole. The file at skip_path (the archive being written, when it lies in the folder) is left
// out. False with a message naming the file when one cannot be read or the folder cannot be
// listed; names are not judged here (build_archive does that).
bool entries_from_folder(const std::string& folder, const std::string& skip_path,
                         std::vector<Entry>& entries, std::string& error);

// Reads the count and the records the file holds. False with a message when the file is too
// short for the count or the directory is cut short by the end of the file; the records that
// fit are in the directory then. A count over 1638 reads all its records; one of 0 or less
// reads none.
bool read_directory(const Bytes& archive, Directory& directory, std::string& error);

// Every structural problem of the archive, one message each, in file order: the count (0 or
// less, over 1638), a directory past the end of the file, bad names and padding, duplicate
// names, data positions and sizes outside the file. Empty for a sound archive.
std::vector<std::string> check_archive(const Bytes& archive);

// The record that the reader would pick for a request: the request upper-cased (a to z only,
// nothing trimmed) matched against the trimmed names, first record first. Null when none.
const Record* find_entry(const Directory& directory, std::string_view requested);

// The bytes of a record's entry. False with a message when its position or size reaches
// outside the archive.
bool entry_data(const Bytes& archive, const Record& record, Bytes& data, std::string& error);

// A name for messages: printable ASCII as it is, other bytes as \xNN, in quotes.
std::string shown_name(std::string_view name);

}  // namespace archive_tools
