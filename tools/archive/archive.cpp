// The issue archive writer and the tools' checks of an archive. Layout and limits: see archive.h.
#include "archive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/os/output_file.h"

namespace archive_tools {
namespace {

namespace fs = std::filesystem;

// Kept in 64 bits so that sums of sizes and positions can run past the limit and still be compared
// with it before anything is narrowed to 32 bits.
constexpr std::int64_t largest_file = 2147483647;  // positions and sizes are signed 32-bit
// An entry is copied out in pieces of this size.
constexpr std::size_t copy_piece = 1 << 20;

// Stores v low byte first, going through the unsigned type so that negative values shift
// predictably. A count of 1638 (0x0666) becomes 0x66, 0x06. The bytes must already exist in b,
// since nothing here checks or extends its size.
void put16(Bytes& b, std::size_t at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<std::uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

// The four-byte counterpart of put16, also low byte first: 300 (0x12C) is stored as 2C 01 00 00.
void put32(Bytes& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::string hex_byte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

std::string trimmed_field(std::string_view field) {
  std::string name(field);
  // For a field of blanks alone the search yields npos, and npos + 1 wraps to 0, so the whole
  // string is erased. Leading and inner blanks stay and are left for name_problem to report.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

// The first rule broken decides the message, so the whole-name checks come before the scan of
// single characters. An empty result means the name is accepted.
std::string name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > name_field_size)
    return "the name has " + std::to_string(name.size()) + " characters, at most 12 fit";
  if (name == "." || name == "..") return "the name is not a plain file name";
  if (name == archive_format::lookup_key(archive_format::issue_file_name))
    return "the name is the archive's own: the reader never extracts it";
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and be
  // reported as control bytes.
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "the name holds the control byte " + hex_byte(c);
    if (c >= 0x80) return "the name holds the byte " + hex_byte(c) + ", which is not ASCII";
    if (c == ' ') return "the name holds a blank";
    if (c >= 'a' && c <= 'z')
      return std::string("the name holds the lower-case letter '") + static_cast<char>(c) +
             "': the reader finds only upper-case names";
    if (archive_format::refused_name_characters.find(static_cast<char>(c)) !=
        std::string_view::npos)
      return std::string("the name holds '") + static_cast<char>(c) +
             "', which a DOS file name cannot hold";
  }
  // The reader's own judgement, which the reasons above spell out.
  if (!archive_format::is_plain_name(name)) return "the name is not a plain file name";
  return {};
}

// Judges the raw field of a record rather than its trimmed name, so that wrong padding is seen
// too. Blanks come off first, then trailing zero bytes are looked for, and what passes goes to
// name_problem.
std::string field_problem(std::string_view field) {
  const std::string name = trimmed_field(field);
  if (name.empty()) return "the name field is blank";
  // A zero byte or other padding after the name is part of the name for the reader.
  const std::size_t end = name.find_last_not_of('\0');
  // For "A.TXT" followed by seven zero bytes, end is 4 while the last index is 11, so the padding
  // is reported. Without this step name_problem would only complain of a control byte 0x00. A zero
  // byte between other characters still gets that message. In a field of zeros alone, end + 1
  // wraps to 0 and the name is shown empty.
  if (end != name.size() - 1)
    return "the name " + shown_name(name.substr(0, end + 1)) +
           " is padded with zero bytes, not blanks";
  return name_problem(name);
}

// Checks every entry before touching archive, so a refusal leaves the caller's bytes as they were.
// Then it lays out the header and directory, and appends the data in record order with no gaps.
bool build_archive(const std::vector<Entry>& entries, Bytes& archive, std::string& error) {
  if (entries.empty()) {
    error = "no entries to pack: an archive needs at least one";
    return false;
  }
  if (entries.size() > static_cast<std::size_t>(max_entries)) {
    error = std::to_string(entries.size()) +
            " entries: the reader reaches only the first 1638 records of a directory";
    return false;
  }
  std::set<std::string> names;
  // Starts with the header and directory, for two entries 8 + 20 * 2 = 48 bytes. Adding up in 64
  // bits, entry by entry, lets the message name the entry that crosses the limit.
  std::int64_t total = static_cast<std::int64_t>(directory_offset + record_size * entries.size());
  for (const Entry& e : entries) {
    if (const std::string problem = name_problem(e.name); !problem.empty()) {
      error = shown_name(e.name) + ": " + problem;
      return false;
    }
    // An exact comparison is enough, because name_problem has already refused lower-case letters
    // and blanks.
    if (!names.insert(e.name).second) {
      error =
          shown_name(e.name) + ": the name is given twice (the reader would find only the first)";
      return false;
    }
    total += static_cast<std::int64_t>(e.data.size());
    if (total > largest_file) {
      error = "the archive would exceed 2147483647 bytes at " + shown_name(e.name);
      return false;
    }
  }

  // The directory is reserved in full before any data is added, so from here on archive.size() is
  // the 0-based start of the next entry's data.
  archive.assign(directory_offset + record_size * entries.size(), 0);
  std::copy_n(signature, 6, archive.begin());
  put16(archive, 6, static_cast<std::int16_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::size_t at = directory_offset + record_size * i;
    std::string field = e.name;
    // Fills the field with blanks up to its fixed width. It cannot cut a name short, since
    // name_problem refused longer ones.
    field.resize(name_field_size, ' ');
    std::copy(field.begin(), field.end(), archive.begin() + static_cast<std::ptrdiff_t>(at));
    // Must run before the data is appended, as the position comes from the current size; stored
    // positions count from 1. With two entries the first gets 48 + 1 = 49, and if it holds 10
    // bytes the second gets 59.
    put32(archive, at + 12, static_cast<std::int32_t>(archive.size() + 1));
    put32(archive, at + 16, static_cast<std::int32_t>(e.data.size()));
    archive.insert(archive.end(), e.data.begin(), e.data.end());
  }
  return true;
}

bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string& error) {
  std::string why;
  if (os::write_file(path, bytes, why)) return true;
  error = path + ": cannot write: " + why;
  return false;
}

bool write_archive(const std::string& path, const std::vector<Entry>& entries, std::string& error) {
  Bytes archive;
  // The archive is built in memory first, so refused entries never reach the file at path.
  if (!build_archive(entries, archive, error)) return false;
  return write_file_atomically(path, archive, error);
}

bool read_file(const std::string& path, Bytes& bytes, std::string& error) {
  os::InputFile file;
  std::string why;
  if (!file.open(path, why)) {
    error = path + ": cannot read: " + why;
    return false;
  }
  if (file.size() > largest_file) {
    error = path + ": larger than 2147483647 bytes";
    return false;
  }
  // Resized only after the size check, so an oversized file causes no large allocation. If the
  // read below fails, bytes keeps its new size, and its content must not be used.
  bytes.resize(static_cast<std::size_t>(file.size()));
  if (!file.read_at(0, bytes.data(), bytes.size(), why)) {
    error = path + ": cannot read: " + why;
    return false;
  }
  return true;
}

bool entries_from_folder(const std::string& folder, const std::string& skip_path,
                         std::vector<Entry>& entries, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder + ": not a folder";
    return false;
  }
  std::vector<std::string> names;
  // Lists the folder itself, not its subfolders. An error in opening or advancing the iterator
  // ends the loop through ec, which is why ec is tested afterwards: otherwise a partial listing
  // would pass for a whole one.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    std::error_code same_error;
    // Compares the identity of the files, not the spelling of their paths, so "out.dat" and
    // "./out.dat" match. The separate error code keeps a skip_path that does not exist yet from
    // ending the listing.
    if (!skip_path.empty() && fs::equivalent(it->path(), skip_path, same_error)) continue;
    names.push_back(it->path().filename().string());
  }
  if (ec) {
    error = folder + ": cannot list: " + ec.message();
    return false;
  }
  // Directory iteration has no specified order; sorting makes the same files give the same order
  // of records.
  std::sort(names.begin(), names.end());
  entries.clear();
  for (const std::string& name : names) {
    Entry e{name, {}};
    if (!read_file((fs::path(folder) / name).string(), e.data, error)) return false;
    entries.push_back(std::move(e));
  }
  return true;
}

