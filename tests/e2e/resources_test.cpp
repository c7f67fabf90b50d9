// The shipped issue's resources as the real program loads them. A damaged issue is named before
// the program starts. A resource that fails ends the run with the program's line; the program
// leaves the working files of that step, as it always did, and the run's end takes them away
// with its private folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "archive.h"
#include "support/files.h"
#include "support/issue_copy.h"
#include "support/run_program.h"
#include "support/trace.h"

namespace {

using testing_support::copy_issue;
using testing_support::make_scratch_directory;
using testing_support::names_in;

const std::string& report = testing_support::startup_report;

// What one run leaves, seen from two sides: left_by_program comes from the trace's record of the
// program's own calls, while in_start and in_tmp are the folders as they stand on disk after the
// process has ended. The two may differ, because the run's end removes what the program left.
struct DamagedRun {
  testing_support::ProgramResult result;
  std::vector<std::string> left_by_program;
  std::vector<std::string> in_start, in_tmp;
};

// Runs the program on a copy of the issue in which the bytes of one entry are changed. The entry's
// name must match the stored name exactly; with any other name nothing is damaged and the run sees
// a whole issue.
DamagedRun run_damaged(const std::string& name, const std::string& entry,
                       const std::function<void(archive_tools::Bytes&)>& damage,
                       std::vector<std::string> arguments) {
  const std::string base = make_scratch_directory("resources-" + name);
  // The trace goes to base itself, beside these two folders, so it never shows up in their
  // listings.
  const std::string dir = base + "/start", tmp = base + "/tmp";
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(tmp);
  copy_issue(dir, [&](const std::string& stored, archive_tools::Bytes& data) {
    if (stored == entry) damage(data);
  });
  arguments.insert(arguments.begin(), {"--headless", "--trace", base + "/trace.txt"});
  DamagedRun run;
  // TMPDIR puts the run's private folder under tmp, where in_tmp can show whether it was removed.
  run.result = testing_support::run_program(arguments, dir, {"TMPDIR=" + tmp});
  run.left_by_program =
      testing_support::working_files_not_deleted(testing_support::read_trace(base + "/trace.txt"));
  run.in_start = names_in(dir);
  run.in_tmp = names_in(tmp);
  return run;
}

TEST(ShippedIssue, ADamagedFontPictureEndsTheRunAndItsWorkingFilesGoWithTheRun) {
  // The interface is loaded after the intro.
  const DamagedRun run = run_damaged(
      "damaged-fontn1", "FONTN1.PCX",
      [](auto& data) { data.resize(100); },  // cut inside its header
      {"--script", testing_support::write_script("resources", "wait 60000\n"), "NOSOUND"});
  // The startup report comes first in the output, so the damage was met only after the program had
  // started.
  EXPECT_EQ(run.result.out, report + "Font data load error.\n");
  EXPECT_EQ(run.result.status, 1);
  // FONTN0.PCX is whole but is listed too: its working file had not been deleted when the load of
  // FONTN1.PCX failed.
  EXPECT_EQ(run.left_by_program, (std::vector<std::string>{"FONTN0.PCX", "FONTN1.PCX"}));
  EXPECT_EQ(run.in_start, std::vector<std::string>{"quintra2.dat"});
  EXPECT_TRUE(run.in_tmp.empty());
}

// Only the first byte changes and the length stays the same, so the failure comes from the content
// and not from a short file.
TEST(ShippedIssue, AFontFileWithoutItsMarkerEndsTheRun) {
  const DamagedRun run =
      run_damaged("bad-marker", "HEAD.FNT", [](auto& data) { data[0] = 'm'; }, {"NOSOUND"});
  EXPECT_EQ(run.result.out, report + "Invalid Vantor FNT file\n");
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.left_by_program, std::vector<std::string>{"HEAD.FNT"});
  EXPECT_EQ(run.in_start, std::vector<std::string>{"quintra2.dat"});
  EXPECT_TRUE(run.in_tmp.empty());
}

