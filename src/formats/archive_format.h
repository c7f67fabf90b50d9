// The issue archive's layout, read in one place: the tools (quintral-dat, the issue build's
// checks, the static edition), the host's check of the issue before a run and the web page's text
// read its directory and entries through this. The program's own lookup (resources/archive.cpp)
// reads the archive through the DOS services, as the program does, and follows the same layout.
// Pure C++, no I/O: bytes in.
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
// of a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace archive_format {

using Bytes = std::vector<std::uint8_t>;

// The issue archive's own file name, which the reader opens in its current folder.
inline constexpr std::string_view issue_file_name = "quintra2.dat";

inline constexpr char signature[] = "QNTRL2";  // 6 bytes, no terminator stored
inline constexpr std::size_t count_offset = 6;
inline constexpr std::size_t directory_offset = 8;
inline constexpr std::size_t record_size = 20;
inline constexpr std::size_t name_field_size = 12;
inline constexpr std::int32_t max_entries = 1638;  // the records the reader reaches

// One directory record as read from an archive.
struct Record {
  std::string field;  // the 12 name bytes as stored
  std::string name;   // the field with trailing blanks (0x20 only) removed
  std::int32_t position = 0;
  std::int32_t size = 0;
};

struct Directory {
  std::int16_t count = 0;       // the count field as stored
  std::vector<Record> records;  // the records the file holds, at most max(count, 0)
};

// The entry count stored in the archive's first 8 bytes (header holds at least 8).
std::int16_t entry_count(std::span<const std::uint8_t> header);

// The record stored in these 20 bytes.
Record record_from(std::span<const std::uint8_t, record_size> stored);

// Reads the count and the records the file holds. False with a message when the file is too
// short for the count or the directory is cut short by the end of the file; the records that
// fit are in the directory then. A count over 1638 reads all its records; one of 0 or less
// reads none.
bool read_directory(std::span<const std::uint8_t> archive, Directory& directory,
                    std::string& error);

// Characters a DOS file name cannot hold, besides blanks and control bytes.
inline constexpr std::string_view refused_name_characters = "\"*+,/:;<=>?[\\]|";

// True for a plain DOS file name, the only kind of name the reader ever makes a file of: not
// empty, not "." or "..", only printable ASCII without blanks (0x21..0x7E), none of the refused
// characters above. The reader's archive check, its DOS file layer and quintral-dat's check
// all judge names by this. (Letter case, length and the archive's own name are another matter:
// whether the reader finds a record, not whether its name is safe to use.)
bool is_plain_name(std::string_view name);

// The form of a request the reader looks up: a to z upper-cased, nothing trimmed.
std::string lookup_key(std::string_view requested);

// The record that the reader would pick for a request: its lookup key matched against the
// trimmed names of the reachable records, first record first. Null when none.
const Record* find_entry(const Directory& directory, std::string_view requested);

// The bytes of a record's entry. False with a message when its position or size reaches
// outside the archive.
bool entry_data(std::span<const std::uint8_t> archive, const Record& record, Bytes& data,
                std::string& error);

// A name for messages, in quotes, every byte shown exactly (safe_text::quoted in
// formats/printable.h).
std::string shown_name(std::string_view name);

}  // namespace archive_format
