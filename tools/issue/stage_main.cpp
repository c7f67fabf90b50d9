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
//       stages every entry in STAGE (rewritten only when it changes; no other regular file stays
//       there) and packs them into ARCHIVE. With an error, an older ARCHIVE (a regular file)
//       is removed, so that no step after this one takes it for the issue.
//   TOOLS: --dejavu DIR (the drawn pictures' faces), --title-font FILE --title-size N.
//
// Every file is read and written as issue_files.h says: sources are regular files only, and no
// output is ever written over one (every output is checked before the first is written); the
// outputs are written as every output is (platform/os/output_file.h). Every message is one line,
// every byte outside printable ASCII shown as \xNN.
//
// Exit status 0 done, 1 the issue has errors (or a file cannot be written), 2 wrong command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "archive.h"
#include "formats/printable.h"
#include "issue_build.h"
#include "issue_files.h"

namespace {

namespace fs = std::filesystem;
using safe_text::printable;

int usage() {
  std::fputs(
      "usage: quintral-stage texts FOLDER GENERATED [TOOLS]\n"
      "       quintral-stage issue FOLDER STAGE ARCHIVE [TOOLS] [--cache DIR] [--raw DIR]\n"
      "TOOLS: --dejavu DIR --title-font FILE --title-size N\n",
      stderr);
  return 2;
}

void print(const issue::Findings& findings) {
  for (const issue::Finding& f : findings.list)
    std::fprintf(stderr, "%s\n", printable(issue::format_finding(f)).c_str());
}

int fail(const std::string& message) {
  std::fprintf(stderr, "quintral-stage: %s\n", printable(message).c_str());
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

// The first of the outputs that may not be written (a source of the issue, by any name), as the
// message to give before anything is written; empty when all may be.
std::string refused_output(const std::vector<std::string>& outputs) {
  for (const std::string& path : outputs)
    if (const std::string why = issue::output_refusal(path); !why.empty())
      return path + ": cannot write: " + why;
  return "";
}

// A folder for outputs, made when missing; false with the message.
bool make_folder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (!ec) return true;
  error = folder.string() + ": cannot make the folder: " + ec.message();
  return false;
}

int texts(const std::string& folder, const std::string& generated, const issue::Tools& tools) {
  const issue::SourcesOnlyRead sources;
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
  const fs::path page_folder = fs::path(generated) / "issue";
  const std::string toc = (page_folder / "toc.txt").string();
  const std::string sections = (page_folder / "sections.txt").string();
  const std::vector<std::pair<std::string, std::string>> made = {
      {(fs::path(generated) / "issue_texts.inc").string(), issue::reader_texts(read, words)},
      {(fs::path(generated) / "issue_words.cmake").string(),
       issue::words_cmake(read, words, toc, sections)},
      {(fs::path(generated) / "issue_summary.txt").string(), words.summary + "\n"},
      {toc, issue::page_toc(read)},
      {sections, issue::page_sections(read)},
  };
  std::vector<std::string> outputs;
  for (const auto& file : made) outputs.push_back(file.first);
  if (const std::string refused = refused_output(outputs); !refused.empty()) return fail(refused);
  std::string error;
  if (!make_folder(generated, error)) return fail(error);
  for (const auto& [path, text] : made) {
    // The page's copies go in a folder of their own, made once the others are written.
    if (path == toc && !make_folder(page_folder, error)) return fail(error);
    if (!issue::update_output_file(path, text, error)) return fail(error);
  }
  return 0;
}

// After an error: the older archive goes, when it is a regular file at that name (a link, a
// device or a source of the issue stays as it is).
void remove_older_archive(const std::string& archive) {
  std::error_code ec;
  if (fs::symlink_status(archive, ec).type() == fs::file_type::regular &&
      issue::output_refusal(archive).empty())
    fs::remove(archive, ec);
}

int stage(const std::string& folder, const std::string& stage_dir, const std::string& archive,
          const issue::Tools& tools) {
  const issue::SourcesOnlyRead sources;
  issue::Findings findings;
  issue::Checked checked = issue::check_issue(folder, folder, tools, findings);
  print(findings);
  if (findings.has_errors()) {
    remove_older_archive(archive);
    return fail(folder + ": the issue has errors; no archive is made");
  }
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  std::string error;
  if (!issue::make_entries(checked, tools, entries, error)) {
    remove_older_archive(archive);
    return fail(error);
  }
  std::vector<std::string> outputs;
  std::set<std::string> names;
  for (const auto& entry : entries) {
    names.insert(entry.first);
    outputs.push_back((fs::path(stage_dir) / entry.first).string());
  }
  outputs.push_back(archive);
  if (const std::string refused = refused_output(outputs); !refused.empty()) return fail(refused);
  if (!make_folder(stage_dir, error)) return fail(error);
  for (const auto& [name, bytes] : entries)
    if (!issue::update_output_file(
            (fs::path(stage_dir) / name).string(),
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
      return fail(error);
  // What an older build staged, or a step left behind, goes: the stage holds the archive's entries
  // (regular files only; a link, a folder or anything else stays as it is).
  std::error_code ec;
  for (fs::directory_iterator it(stage_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_error;
    if (it->symlink_status(type_error).type() == fs::file_type::regular &&
        names.count(it->path().filename().string()) == 0 &&
        issue::output_refusal(it->path().string()).empty()) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
  std::vector<archive_tools::Entry> archive_entries;
  for (auto& [name, bytes] : entries) archive_entries.push_back({name, std::move(bytes)});
  archive_tools::Bytes packed;
  if (!archive_tools::build_archive(archive_entries, packed, error))
    return fail(folder + ": " + error);
  if (!make_folder(fs::path(archive).parent_path(), error) ||
      !issue::write_output_file(archive, packed, error)) {
    remove_older_archive(archive);
    return fail(error);
  }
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
  if (a.size() >= 4 && a[0] == "issue" && options(a, 4, tools))
    return stage(a[1], a[2], a[3], tools);
  return usage();
}