namespace {

std::string record_label(std::size_t i, const Record& r) {
  return "record " + std::to_string(i + 1) + " " + shown_name(r.name) + ": ";
}

std::string data_text(const Record& r) {
  return "the data (position " + std::to_string(r.position) + ", " + std::to_string(r.size) +
         " bytes)";
}

// For each record whose data overlaps the directory or the data of a record that starts no
// later, the message of its first such overlap; empty for the others.
std::vector<std::string> overlaps(const Directory& directory) {
  const std::vector<Record>& records = directory.records;
  std::vector<std::string> found(records.size());
  // Uses the number of records actually held, which can be smaller than the header's count when
  // the file is cut short.
  const auto directory_end =
      static_cast<std::int64_t>(directory_offset + record_size * records.size());
  struct Span {
    std::int64_t start, end;
    std::size_t index;
  };
  std::vector<Span> spans;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // An entry without bytes covers nothing and so overlaps nothing. Negative sizes and positions
    // below 1 have no usable span; check_directory reports those separately.
    if (r.size <= 0 || r.position < 1) continue;
    const std::int64_t start = static_cast<std::int64_t>(r.position) - 1;
    spans.push_back({start, start + r.size, i});
    // Spans are 0-based and exclude their end. With one record the directory ends at 28, so
    // position 28 (start 27) overlaps it and position 29 does not.
    if (start < directory_end)
      found[i] = record_label(i, r) + data_text(r) + " overlaps the directory (bytes 1 to " +
                 std::to_string(directory_end) + ")";
  }
  // Ties go by record index, so of two entries starting at the same place the later record gets
  // the message.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.start != b.start ? a.start < b.start : a.index < b.index;
  });
  // Comparing with this one span is enough: if any earlier span reaches past the new start, the
  // one ending last does. With 100-200, 110-120 and 150-160, the third is checked against the
  // first, not its neighbour. The pointer stays valid because spans no longer changes.
  const Span* reaching = nullptr;  // of the spans so far, the one that ends last
  for (const Span& span : spans) {
    if (reaching != nullptr && span.start < reaching->end && found[span.index].empty()) {
      const Record& other = records[reaching->index];
      found[span.index] = record_label(span.index, records[span.index]) +
                          data_text(records[span.index]) + " overlaps that of record " +
                          std::to_string(reaching->index + 1) + " " + shown_name(other.name);
    }
    if (reaching == nullptr || span.end > reaching->end) reaching = &span;
  }
  return found;
}

