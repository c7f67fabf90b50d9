// The content checker of the issue build: the table of contents, the issue's texts and every
// article are tested against the rules the reader relies on, before anything is packed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace content {

// One finding: the source file, its physical line (1-based; 0 when the file as a whole is
// meant), the text, and whether it is only a warning (warnings do not fail the build).
struct Finding {
    std::string file;
    int line = 0;
    std::string message;
    bool warning = false;
};

// "file:line: message", or "file:line: warning: message" for a warning.
std::string format_finding(const Finding& f);

// Checks the whole issue: the table of contents (toc), the texts file (texts), the article
// sources named by the table in articles_dir (lower-case entry names, LF line ends) and the
// picture entries that links name in stage_dir (upper-case stored names). When stage_dir holds
// HEAD.FNT the article titles are measured in that font; otherwise by their length only.
// Returns every finding in file order; the issue passes when none is an error.
std::vector<Finding> check_issue(const std::filesystem::path& toc,
                                 const std::filesystem::path& texts,
                                 const std::filesystem::path& articles_dir,
                                 const std::filesystem::path& stage_dir);

// True when a finding of the list is an error (not a warning).
bool has_errors(const std::vector<Finding>& findings);

}  // namespace content
