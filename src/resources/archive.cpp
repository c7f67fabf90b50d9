// Archive layout (little-endian; a position is 1-based, file offset = position - 1):
//
//   offset 0    6 bytes       not interpreted
//   offset 6    int16         entry count
//   offset 8    20 * count    directory; record i (from 1) at offset 8 + 20 * (i - 1):
//                               12 bytes  name, upper case, padded on the right with blanks
//                               int32     data position of the entry's first byte
//                               int32     data size in bytes
//
// The archive comes from outside the program, so every field is treated as untrusted:
// - A count of 0 or less means no entries. Only the first 1638 records are reachable: the
//   position of record i was formed as (i - 1) * 20 + 9 in 16-bit arithmetic, so records past
//   1638 are never looked at.
// - A directory cut short by the end of the file ends the lookup there: the records that are
//   missing are not found.
// - A matching record whose name is not a plain DOS file name (a path, "..", a control byte) is
//   never used as a file name: the lookup stops and nothing is created, as for a missing name.
//   So is a record named as the archive itself, whose working file would take the archive's
//   place and empty it before a byte was copied.
// - A data position below 1 or past the end of the archive, or a negative size, gives an empty
//   working file; a size reaching past the end gives the bytes up to the end. Nothing is ever
//   read from outside the archive or written outside the current directory.
#include "resources/archive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "formats/archive_format.h"
#include "platform/dos.h"

namespace {

constexpr std::string_view archive_name = archive_format::issue_file_name;
constexpr std::int32_t reachable_records = 1638;
constexpr std::int32_t piece_size = 10000;

std::int32_t little_endian_32(const std::uint8_t* b) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
      static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// Copies size bytes from the 1-based position of the archive into the new working file, in
// pieces of 10000 bytes, each written at its own place; a piece that the end of the archive cut
// short is the last.
void copy_entry(std::int16_t archive, std::int16_t working_file, std::int32_t position,
                std::int32_t size) {
  static std::array<std::uint8_t, piece_size> buffer;
  for (std::int64_t done = 0; done <= size; done += piece_size) {
    const std::int64_t from = position + done;
    if (from < 1 || from > INT32_MAX) return;
    const std::int32_t read =
        dos_get(archive, static_cast<std::int32_t>(from), buffer.data(), piece_size);
    const std::int32_t keep =
        static_cast<std::int32_t>(std::min<std::int64_t>({piece_size, size - done, read}));
    if (keep > 0) dos_put(working_file, static_cast<std::int32_t>(done + 1), buffer.data(), keep);
    if (read < piece_size) return;
  }
}

}  // namespace

void extract_entry(std::string_view requested_name) {
  // A missing archive behaves as one without entries; it is never created.
  if (!dos_file_exists(archive_name)) return;
  const std::int16_t archive = dos_free_file_number();
  dos_open(archive, archive_name, DosOpenMode::binary_read);

  std::uint8_t count_bytes[2] = {0, 0};
  std::int32_t count = 0;
  if (dos_get(archive, 7, count_bytes, 2) == 2)
    count = static_cast<std::int16_t>(count_bytes[0] | count_bytes[1] << 8);
  count = std::min(count, reachable_records);

  const std::string key = archive_format::lookup_key(requested_name);
  // The archive's name as a stored name is compared: upper case.
  const std::string archive_stored_name = archive_format::lookup_key(archive_name);

  for (std::int32_t i = 1; i <= count; ++i) {
    std::uint8_t record[20];
    const std::int32_t record_position = (i - 1) * 20 + 9;
    if (dos_get(archive, record_position, record, 12) < 12) break;
    std::string stored(reinterpret_cast<const char*>(record), 12);
    stored.erase(stored.find_last_not_of(' ') + 1);
    if (stored != key) continue;

    // The first record of that name is the only one looked at.
    if (!dos_is_plain_file_name(stored) || stored == archive_stored_name ||
        dos_get(archive, record_position + 12, record + 12, 8) < 8)
      break;
    const std::int32_t position = little_endian_32(record + 12);
    const std::int32_t size = little_endian_32(record + 16);
    const std::int16_t working_file = dos_free_file_number();
    dos_open(working_file, stored, DosOpenMode::output);
    copy_entry(archive, working_file, position, size);
    dos_close(working_file);
    break;
  }
  dos_close(archive);
}
