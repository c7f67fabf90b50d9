// quintral-dat: lists, extracts, packs and checks an issue archive, for people who edit an issue.
//
//   quintral-dat list ARCHIVE          one line per record: name, size, position
//   quintral-dat extract ARCHIVE NAME  the entry the reader would find for NAME, written into
//                                      the current folder under its stored name
//   quintral-dat pack DIR ARCHIVE      every regular file of DIR, sorted by name
//   quintral-dat check ARCHIVE         every structural problem, one line each
//   quintral-dat edition [--reader PAGE] [--site-url URL] [--music-cache DIR] ARCHIVE FOLDER
//                                      the issue as plain web pages in FOLDER (tools/edition/
//                                      edition.h); with --reader every page links to the live
//                                      reader's PAGE (relative to FOLDER) at the same place;
//                                      with --site-url (where FOLDER is published, http:// or
//                                      https://) a sitemap and canonical links; with
//                                      --music-cache DIR the rendered music is kept in DIR
//                                      between builds. Dated today, or by SOURCE_DATE_EPOCH
//                                      when set.
//   quintral-dat new / check-sources / build
//                                      an issue's folder of sources (issue_commands.h)
//
// An archive is read as the reader reads its issue: a regular file only, refused at once
// otherwise (a FIFO, a device), its size checked first, its entries read where they lie. list,
// extract and edition refuse an archive whose count is 0 or less, whose directory the file does
// not hold, or whose entries overlap the directory or each other; check reports those with the
// rest. Every file is written as every output is (platform/os/output_file.h: a new file renamed
// into place, a link at the target replaced, never followed), and never over the archive read.
//
// Exit status: 0 done (check: no problem; edition: written, what the archive lacks noted), 1
// refused or problems found, 2 wrong command line. Messages go to standard error, one line each,
// every byte of a name or path outside printable ASCII shown as \xNN; list and check write their
// report to standard output, edition a summary.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "archive.h"
#include "edition.h"
#include "formats/printable.h"
#include "issue_commands.h"
#include "platform/os/output_file.h"

