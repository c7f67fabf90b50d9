/*
 * Checks an open issue archive from the outside in: the header, then the directory, then each
 * record in it, and last the names a run needs. Each stage relies on the one before, and the first
 * fault ends the check with a line of text; an empty text means every stage passed. The tests on
 * the command line words tell a caller whether music may play or the set-up is asked for, and the
 * table of contents adds its articles to the needed names.
 */
#include "platform/hosts/launcher/issue_check.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "formats/archive_format.h"
#include "formats/ascii_case.h"
#include "issue_texts.inc"
#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "platform/os/files.h"

namespace machine {
namespace {

// Kept whole in the program: a literal copied in pieces of known length leaves the piece
// ", not a file nam" among its strings, which lintian's spelling check takes for a misspelling.
[[gnu::noipa]] const char* not_a_file_name() { return ", not a file name"; }

// The entries every run reads, and those only a run with music reads, in the order of a run.
struct NeededEntry {
  const char* name;
  bool music;
};
constexpr NeededEntry needed_entries[] = {
    {"SOUND.DRV", true},    {"q2intro.gdm", true},   {"head.fnt", false},   {"quintra2.pcx", false},
    {"8bitftw.gdm", true},  {"quin2ms1.pcx", false}, {"fontn0.pcx", false}, {"fontn1.pcx", false},
    {"quin2-4.pcx", false}, {"sbomb.gdm", true},
};

std::string upper_case(std::string_view text) { return ascii::to_upper(text); }

// Reads count bytes at the offset; false when the file ends before them or cannot be read.
bool read_exactly(int fd, std::int64_t offset, void* buffer, std::size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  // A read may give fewer bytes than asked for, so each pass goes on from where the last one
  // stopped. A result of zero must end the loop as an error does, or a file that is too short
  // would keep it turning for ever.
  while (done < count) {
    const std::int64_t got =
        os::read_at(fd, offset + static_cast<std::int64_t>(done), bytes + done, count - done);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::vector<std::string> table_of_contents_entries() {
  std::size_t wanted = 0;
  // A negative count adds nothing; cast as it is, it would wrap to a huge number. Counts of 3, -1
  // and 2 want 5 entries.
  for (const int count : issue_article_counts)
    wanted += static_cast<std::size_t>(std::max(count, 0));
  // The smaller of the two numbers is used, so counts that ask for more than the table has cannot
  // move the end of the range past the array.
  const std::size_t available = std::size(issue_article_entries);
  return {std::begin(issue_article_entries),
          std::begin(issue_article_entries) +
              static_cast<std::ptrdiff_t>(std::min(wanted, available))};
}

bool words_may_play_music(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += upper_case(word) + " ";
  // SETUP outweighs NOSOUND: "nosound setup" gives true, "nosound" alone false, and no words at
  // all true. The blank after each word keeps "no" "sound" from matching.
  return line.find("SETUP") != std::string::npos || line.find("NOSOUND") == std::string::npos;
}

bool words_ask_for_setup(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += upper_case(word) + " ";
  return line.find("SETUP") != std::string::npos;
}

std::string issue_damage(int fd, const std::string& shown_name, bool with_sound) {
  const std::string file = printable(shown_name) + ": ";
  os::FileInfo info;
  if (!os::look_at(fd, info)) return file + os::error_text();
  const std::int64_t length = info.size;

  std::uint8_t header[archive_format::directory_offset] = {};
  if (!read_exactly(fd, 0, header, sizeof header))
    return file + "too short to hold a directory (" + std::to_string(length) + " bytes)";
  const std::int16_t count = archive_format::entry_count(header);
  // The count is signed, so a stored 40000 reads as -25536 and stops here, before the cast below
  // could turn it into a huge size.
  if (count <= 0) return file + "the directory holds no entries";
  // Only the records the reader reaches are read and judged.
  const auto reachable =
      static_cast<std::size_t>(std::min<std::int32_t>(count, archive_format::max_entries));
  std::vector<std::uint8_t> directory(reachable * archive_format::record_size);
  // With a count of 2000 only 1638 records are wanted: 32760 bytes from offset 8, so the file must
  // have at least 32768.
  if (static_cast<std::int64_t>(archive_format::directory_offset + directory.size()) > length ||
      !read_exactly(fd, archive_format::directory_offset, directory.data(), directory.size()))
    return file + "the directory of " + std::to_string(count) +
           " entries ends past the end of the file";

  archive_format::Directory entries{count, {}};
  for (std::size_t i = 0; i < reachable; ++i) {
    archive_format::Record record =
        archive_format::record_from(std::span(directory)
                                        .subspan(i * archive_format::record_size)
                                        .first<archive_format::record_size>());
    const std::string entry = "entry " + printable(record.name);
    // The name is tested first, as the later messages identify the entry by it; a bad one is
    // reported with its number, counted from 1.
    if (!is_plain_file_name(record.name))
      return file + "entry " + std::to_string(i + 1) + " is named " +
             archive_format::shown_name(record.name) + not_a_file_name();
    if (record.size < 0) return file + entry + " has a negative size";
    if (record.position < 1) return file + entry + " starts before the file";
    // Negative sizes are already ruled out, since one would lower the sum and slip through. The
    // sum is made in 64 bits so that two large 32-bit values cannot overflow. In a file of 10
    // bytes, position 1 with size 10 ends at 10 and passes; position 2 ends at 11 and fails.
    if (std::int64_t{record.position} - 1 + record.size > length)
      return file + entry + " ends past the end of the file";
    entries.records.push_back(std::move(record));
  }

  std::vector<std::string> needed;
  for (const NeededEntry& e : needed_entries)
    if (with_sound || !e.music) needed.emplace_back(e.name);
  for (const std::string& article : table_of_contents_entries()) needed.push_back(article);
  // When several entries are missing, the order of this list decides which is named: the fixed
  // ones first, then the articles.
  for (const std::string& name : needed)
    if (archive_format::find_entry(entries, name) == nullptr)
      return file + "entry " + printable(archive_format::lookup_key(name)) + " is missing";
  return {};
}

}  // namespace machine
