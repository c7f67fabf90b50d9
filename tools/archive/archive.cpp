// The issue archive writer and the tool's reader. Layout and limits: see archive.h.
#include "archive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace archive_tools {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t largest_file = 2147483647;  // positions and sizes are signed 32-bit
// Characters DOS does not accept in a file name, besides blanks and control bytes.
constexpr std::string_view refused_characters = "\"*+,/:;<=>?[\\]|";

void put16(Bytes& b, std::size_t at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<std::uint8_t>(u & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

void put32(Bytes& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t get32(const Bytes& b, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}

std::string hex_byte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

// The upper-case form of a request, as the reader forms its key: a to z only.
std::string reader_key(std::string_view requested) {
  std::string key(requested);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

std::string trimmed_field(std::string_view field) {
  std::string name(field);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

std::string shown_name(std::string_view name) {
  std::string out = "\"";
  for (const unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02X", c);
      out += text;
    }
  }
  return out + "\"";
}

std::string name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > name_field_size)
    return "the name has " + std::to_string(name.size()) + " characters, at most 12 fit";
  if (name == "." || name == "..") return "the name is not a plain file name";
  if (name == "QUINTRA2.DAT") return "the name is the archive's own: the reader never extracts it";
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "the name holds the control byte " + hex_byte(c);
    if (c >= 0x80) return "the name holds the byte " + hex_byte(c) + ", which is not ASCII";
    if (c == ' ') return "the name holds a blank";
    if (c >= 'a' && c <= 'z')
      return std::string("the name holds the lower-case letter '") + static_cast<char>(c) +
             "': the reader finds only upper-case names";
    if (refused_characters.find(static_cast<char>(c)) != std::string_view::npos)
      return std::string("the name holds '") + static_cast<char>(c) +
             "', which a DOS file name cannot hold";
  }
  return {};
}

std::string field_problem(std::string_view field) {
  const std::string name = trimmed_field(field);
  if (name.empty()) return "the name field is blank";
  // A zero byte or other padding after the name is part of the name for the reader.
  const std::size_t end = name.find_last_not_of('\0');
  if (end != name.size() - 1)
    return "the name " + shown_name(name.substr(0, end + 1)) + " is padded with zero bytes, not blanks";
  return name_problem(name);
}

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
  std::int64_t total = static_cast<std::int64_t>(directory_offset + record_size * entries.size());
  for (const Entry& e : entries) {
    if (const std::string problem = name_problem(e.name); !problem.empty()) {
      error = shown_name(e.name) + ": " + problem;
      return false;
    }
    if (!names.insert(e.name).second) {
      error = shown_name(e.name) + ": the name is given twice (the reader would find only the first)";
      return false;
    }
    total += static_cast<std::int64_t>(e.data.size());
    if (total > largest_file) {
      error = "the archive would exceed 2147483647 bytes at " + shown_name(e.name);
      return false;
    }
  }

  archive.assign(directory_offset + record_size * entries.size(), 0);
  std::copy_n(signature, 6, archive.begin());
  put16(archive, 6, static_cast<std::int16_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::size_t at = directory_offset + record_size * i;
    std::string field = e.name;
    field.resize(name_field_size, ' ');
    std::copy(field.begin(), field.end(), archive.begin() + static_cast<std::ptrdiff_t>(at));
    put32(archive, at + 12, static_cast<std::int32_t>(archive.size() + 1));
    put32(archive, at + 16, static_cast<std::int32_t>(e.data.size()));
    archive.insert(archive.end(), e.data.begin(), e.data.end());
  }
  return true;
}

bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string& error) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = path + ": cannot create " + temporary;
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      error = path + ": writing " + temporary + " failed";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    error = path + ": cannot rename " + temporary + ": " + ec.message();
    return false;
  }
  return true;
}

bool write_archive(const std::string& path, const std::vector<Entry>& entries, std::string& error) {
  Bytes archive;
  if (!build_archive(entries, archive, error)) return false;
  return write_file_atomically(path, archive, error);
}

