// quintral-stage: the issue build's steps, as the CMake build runs them.
//
//   quintral-stage texts FOLDER GENERATED [TOOLS]
//       the reader's compiled-in texts (GENERATED/issue_texts.inc), the issue's words for the
//       package and the page (GENERATED/issue_words.cmake, and the package's summary line in
//       GENERATED/issue_summary.txt) and the table and sections' names as
//       the page reads them (GENERATED/issue/toc.txt, sections.txt); each file is rewritten only
//       when it changes. When the issue's text files have a fault, every problem of the issue is
//       reported and nothing is written.
//   quintral-stage issue FOLDER STAGE ARCHIVE [TOOLS] [--cache DIR] [--raw DIR]
//       checks the whole issue (every problem, each with file:line[:column]); without an error,
//       stages every entry in STAGE (rewritten only when it changes; nothing else stays there)
//       and packs them into ARCHIVE. With an error, ARCHIVE is removed.
//   TOOLS: --dejavu DIR (the drawn pictures' faces), --title-font FILE --title-size N.
//
// Exit status 0 done, 1 the issue has errors (or a file cannot be written), 2 wrong command line.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "archive.h"
#include "issue_build.h"
#include "output_file.h"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::fputs(
      "usage: quintral-stage texts FOLDER GENERATED [TOOLS]\n"
      "       quintral-stage issue FOLDER STAGE ARCHIVE [TOOLS] [--cache DIR] [--raw DIR]\n"
      "TOOLS: --dejavu DIR --title-font FILE --title-size N\n",
      stderr);
  return 2;
}

void print(const issue::Findings& findings) {
  for (const issue::Finding& f : findings.list) std::fprintf(stderr, "%s\n", issue::format_finding(f).c_str());
}

int fail(const std::string& message) {
  std::fprintf(stderr, "quintral-stage: %s\n", message.c_str());
  return 1;
}

bool options(const std::vector<std::string>& a, std::size_t from, issue::Tools& tools) {
  for (std::size_t i = from; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) return false;
    const std::string& value = a[i + 1];
    if (a[i] == "--dejavu") tools.dejavu_dir = value;
    else if (a[i] == "--title-font") tools.title_font = value;
    else if (a[i] == "--title-size") tools.title_font_size = std::atoi(value.c_str());
    else if (a[i] == "--cache") tools.cache_dir = value;
    else if (a[i] == "--raw") tools.raw_dir = value;
    else return false;
  }
  return tools.title_font_size >= 6 && tools.title_font_size <= 64;
}

int texts(const std::string& folder, const std::string& generated, const issue::Tools& tools) {
  issue::Findings findings;
  const issue::Issue read = issue::read_issue(folder, folder, findings);
  if (findings.has_errors()) {
    // The build stops here: say everything that is wrong with the issue at once.
    issue::Findings all;
    issue::check_issue(folder, folder, tools, all);
    print(all);
    return fail(folder + ": the issue has errors; the reader's texts are not made");
  }
  const issue::Words words = issue::words_of(read);
  const std::string toc = (fs::path(generated) / "issue" / "toc.txt").string();
  const std::string sections = (fs::path(generated) / "issue" / "sections.txt").string();
  std::error_code ec;
  fs::create_directories(fs::path(generated) / "issue", ec);
  std::string error;
  if (!issue::update_output_file((fs::path(generated) / "issue_texts.inc").string(), issue::reader_texts(read, words), error) ||
      !issue::update_output_file((fs::path(generated) / "issue_words.cmake").string(),
                                 issue::words_cmake(read, words, toc, sections), error) ||
      !issue::update_output_file((fs::path(generated) / "issue_summary.txt").string(), words.summary + "\n", error) ||
      !issue::update_output_file(toc, issue::page_toc(read), error) ||
      !issue::update_output_file(sections, issue::page_sections(read), error))
    return fail(error);
  return 0;
}

int stage(const std::string& folder, const std::string& stage_dir, const std::string& archive, const issue::Tools& tools) {
  std::error_code ec;
  fs::remove(archive, ec);
  issue::Findings findings;
  issue::Checked checked = issue::check_issue(folder, folder, tools, findings);
  print(findings);
  if (findings.has_errors()) return fail(folder + ": the issue has errors; no archive is made");
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  std::string error;
  if (!issue::make_entries(checked, tools, entries, error)) return fail(error);
  fs::create_directories(stage_dir, ec);
  std::set<std::string> names;
  for (const auto& [name, bytes] : entries) {
    names.insert(name);
    if (!issue::update_output_file((fs::path(stage_dir) / name).string(),
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
      return fail(error);
  }
  // What an older build staged, or a step left behind, goes: the stage holds the archive's entries.
  for (fs::directory_iterator it(stage_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_error;
    if (it->is_regular_file(type_error) && names.count(it->path().filename().string()) == 0) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
  std::vector<archive_tools::Entry> archive_entries;
  for (auto& [name, bytes] : entries) archive_entries.push_back({name, std::move(bytes)});
  archive_tools::Bytes packed;
  if (!archive_tools::build_archive(archive_entries, packed, error)) return fail(folder + ": " + error);
  fs::create_directories(fs::path(archive).parent_path(), ec);
  if (!issue::write_output_file(archive, packed, error)) return fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  issue::Tools tools;
  tools.dejavu_dir = QUINTRAL_DEFAULT_DEJAVU_DIR;
  tools.title_font = QUINTRAL_DEFAULT_TITLE_FONT;
  tools.title_font_size = QUINTRAL_DEFAULT_TITLE_SIZE;
  if (a.size() >= 3 && a[0] == "texts" && options(a, 3, tools)) return texts(a[1], a[2], tools);
  if (a.size() >= 4 && a[0] == "issue" && options(a, 4, tools)) return stage(a[1], a[2], a[3], tools);
  return usage();
}