// The archive's bytes, damaged; the record of a stored name.
std::size_t record_of(const archive_tools::Bytes& archive, const std::string& name) {
  archive_tools::Directory directory;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in functions
  // returning void.
  EXPECT_TRUE(archive_tools::read_directory(archive, directory, error)) << error;
  // The index counts from 0, while the program's messages number entries from 1; the case that
  // quotes an entry number adds 1.
  for (std::size_t i = 0; i < directory.records.size(); ++i)
    if (directory.records[i].name == name) return i;
  ADD_FAILURE() << "no " << name;
  return 0;
}
// Overwrites only the name field at the start of the record. Position, size and data stay, so the
// entry is still sound but can no longer be found under its old name.
void rename_record(archive_tools::Bytes& archive, const std::string& from, const std::string& to) {
  const std::size_t at =
      archive_tools::directory_offset + archive_tools::record_size * record_of(archive, from);
  std::string field = to;
  // Pads a short name with spaces and cuts a long one, so the copy fills exactly the name field
  // and never reaches the fields behind it.
  field.resize(archive_tools::name_field_size, ' ');
  std::copy(field.begin(), field.end(), archive.begin() + static_cast<std::ptrdiff_t>(at));
}
// Writes the value in place with its lowest byte first: 1 << 30 becomes 00 00 00 40 in
// hexadecimal.
void put_32(archive_tools::Bytes& archive, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    archive[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}
// The first record whose data the first `length` bytes do not hold.
std::string first_record_past(const archive_tools::Bytes& archive, std::size_t length) {
  archive_tools::Directory directory;
  std::string error;
  EXPECT_TRUE(archive_tools::read_directory(archive, directory, error)) << error;
  // Positions count from 1, so a record ends at position - 1 + size: one at position 1 with 10
  // bytes ends at 10 and still fits a length of 10. The search follows the directory's order, not
  // the order of the data.
  for (const auto& record : directory.records)
    if (static_cast<std::size_t>(record.position) - 1 + static_cast<std::size_t>(record.size) >
        length)
      return record.name;
  return "(none)";
}

TEST(ShippedIssue, ADamagedIssueIsNamedAtOnceBeforeTheProgramStarts) {
  archive_tools::Bytes shipped;
  std::string error;
  ASSERT_TRUE(archive_tools::read_file(testing_support::shipped_archive_path(), shipped, error))
      << error;
  const std::size_t half = shipped.size() / 2;
  struct Case {
    const char* name;
    std::function<void(archive_tools::Bytes&)> damage;
    // The arguments after --headless. They decide which entries are needed: a missing SOUND.DRV
    // stops a run with music but not one started with NoSound.
    std::vector<std::string> words;
    std::string err;  // after "quintral: quintra2.dat: "; empty: the run goes on
  };
  // Expected entry names, numbers and counts are worked out from the shipped archive, so they
  // follow its contents. The entry count is read from bytes 6 and 7, low byte first.
  const Case cases[] = {
      {"empty", [](auto& a) { a.clear(); }, {"NOSOUND"}, "too short to hold a directory (0 bytes)"},
      {"cut_in_half",
       [&](auto& a) { a.resize(half); },
       {"NOSOUND"},
       "entry " + first_record_past(shipped, half) + " ends past the end of the file"},
      {"its_last_1000_bytes_cut",
       [&](auto& a) { a.resize(shipped.size() - 1000); },
       {"NOSOUND"},
       "entry " + first_record_past(shipped, shipped.size() - 1000) +
           " ends past the end of the file"},
      {"cut_in_its_directory",
       [](auto& a) { a.resize(archive_tools::directory_offset + 3 * archive_tools::record_size); },
       {"NOSOUND"},
       "the directory of " + std::to_string(shipped[6] | shipped[7] << 8) +
           " entries ends past the end of the file"},
      {"no_entries",
       [](auto& a) { a[6] = a[7] = 0; },
       {"NOSOUND"},
       "the directory holds no entries"},
      {"an_entry_past_the_end",
       [](auto& a) {
         // Offset 16 in a record is its size; the position stays valid, so only the end is out of
         // range.
         put_32(a,
                archive_tools::directory_offset +
                    archive_tools::record_size * record_of(a, "HEAD.FNT") + 16,
                1 << 30);
       },
       {"NOSOUND"},
       "entry HEAD.FNT ends past the end of the file"},
      {"an_entry_before_the_file",
       [](auto& a) {
         // Offset 12 is the position. As positions count from 1, a 0 points one byte before the
         // file.
         put_32(a,
                archive_tools::directory_offset +
                    archive_tools::record_size * record_of(a, "QUIN2-4.PCX") + 12,
                0);
       },
       {"NOSOUND"},
       "entry QUIN2-4.PCX starts before the file"},
      {"a_name_that_is_no_file_name",
       [](auto& a) { rename_record(a, "FONTN0.PCX", "../FONTN0"); },
       {"NOSOUND"},
       "entry " + std::to_string(record_of(shipped, "FONTN0.PCX") + 1) +
           " is named \"../FONTN0\", not a file name"},
      {"the_font_missing",
       [](auto& a) { rename_record(a, "HEAD.FNT", "HEAD.FNX"); },
       {"NOSOUND"},
       "entry HEAD.FNT is missing"},
      {"an_article_missing",
       [](auto& a) { rename_record(a, "HELP.TXT", "HELP.TXX"); },
       {"NOSOUND"},
       "entry HELP.TXT is missing"},
      {"the_driver_missing_with_music",
       [](auto& a) { rename_record(a, "SOUND.DRV", "SOUND.DRX"); },
       {},
       "entry SOUND.DRV is missing"},
      {"a_song_missing_where_the_menu_may_choose_music",
       [](auto& a) { rename_record(a, "SBOMB.GDM", "SBOMB.GDX"); },
       {"nosound", "setup"},
       "entry SBOMB.GDM is missing"},
      {"the_driver_missing_without_music",
       [](auto& a) { rename_record(a, "SOUND.DRV", "SOUND.DRX"); },
       {"NoSound"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = make_scratch_directory(std::string("damaged-") + c.name);
    const std::string dir = base + "/start", tmp = base + "/tmp";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(tmp);
    // Each case damages its own copy. The shipped bytes must stay whole, since some of the damage
    // functions read their size when called.
    archive_tools::Bytes archive = shipped;
    c.damage(archive);
    ASSERT_TRUE(archive_tools::write_file_atomically(dir + "/quintra2.dat", archive, error))
        << error;
    std::vector<std::string> arguments = {"--headless"};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const auto result = testing_support::run_program(arguments, dir, {"TMPDIR=" + tmp});
    // Standard output is not compared here, because a run that goes on writes its own text there.
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
    } else {
      EXPECT_EQ(result.err, "quintral: quintra2.dat: " + c.err + "\n");
      EXPECT_EQ(result.out, "") << "named before the program starts";
      // Status 3 tells a damaged issue from a resource that fails in the running program, which
      // ends with 1.
      EXPECT_EQ(result.status, 3);
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"quintra2.dat"});
    EXPECT_TRUE(names_in(tmp).empty());
  }
}

}  // namespace