bool read_file(const std::string& path, Bytes& bytes, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = path + ": is a folder, not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot read";
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(largest_file)) {
    error = path + ": larger than 2147483647 bytes";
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
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    std::error_code same_error;
    if (!skip_path.empty() && fs::equivalent(it->path(), skip_path, same_error)) continue;
    names.push_back(it->path().filename().string());
  }
  if (ec) {
    error = folder + ": cannot list: " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  entries.clear();
  for (const std::string& name : names) {
    Entry e{name, {}};
    if (!read_file((fs::path(folder) / name).string(), e.data, error)) return false;
    entries.push_back(std::move(e));
  }
  return true;
}

bool read_directory(const Bytes& archive, Directory& directory, std::string& error) {
  directory = Directory{};
  if (archive.size() < directory_offset) {
    error = "the file has " + std::to_string(archive.size()) +
            " bytes, too short to hold the entry count";
    return false;
  }
  directory.count = static_cast<std::int16_t>(archive[6] | archive[7] << 8);
  for (std::int32_t i = 0; i < directory.count; ++i) {
    const std::size_t at = directory_offset + record_size * static_cast<std::size_t>(i);
    if (at + record_size > archive.size()) {
      error = "the directory of " + std::to_string(directory.count) + " records needs " +
              std::to_string(directory_offset + record_size * static_cast<std::size_t>(directory.count)) +
              " bytes, the file has " + std::to_string(archive.size());
      return false;
    }
    Record r;
    r.field.assign(reinterpret_cast<const char*>(&archive[at]), name_field_size);
    r.name = trimmed_field(r.field);
    r.position = get32(archive, at + 12);
    r.size = get32(archive, at + 16);
    directory.records.push_back(std::move(r));
  }
  return true;
}

std::vector<std::string> check_archive(const Bytes& archive) {
  std::vector<std::string> problems;
  Directory directory;
  std::string error;
  const bool whole = read_directory(archive, directory, error);
  if (archive.size() < directory_offset) {
    problems.push_back(error);
    return problems;
  }
  if (directory.count <= 0)
    problems.push_back("the entry count is " + std::to_string(directory.count) +
                       ": the reader sees no entries");
  if (directory.count > max_entries)
    problems.push_back("the entry count is " + std::to_string(directory.count) +
                       ": the reader reaches only the first 1638 records");
  if (!whole) problems.push_back(error);

  const auto length = static_cast<std::int64_t>(archive.size());
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < directory.records.size(); ++i) {
    const Record& r = directory.records[i];
    const std::string label = "record " + std::to_string(i + 1) + " " + shown_name(r.name) + ": ";
    if (const std::string problem = field_problem(r.field); !problem.empty())
      problems.push_back(label + problem);
    const auto first = std::find(seen.begin(), seen.end(), r.name);
    if (first != seen.end())
      problems.push_back(label + "the name is also that of record " +
                         std::to_string(first - seen.begin() + 1) +
                         " (the reader finds only the first)");
    seen.push_back(r.name);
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
  }
  return problems;
}

const Record* find_entry(const Directory& directory, std::string_view requested) {
  const std::string key = reader_key(requested);
  const std::size_t reachable = std::min<std::size_t>(directory.records.size(), max_entries);
  for (std::size_t i = 0; i < reachable; ++i)
    if (directory.records[i].name == key) return &directory.records[i];
  return nullptr;
}

bool entry_data(const Bytes& archive, const Record& record, Bytes& data, std::string& error) {
  const auto length = static_cast<std::int64_t>(archive.size());
  const std::int64_t start = static_cast<std::int64_t>(record.position) - 1;
  if (record.size < 0 || start < 0 || start + record.size > length) {
    error = shown_name(record.name) + ": the entry's data (position " + std::to_string(record.position) +
            ", " + std::to_string(record.size) + " bytes) lies outside the archive of " +
            std::to_string(length) + " bytes";
    return false;
  }
  data.assign(archive.begin() + start, archive.begin() + start + record.size);
  return true;
}

}  // namespace archive_tools
