// The issue archive's directory and extract_entry: the input is quintra2.dat. The names asked
// for are the ones the reader always asks for and those the archive's first records hold, so
// that every record the fuzzer makes up is also looked for.
//
// After every extraction: the archive is as it was (nothing lost), the only new file is the
// working file of the name asked for, in the current folder, and no bigger than the archive.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "resources/archive.h"

namespace {

using namespace fuzz_support;

bool same_ignoring_case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(x) == up(y);
  });
}

void extract_and_check(const std::string& name, const std::vector<std::uint8_t>& archive) {
  run_reader([&] { extract_entry(name); });
  check_nothing_outside();
  expect(read_file("quintra2.dat") == archive, "extracting '" + name + "' changed the archive");
  for (const std::string& file : working_files()) {
    if (file == "quintra2.dat") continue;
    expect(same_ignoring_case(file, name), "extracting '" + name + "' made the file '" + file + "'");
    expect(read_file(file).size() <= archive.size(),
           "the working file '" + file + "' is bigger than the archive");
    remove_file(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  begin_input();
  const std::vector<std::uint8_t> archive(data, data + size);
  write_file("quintra2.dat", archive);

  std::vector<std::string> names = {"head.fnt", "SOUND.DRV", "quintra2.pcx"};
  for (std::size_t at = 8; at + 12 <= size && names.size() < 12; at += 20) {
    std::string stored(reinterpret_cast<const char*>(data + at), 12);
    stored.erase(stored.find_last_not_of(' ') + 1);
    names.push_back(stored);
  }
  for (const std::string& name : names) extract_and_check(name, archive);
  return 0;
}
