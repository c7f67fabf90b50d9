// The issue that quintral-dat new writes to start from: a small complete issue that builds as it
// is (docs/authoring.md takes it as its worked example).
#pragma once

#include <filesystem>
#include <string>

namespace issue {

// Writes the template's files into the folder, which must be missing or empty; false with the
// reason otherwise, or when a file cannot be written.
bool write_template(const std::filesystem::path& folder, std::string& error);

}  // namespace issue