// The problems for which the tools other than check refuse an archive, in file order: a count
// of 0 or less, a directory the file does not hold, data overlapping the directory or each other.
std::vector<std::string> refusing_problems(const Directory& directory, std::int64_t length,
                                           const std::string& directory_error) {
  std::vector<std::string> problems;
  // Without a full header there is no count to judge, so the message from reading the directory
  // stands alone.
  if (length < static_cast<std::int64_t>(directory_offset)) return {directory_error};
  if (directory.count <= 0)
    problems.push_back("the entry count is " + std::to_string(directory.count) +
                       ": the reader sees no entries");
  if (!directory_error.empty()) problems.push_back(directory_error);
  for (std::string& overlap : overlaps(directory))
    if (!overlap.empty()) problems.push_back(std::move(overlap));
  return problems;
}

}  // namespace

std::vector<std::string> check_directory(const Directory& directory, std::int64_t length,
                                         const std::string& directory_error) {
  std::vector<std::string> problems;
  if (length < static_cast<std::int64_t>(directory_offset)) {
    problems.push_back(directory_error);
    return problems;
  }
  if (directory.count <= 0)
    problems.push_back("the entry count is " + std::to_string(directory.count) +
                       ": the reader sees no entries");
  // refusing_problems has no such test, so damage() does not refuse an archive for this count.
  if (directory.count > max_entries)
    problems.push_back("the entry count is " + std::to_string(directory.count) +
                       ": the reader reaches only the first 1638 records");
  if (!directory_error.empty()) problems.push_back(directory_error);

  // Worked out once for all records, since an overlap depends on the others; the result has one
  // element per record, at the same index.
  const std::vector<std::string> overlapping = overlaps(directory);
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < directory.records.size(); ++i) {
    const Record& r = directory.records[i];
    const std::string label = record_label(i, r);
    if (const std::string problem = field_problem(r.field); !problem.empty())
      problems.push_back(label + problem);
    // Every name is added to seen, repeats included, so an index in seen is also a record index. A
    // third record repeating the first finds index 0 and names record 1.
    const auto first = std::find(seen.begin(), seen.end(), r.name);
    if (first != seen.end())
      problems.push_back(label + "the name is also that of record " +
                         std::to_string(first - seen.begin() + 1) +
                         " (the reader finds only the first)");
    seen.push_back(r.name);
    // The negative size goes first so that the later sum makes sense. Position length + 1 is
    // allowed for an empty entry at the very end: in a file of 100 bytes, position 101 with size 0
    // passes, while size 1 gives 100 + 1 > 100 and is reported.
    if (r.size < 0) {
      problems.push_back(label + "the size " + std::to_string(r.size) + " is negative");
    } else if (r.position < 1 || r.position > length + 1) {
      problems.push_back(label + "the data position " + std::to_string(r.position) +
                         " lies outside the file of " + std::to_string(length) + " bytes");
    } else if (static_cast<std::int64_t>(r.position) - 1 + r.size > length) {
      problems.push_back(label + "the data (position " + std::to_string(r.position) + ", " +
                         std::to_string(r.size) + " bytes) reaches past the end of the file of " +
                         std::to_string(length) + " bytes");
    }
    if (!overlapping[i].empty()) problems.push_back(overlapping[i]);
  }
  return problems;
}

std::vector<std::string> check_archive(const Bytes& archive) {
  Directory directory;
  std::string error;
  // The return value is not needed: check_directory judges the records that were read together
  // with the message.
  read_directory(archive, directory, error);
  return check_directory(directory, static_cast<std::int64_t>(archive.size()), error);
}

// --- ArchiveFile ---------------------------------------------------------------------------------

