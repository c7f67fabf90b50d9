// The issue archive's directory and entries, read from its bytes. Layout: archive_format.h.
#include "formats/archive_format.h"

#include <algorithm>

#include "formats/ascii_case.h"
#include "formats/printable.h"

namespace archive_format {
namespace {

std::int32_t little_endian_32(std::span<const std::uint8_t> b) {
  // The bytes are gathered unsigned, so shifting into the top bit is well defined; the final cast
  // brings back the sign. Bytes 10 27 00 00 (hex) give 0x2710 = 10000.
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

}  // namespace

std::int16_t entry_count(std::span<const std::uint8_t> header) {
  // Low byte first: 66 06 (hex) gives 0x0666 = 1638. A high byte of 0x80 or more makes the count
  // negative, which read_directory treats as no records.
  return static_cast<std::int16_t>(header[count_offset] | header[count_offset + 1] << 8);
}

Record record_from(std::span<const std::uint8_t, record_size> stored) {
  Record r;
  r.field.assign(reinterpret_cast<const char*>(stored.data()), name_field_size);
  // For a field of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the name
  // comes out empty.
  r.name = r.field.substr(0, r.field.find_last_not_of(' ') + 1);
  r.position = little_endian_32(stored.subspan(12, 4));
  r.size = little_endian_32(stored.subspan(16, 4));
  return r;
}

bool read_directory(std::span<const std::uint8_t> archive, Directory& directory,
                    std::string& error) {
  directory = Directory{};
  if (archive.size() < directory_offset) {
    error = "the file has " + std::to_string(archive.size()) +
            " bytes, too short to hold the entry count";
    return false;
  }
  directory.count = entry_count(archive);
  for (std::int32_t i = 0; i < directory.count; ++i) {
    const std::size_t at = directory_offset + record_size * static_cast<std::size_t>(i);
    // The check runs per record so that those before the cut are kept. With a count of 3 and a
    // file of 50 bytes, the records at 8 and 28 are read, and the one at 48 would need 68 bytes.
    if (at + record_size > archive.size()) {
      error = "the directory of " + std::to_string(directory.count) + " records needs " +
              std::to_string(directory_offset +
                             record_size * static_cast<std::size_t>(directory.count)) +
              " bytes, the file has " + std::to_string(archive.size());
      return false;
    }
    directory.records.push_back(record_from(archive.subspan(at).first<record_size>()));
  }
  return true;
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // Without the unsigned cast, bytes above 0x7F could compare as negative numbers where char is
    // signed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E || refused_name_characters.find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

std::string lookup_key(std::string_view requested) { return ascii::to_upper(requested); }

const Record* find_entry(const Directory& directory, std::string_view requested) {
  // Only the request is upper-cased, so a record stored with a lower-case letter is never matched.
  const std::string key = lookup_key(requested);
  // The cap mirrors the reader's 16-bit offsets: 20 * 1638 = 32760 still fits, 20 * 1639 = 32780
  // does not.
  const std::size_t reachable = std::min<std::size_t>(directory.records.size(), max_entries);
  // The result points into directory.records, so it is valid only while that vector is left
  // unchanged.
  for (std::size_t i = 0; i < reachable; ++i)
    if (directory.records[i].name == key) return &directory.records[i];
  return nullptr;
}

bool entry_data(std::span<const std::uint8_t> archive, const Record& record, Bytes& data,
                std::string& error) {
  const auto length = static_cast<std::int64_t>(archive.size());
  // Widening to 64 bits before the arithmetic keeps extreme positions and sizes from overflowing
  // in the test below.
  const std::int64_t start = static_cast<std::int64_t>(record.position) - 1;
  // An entry may end exactly at the archive's end: in 100 bytes, position 91 with size 10 gives 90
  // + 10 = 100 and passes, while size 11 is refused.
  if (record.size < 0 || start < 0 || start + record.size > length) {
    error = shown_name(record.name) + ": the entry's data (position " +
            std::to_string(record.position) + ", " + std::to_string(record.size) +
            " bytes) lies outside the archive of " + std::to_string(length) + " bytes";
    return false;
  }
  const auto first = archive.begin() + start;
  data.assign(first, first + record.size);
  return true;
}

std::string shown_name(std::string_view name) { return safe_text::quoted(name); }

}  // namespace archive_format
