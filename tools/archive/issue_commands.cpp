/*
 * Runs the commands that work on an issue's folder of sources: writing a template, reporting
 * problems and packing an archive. The first word picks the command; for checking and building,
 * tool defaults are filled in, leading options override them and the remaining words are handed
 * on. Both of these take the same first steps: check_issue fills the findings, and print writes
 * them to standard error. Building goes on only when no finding is an error, and then each step
 * feeds the next: entries are made from the checked issue, packed in memory and written out last.
 */
#include "issue_commands.h"

#include <cstdio>

#include "archive.h"
#include "formats/printable.h"
#include "issue_build.h"
#include "issue_files.h"
#include "issue_template.h"

namespace issue_commands {
namespace {

using safe_text::printable;

// Every line one line, whatever the sources hold.
void print(const issue::Findings& findings) {
  for (const issue::Finding& f : findings.list)
    std::fprintf(stderr, "%s\n", printable(issue::format_finding(f)).c_str());
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "quintral-dat: %s\n", printable(message).c_str());
  return 1;
}

int errors_and_warnings(const issue::Findings& findings) {
  int errors = 0, warnings = 0;
  // The conditional yields the counter itself, not a copy, so the += 1 lands in warnings or in
  // errors.
  for (const issue::Finding& f : findings.list) (f.warning ? warnings : errors) += 1;
  std::fprintf(stderr, "%d error%s, %d warning%s\n", errors, errors == 1 ? "" : "s", warnings,
               warnings == 1 ? "" : "s");
  return errors;
}

int make_new(const std::string& folder) {
  std::string error;
  if (!issue::write_template(folder, error)) return refuse(error);
  const std::string shown = printable(folder);
  std::printf(
      "%s: a new issue; build it with: quintral-dat build %s ISSUE.DAT (docs/authoring.md)\n",
      shown.c_str(), shown.c_str());
  return 0;
}

int check_sources(const std::string& folder, const issue::Tools& tools) {
  const issue::SourcesOnlyRead sources;
  issue::Findings findings;
  issue::check_issue(folder, folder, tools, findings);
  print(findings);
  return errors_and_warnings(findings) > 0 ? 1 : 0;
}

int build(const std::string& folder, const std::string& archive, const issue::Tools& tools) {
  // The archive is never written over a source of the issue, by any name.
  const issue::SourcesOnlyRead sources;
  issue::Findings findings;
  issue::Checked checked = issue::check_issue(folder, folder, tools, findings);
  print(findings);
  if (findings.has_errors()) {
    errors_and_warnings(findings);
    return refuse(folder + ": the issue has errors; no archive is made");
  }
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> made;
  std::string error;
  if (!issue::make_entries(checked, tools, made, error)) return refuse(error);
  std::vector<archive_tools::Entry> entries;
  for (auto& [name, bytes] : made) entries.push_back({name, std::move(bytes)});
  archive_tools::Bytes packed;
  if (!archive_tools::build_archive(entries, packed, error)) return refuse(folder + ": " + error);
  // The target is first touched here, after packing has succeeded, so a failure in an earlier step
  // leaves an existing archive as it was.
  if (!issue::write_output_file(archive, packed, error)) return refuse(error);
  std::printf("%s: %zu entries, %d articles\n", printable(archive).c_str(), entries.size(),
              checked.words.articles);
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& a) {
  if (a.empty()) return -1;
  if (a[0] == "new") return a.size() == 2 ? make_new(a[1]) : 2;
  if (a[0] != "check-sources" && a[0] != "build") return -1;
  issue::Tools tools;
  tools.dejavu_dir = QUINTRAL_DEFAULT_DEJAVU_DIR;
  tools.title_font = QUINTRAL_DEFAULT_TITLE_FONT;
  tools.title_font_size = QUINTRAL_DEFAULT_TITLE_SIZE;
  std::size_t i = 1;
  // An option is taken only while a word follows it as its value, and a repeated option overrides
  // the earlier one. For build --dejavu D F OUT.DAT, i goes from 1 to 3 and rest holds F and
  // OUT.DAT.
  while (i + 1 < a.size() && a[i].rfind("--", 0) == 0) {
    if (a[i] == "--dejavu") tools.dejavu_dir = a[i + 1];
    else if (a[i] == "--title-font") tools.title_font = a[i + 1];
    else return 2;
    i += 2;
  }
  const std::vector<std::string> rest(a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  if (a[0] == "check-sources" && rest.size() == 1) return check_sources(rest[0], tools);
  if (a[0] == "build" && rest.size() == 2) return build(rest[0], rest[1], tools);
  return 2;
}

}  // namespace issue_commands
