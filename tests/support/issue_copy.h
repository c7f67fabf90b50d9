// The shipped issue (build/issue/quintra2.dat) copied into a test's folder, whole or with one
// entry changed; one of its entries.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive.h"

namespace testing_support {

std::string shipped_archive_path();
// The bytes of the shipped entry of that name, found as the archive finds it (in any case); a
// failure of the test, and no bytes, when it cannot be read or is not there.
archive_tools::Bytes shipped_entry(const std::string& name);
// Copies the shipped archive into the folder, passing each entry's bytes through change
// (by stored name) when one is given, and adding the extra entries after the shipped ones.
void copy_issue(
    const std::string& directory,
    const std::function<void(const std::string& name, archive_tools::Bytes& data)>& change = {},
    const std::vector<archive_tools::Entry>& extra = {});
// The text of an article entry in the archive's own form: CR LF after every line.
archive_tools::Bytes article_text(const std::vector<std::string>& lines);

}  // namespace testing_support
