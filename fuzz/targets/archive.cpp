// The issue archive's directory and extract_entry: the input is quintra2.dat. The names asked
// for are the ones the reader always asks for, those of the user's files beside the issue, and
// those the archive's first 64 record places hold (also past the count), so that every record
// the fuzzer makes up is also looked for.
//
// After every extraction the working file is exactly what the directory gives for the name:
// none for a name that no reachable record has, or whose record is not a plain file name or
// the archive's own; else the entry's bytes, cut at the end of the archive (none for a
// position outside it or a negative size), under the stored name. Nothing else appears. A name
// of a file that is not the run's (the user's, the issue) gets no working file, and that file
// stays as it was; so do all of them after the input.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive.h"
#include "fuzz_machine.h"
#include "resources/archive.h"

namespace {

using namespace fuzz_support;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t record_places_asked = 64;

// A plain DOS file name: printable ASCII without blanks, none of the characters DOS refuses.
bool plain_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x21 || byte > 0x7E ||
           std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos;
  });
}

// The working file extract_entry makes for the request, as the directory gives it; nullopt for
// none. Its name is the record's.
std::optional<Bytes> expected_working_file(const Bytes& archive,
                                           const archive_tools::Directory& directory,
                                           const std::string& requested, std::string& name) {
  const archive_tools::Record* record = archive_tools::find_entry(directory, requested);
  if (record == nullptr || !plain_file_name(record->name) || record->name == "QUINTRA2.DAT")
    return std::nullopt;
  name = record->name;
  const std::int64_t start = static_cast<std::int64_t>(record->position) - 1;
  const auto length = static_cast<std::int64_t>(archive.size());
  if (start < 0 || start >= length || record->size <= 0) return Bytes{};
  const std::int64_t end = std::min(length, start + record->size);
  return Bytes(archive.begin() + start, archive.begin() + end);
}

void extract_and_check(const std::string& requested, const Bytes& archive,
                       const archive_tools::Directory& directory) {
  const Outcome extracted = run_reader([&] { extract_entry(requested); });
  const std::vector<std::string> made = working_files();
  const std::string what = "extracting '" + requested + "'";
  if (names_a_file_not_the_runs(requested)) {
    check_nothing_else_touched("after " + what);
    expect(extracted.ending != Ending::program_end, what + " ended the program");
    expect(made.empty(), what + " made the file '" + (made.empty() ? "" : made[0]) + "'");
    return;
  }
  expect(extracted.ending == Ending::returned, what + " failed: " + extracted.message);
  std::string name;
  const std::optional<Bytes> expected = expected_working_file(archive, directory, requested, name);
  if (!expected) {
    expect(made.empty(),
           what + " made the file '" + (made.empty() ? "" : made[0]) + "' for no entry");
    return;
  }
  expect(made == std::vector<std::string>{name},
         what + " did not make the one working file '" + name + "'");
  const Bytes got = read_file(name);
  expect(got.size() == expected->size(), what + " gave " + std::to_string(got.size()) +
                                             " bytes, not " + std::to_string(expected->size()));
  expect(got == *expected, what + " gave other bytes than the entry's");
  remove_file(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  const Bytes archive(data, data + size);
  place_issue(archive);
  archive_tools::Directory directory;
  std::string ignored;
  archive_tools::read_directory(archive, directory, ignored);

  std::vector<std::string> names = {"head.fnt",     "SOUND.DRV",   "quintra2.pcx", "q2intro.gdm",
                                    "quintra2.dat", "backup.dat",  "Help.txt",     "myphoto.pcx",
                                    "Linked.pcx",   "missing.pcx", "notes.txt"};
  for (std::size_t at = 8, places = 0; at + 12 <= size && places < record_places_asked;
       at += 20, ++places) {
    std::string stored(reinterpret_cast<const char*>(data + at), 12);
    stored.erase(stored.find_last_not_of(' ') + 1);
    if (std::find(names.begin(), names.end(), stored) == names.end()) names.push_back(stored);
  }
  for (const std::string& name : names) extract_and_check(name, archive, directory);
  check_nothing_else_touched("after the extractions");
  return 0;
}