namespace {

using namespace archive_tools;
using safe_text::printable;

int usage() {
  std::fputs(
      "usage: quintral-dat list ARCHIVE\n"
      "       quintral-dat extract ARCHIVE NAME\n"
      "       quintral-dat pack DIR ARCHIVE\n"
      "       quintral-dat check ARCHIVE\n"
      "       quintral-dat edition [--reader PAGE] [--site-url URL] [--music-cache DIR] ARCHIVE "
      "FOLDER\n"
      "       quintral-dat new FOLDER\n"
      "       quintral-dat check-sources [--dejavu DIR] [--title-font FILE] FOLDER\n"
      "       quintral-dat build [--dejavu DIR] [--title-font FILE] FOLDER ARCHIVE\n",
      stderr);
  return 2;
}

// One line on standard error, whatever names and paths it quotes.
int refuse(const std::string& message) {
  std::fprintf(stderr, "quintral-dat: %s\n", printable(message).c_str());
  return 1;
}

// Opens the archive as the reader opens its issue and refuses what is damaged beyond reading
// (ArchiveFile::damage); list, extract and edition read nothing else.
bool open_readable(const std::string& path, ArchiveFile& archive, std::string& error) {
  if (!archive.open(path, error)) return false;
  if (const std::string damage = archive.damage(); !damage.empty()) {
    error = path + ": " + damage;
    return false;
  }
  return true;
}

int list(const std::string& path) {
  ArchiveFile archive;
  std::string error;
  if (!open_readable(path, archive, error)) return refuse(error);
  for (const Record& r : archive.directory().records) {
    // Names the reader can find print bare; any other shows its bytes in quotes.
    const std::string name = field_problem(r.field).empty() ? r.name : shown_name(r.field);
    std::printf("%-12s %10d %10d\n", name.c_str(), r.size, r.position);
  }
  return 0;
}

int extract(const std::string& path, const std::string& requested) {
  // The reader upper-cases a request; anything else that is not a plain name is refused here.
  if (const std::string problem = name_problem(lookup_key(requested)); !problem.empty())
    return refuse(shown_name(requested) + ": " + problem);
  ArchiveFile archive;
  std::string error;
  if (!open_readable(path, archive, error)) return refuse(error);
  // The entry is never written over the archive itself, whatever it is named.
  const os::ReadOnlyInput archive_only_read(archive.fd(), "it is the archive being read");
  const Record* record = find_entry(archive.directory(), requested);
  if (record == nullptr) return refuse(path + ": no entry " + shown_name(requested));
  if (const std::string problem = field_problem(record->field); !problem.empty())
    return refuse(path + ": " + shown_name(record->field) + ": " + problem);
  if (!archive.write_entry(*record, record->name, error)) return refuse(error);
  return 0;
}

int pack(const std::string& folder, const std::string& path) {
  std::vector<Entry> entries;
  std::string error;
  if (!entries_from_folder(folder, path, entries, error)) return refuse(error);
  Bytes archive;
  if (!build_archive(entries, archive, error)) return refuse(folder + ": " + error);
  if (!write_file_atomically(path, archive, error)) return refuse(error);
  return 0;
}

int check(const std::string& path) {
  ArchiveFile archive;
  std::string error;
  if (!archive.open(path, error)) return refuse(error);
  const std::vector<std::string> problems =
      check_directory(archive.directory(), archive.size(), archive.directory_error());
  const std::string shown_path = printable(path);
  for (const std::string& p : problems)
    std::printf("%s: %s\n", shown_path.c_str(), printable(p).c_str());
  if (!problems.empty()) return 1;
  std::printf("%s: %d entries, no problems\n", shown_path.c_str(), archive.directory().count);
  return 0;
}

int make_edition(const std::string& path, const std::string& folder,
                 const edition::Options& options) {
  edition::Report report;
  std::string error;
  const bool written = edition::write_edition(path, folder, options, report, error);
  for (const std::string& note : report.notes)
    std::fprintf(stderr, "quintral-dat: %s\n", printable(path + ": " + note).c_str());
  if (!written) return refuse(error);
  std::printf("%s: %d articles, %d pictures, %d pieces of music\n", printable(folder).c_str(),
              report.articles, report.pictures, report.music);
  return 0;
}

// The day the edition is made (UTC), YYYY-MM-DD: SOURCE_DATE_EPOCH's when that is set, so that
// a build can be made again the same.
std::string edition_date() {
  std::time_t t = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0' && seconds >= 0) t = static_cast<std::time_t>(seconds);
  }
  std::tm day{};
  gmtime_r(&t, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

// edition [--reader PAGE] [--site-url URL] [--music-cache DIR] ARCHIVE FOLDER
int edition_command(const std::vector<std::string>& a) {
  edition::Options options;
  std::size_t i = 1;
  for (; i + 2 < a.size(); i += 2) {
    if (a[i] == "--reader" && !a[i + 1].empty()) {
      options.reader_page = a[i + 1];
    } else if (a[i] == "--music-cache" && !a[i + 1].empty()) {
      options.music_cache = a[i + 1];
    } else if (a[i] == "--site-url" &&
               (a[i + 1].rfind("https://", 0) == 0 || a[i + 1].rfind("http://", 0) == 0) &&
               a[i + 1].find_first_of(" \"<>") == std::string::npos) {
      options.site_url = a[i + 1];
      if (options.site_url.back() != '/') options.site_url += '/';
    } else {
      return usage();
    }
  }
  if (i + 2 != a.size()) return usage();
  options.made_by = std::string("quintral-dat ") + QUINTRAL_VERSION;
  options.date = edition_date();
  return make_edition(a[i], a[i + 1], options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "list") return list(a[1]);
  if (a.size() == 3 && a[0] == "extract") return extract(a[1], a[2]);
  if (a.size() == 3 && a[0] == "pack") return pack(a[1], a[2]);
  if (a.size() == 2 && a[0] == "check") return check(a[1]);
  if (!a.empty() && a[0] == "edition") return edition_command(a);
  if (const int status = issue_commands::run(a); status >= 0) return status == 2 ? usage() : status;
  return usage();
}
