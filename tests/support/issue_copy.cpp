/*
 * Reads the shipped archive for the tests and writes altered copies of it. The reader of one entry
 * and the copier both load the archive anew from the build folder and go through its directory
 * before they take an entry's data. A changed copy is put together in memory and written to the
 * test's folder, so the shipped file stays as it is. Errors of the archive functions become test
 * failures.
 */
#include "support/issue_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace testing_support {

std::string shipped_archive_path() {
  return std::string(QUINTRAL_BUILD_DIR) + "/issue/quintra2.dat";
}

archive_tools::Bytes shipped_entry(const std::string& name) {
  archive_tools::Bytes archive, data;
  archive_tools::Directory dir;
  std::string error;
  if (!archive_tools::read_file(shipped_archive_path(), archive, error) ||
      !archive_tools::read_directory(archive, dir, error)) {
    ADD_FAILURE() << error;
    return data;
  }
  const archive_tools::Record* record = archive_tools::find_entry(dir, name);
  if (record == nullptr) {
    ADD_FAILURE() << name << " is not in the shipped issue";
    return data;
  }
  EXPECT_TRUE(archive_tools::entry_data(archive, *record, data, error)) << error;
  return data;
}

void copy_issue(const std::string& directory,
                const std::function<void(const std::string&, archive_tools::Bytes&)>& change,
                const std::vector<archive_tools::Entry>& extra) {
  const std::string target = directory + "/quintra2.dat";
  // Nothing to alter: the file is copied byte for byte, without a pass through the archive writer.
  if (!change && extra.empty()) {
    std::filesystem::copy_file(shipped_archive_path(), target,
                               std::filesystem::copy_options::overwrite_existing);
    return;
  }
  archive_tools::Bytes archive;
  archive_tools::Directory dir;
  std::string error;
  // A failed ASSERT leaves this function alone; the caller goes on, with no changed copy written.
  ASSERT_TRUE(archive_tools::read_file(shipped_archive_path(), archive, error)) << error;
  ASSERT_TRUE(archive_tools::read_directory(archive, dir, error)) << error;
  std::vector<archive_tools::Entry> entries;
  for (const auto& record : dir.records) {
    archive_tools::Entry entry{record.name, {}};
    ASSERT_TRUE(archive_tools::entry_data(archive, record, entry.data, error)) << error;
    if (change) change(record.name, entry.data);
    entries.push_back(std::move(entry));
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  ASSERT_TRUE(archive_tools::write_archive(target, entries, error)) << error;
}

// The lines "a" and "bc" give 7 bytes: 1 + 2 and 2 + 2. No lines give no bytes.
archive_tools::Bytes article_text(const std::vector<std::string>& lines) {
  archive_tools::Bytes bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

}  // namespace testing_support
