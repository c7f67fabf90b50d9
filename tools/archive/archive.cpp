// The issue archive writer and the tools' checks of an archive. Layout and limits: see archive.h.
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

std::string hex_byte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

std::string trimmed_field(std::string_view field) {
  std::string name(field);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

std::string name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > name_field_size)
    return "the name has " + std::to_string(name.size()) + " characters, at most 12 fit";
  if (name == "." || name == "..") return "the name is not a plain file name";
  if (name == archive_format::lookup_key(archive_format::issue_file_name)) return "the name is the archive's own: the reader never extracts it";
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

}  // namespace archive_tools