bool ArchiveFile::open(const std::string& path, std::string& error) {
  path_ = path;
  // Clears what an earlier open left, so that after a failure no records of the previous file
  // remain.
  directory_ = Directory{};
  directory_error_.clear();
  std::string why;
  if (!file_.open(path, why)) {
    error = path + ": cannot read: " + why;
    return false;
  }
  if (file_.size() > largest_file) {
    error = path + ": " + std::to_string(file_.size()) +
            " bytes, larger than any archive (2147483647 bytes at most)";
    return false;
  }
  // The header, then the directory its count gives, as far as the file holds it.
  Bytes head(static_cast<std::size_t>(std::min<std::int64_t>(file_.size(), directory_offset)));
  if (!file_.read_at(0, head.data(), head.size(), why)) {
    error = path + ": cannot read: " + why;
    return false;
  }
  // A file shorter than the header skips this block and still opens; read_directory then supplies
  // the message kept in directory_error_.
  if (head.size() == directory_offset) {
    const std::int16_t count = archive_format::entry_count(head);
    // A negative count is taken as 0, leaving just the 8 header bytes; a count of 2 gives 48.
    const std::int64_t wanted =
        directory_offset +
        record_size * static_cast<std::int64_t>(std::max<std::int16_t>(count, 0));
    // Never asks for more than the file holds, so a truncated directory is read as far as it goes
    // instead of failing the read.
    head.resize(static_cast<std::size_t>(std::min(file_.size(), wanted)));
    if (!file_.read_at(directory_offset, head.data() + directory_offset,
                       head.size() - directory_offset, why)) {
      error = path + ": cannot read: " + why;
      return false;
    }
  }
  // A damaged directory does not make open fail, which lets such an archive still be listed and
  // checked. Callers that need a sound structure must ask damage() afterwards.
  read_directory(head, directory_, directory_error_);
  return true;
}

std::string ArchiveFile::damage() const {
  const std::vector<std::string> problems = refusing_problems(directory_, size(), directory_error_);
  return problems.empty() ? std::string() : problems.front();
}

namespace {

// The entry's data within a file of that size: its 0-based start, or false with the message.
bool entry_start(const Record& record, std::int64_t size, std::int64_t& start, std::string& error) {
  start = static_cast<std::int64_t>(record.position) - 1;
  // The sum is taken in 64 bits, so large values cannot wrap past the test. In a file of 100
  // bytes, position 91 with size 10 ends exactly at 100 and passes; size 11 is refused.
  if (record.size < 0 || start < 0 || start + record.size > size) {
    error = shown_name(record.name) + ": the entry's data (position " +
            std::to_string(record.position) + ", " + std::to_string(record.size) +
            " bytes) lies outside the archive of " + std::to_string(size) + " bytes";
    return false;
  }
  return true;
}

}  // namespace

bool ArchiveFile::write_entry(const Record& record, const std::string& file,
                              std::string& error) const {
  std::int64_t start = 0;
  // Comes before the output is opened, so a record pointing outside the archive creates no file.
  if (!entry_start(record, size(), start, error)) return false;
  os::OutputFile out;
  std::string why;
  if (!out.open(file, os::Publish::when_complete, why)) {
    error = file + ": cannot write: " + why;
    return false;
  }
  Bytes piece;
  // Memory use is bounded by the piece size, not the entry: 2500000 bytes go out as 1048576,
  // 1048576 and 402848. An empty entry skips the loop and goes straight to the commit.
  for (std::int64_t done = 0; done < record.size;) {
    piece.resize(static_cast<std::size_t>(std::min<std::int64_t>(record.size - done, copy_piece)));
    if (!file_.read_at(start + done, piece.data(), piece.size(), why)) {
      error = shown_name(record.name) + ": cannot read: " + why;
      return false;
    }
    if (!out.write(piece.data(), piece.size(), why)) {
      error = file + ": cannot write: " + why;
      return false;
    }
    done += static_cast<std::int64_t>(piece.size());
  }
  // Publishes the finished file. The returns above leave before this step, so an incomplete copy
  // does not replace what was at that path.
  if (!out.commit(why)) {
    error = file + ": cannot write: " + why;
    return false;
  }
  return true;
}

bool ArchiveFile::read_entry(const Record& record, Bytes& data, std::string& error) const {
  std::int64_t start = 0;
  if (!entry_start(record, size(), start, error)) return false;
  // Allocates for the whole entry, after entry_start has shown that the file is long enough to
  // hold it; write_entry is the way to copy one without holding it all.
  data.resize(static_cast<std::size_t>(record.size));
  std::string why;
  if (!file_.read_at(start, data.data(), data.size(), why)) {
    error = shown_name(record.name) + ": cannot read: " + why;
    return false;
  }
  return true;
}

}  // namespace archive_tools
