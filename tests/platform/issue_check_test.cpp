// The check of the issue archive before a run: its directory, its records and the entries the
// reader cannot run without, on archives made here; the table of contents' entries as the
// program reads them; the words that decide whether the music's entries are needed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "browser/table_of_contents.h"
#include "common/state.h"
#include "platform/hosts/launcher/issue_check.h"
#include "support/run_program.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Record {
  std::string field;          // the 12-byte name field, padded with blanks here
  std::int32_t position = 0;  // 0: where its data (10 bytes) is
  std::int32_t size = 10;
};

void put(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// The records given, then every entry the reader needs (10 bytes each) but those left out, then
// the records after; the count is theirs unless given.
Bytes archive_of(const std::vector<Record>& before, const std::vector<std::string>& left_out = {},
                 int count = -1, const std::vector<Record>& after = {}) {
  std::vector<Record> records = before;
  std::vector<std::string> needed = {"SOUND.DRV",   "Q2INTRO.GDM",  "HEAD.FNT",   "QUINTRA2.PCX",
                                     "8BITFTW.GDM", "QUIN2MS1.PCX", "FONTN0.PCX", "FONTN1.PCX",
                                     "QUIN2-4.PCX", "SBOMB.GDM"};
  for (std::string entry : machine::table_of_contents_entries()) {
    for (char& ch : entry) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    needed.push_back(entry);
  }
  for (const std::string& name : needed)
    if (std::find(left_out.begin(), left_out.end(), name) == left_out.end())
      records.push_back({name});
  records.insert(records.end(), after.begin(), after.end());
  Bytes b(8 + 20 * records.size(), 0);
  const int n = count >= 0 ? count : static_cast<int>(records.size());
  b[6] = static_cast<std::uint8_t>(n & 0xFF);
  b[7] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string field = records[i].field;
    if (field.size() < 12) field.resize(12, ' ');
    std::copy_n(field.begin(), 12, b.begin() + static_cast<std::ptrdiff_t>(8 + 20 * i));
    put(b, 8 + 20 * i + 12,
        records[i].position != 0 ? records[i].position : static_cast<std::int32_t>(b.size() + 1));
    put(b, 8 + 20 * i + 16, records[i].size);
    if (records[i].position == 0) b.resize(b.size() + 10, 'x');
  }
  return b;
}

std::string damage_of(const Bytes& archive, bool with_sound = true) {
  const std::string path = testing_support::make_scratch_directory("issue-check") + "/quintra2.dat";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()),
             static_cast<std::streamsize>(archive.size()));
  const int fd = ::open(path.c_str(), O_RDONLY);
  const std::string damage = machine::issue_damage(fd, "quintra2.dat", with_sound);
  ::close(fd);
  return damage;
}

TEST(IssueCheck, NamesTheFirstFaultOfTheArchiveAndTheEntryItConcerns) {
  const Bytes sound = archive_of({});
  struct Case {
    const char* name;
    Bytes archive;
    bool with_sound;
    std::string damage;  // after "quintra2.dat: "; empty when sound
  };
  Bytes cut_record = sound;
  cut_record.resize(8 + 20 * 2 + 7);
  Bytes ends_at_the_end = archive_of({{"END.TXT", 1, 1}});
  put(ends_at_the_end, 8 + 12, static_cast<std::int32_t>(ends_at_the_end.size()));
  const Case cases[] = {
      {"sound", sound, true, ""},
      {"short", Bytes(7, 0), true, "too short to hold a directory (7 bytes)"},
      {"no_entries", archive_of({}, {}, 0), true, "the directory holds no entries"},
      {"a_negative_count", archive_of({}, {}, 0xFFFF), true, "the directory holds no entries"},
      {"directory_cut", cut_record, true,
       "the directory of " + std::to_string(sound[6] | sound[7] << 8) +
           " entries ends past the end of the file"},
      {"a_negative_size", archive_of({{"A.TXT", 9, -5}}), true, "entry A.TXT has a negative size"},
      {"position_before", archive_of({{"A.TXT", -3, 1}}), true,
       "entry A.TXT starts before the file"},
      {"past_the_end", archive_of({{"A.TXT", 1, 1 << 30}}), true,
       "entry A.TXT ends past the end of the file"},
      {"zero_padded", archive_of({{std::string("A.TXT\0\0\0\0\0\0\0", 12), 1, 1}}), true,
       "entry 1 is named \"A.TXT\\x00\\x00\\x00\\x00\\x00\\x00\\x00\", not a file name"},
      {"a_path", archive_of({{"../A", 1, 1}}), true, "entry 1 is named \"../A\", not a file name"},
      // A byte from 0x80 up (0x9B is a terminal's CSI) and a character DOS refuses are no plain
      // name either, as quintral-dat check says; the line shows the bytes escaped.
      {"a_byte_past_ascii", archive_of({{"A\x9B[2J.TXT", 1, 1}}), true,
       "entry 1 is named \"A\\x9B[2J.TXT\", not a file name"},
      {"a_wildcard", archive_of({{"A*.TXT", 1, 1}}), true,
       "entry 1 is named \"A*.TXT\", not a file name"},
      {"a_quote", archive_of({{"A\"B", 1, 1}}), true,
       "entry 1 is named \"A\\\"B\", not a file name"},
      {"the_font_missing", archive_of({}, {"HEAD.FNT"}), true, "entry HEAD.FNT is missing"},
      {"a_lower_case_font", archive_of({{"head.fnt", 1, 1}}, {"HEAD.FNT"}), true,
       "entry HEAD.FNT is missing"},
      {"the_help_missing", archive_of({}, {"HELP.TXT"}), true, "entry HELP.TXT is missing"},
      {"a_song_missing", archive_of({}, {"SBOMB.GDM"}), true, "entry SBOMB.GDM is missing"},
      {"a_song_missing_without_music",
       archive_of({}, {"SBOMB.GDM", "SOUND.DRV", "Q2INTRO.GDM", "8BITFTW.GDM"}), false, ""},
  };
  // A record whose data ends exactly at the end of the file is sound; one byte further is not.
  EXPECT_EQ(damage_of(ends_at_the_end), "");
  put(ends_at_the_end, 8 + 16, 2);
  EXPECT_EQ(damage_of(ends_at_the_end),
            "quintra2.dat: entry END.TXT ends past the end of the file");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(damage_of(c.archive, c.with_sound),
              c.damage.empty() ? "" : "quintra2.dat: " + c.damage);
  }
}

TEST(IssueCheck, OnlyTheFirst1638RecordsAreLookedAt) {
  const std::size_t needed = 10 + machine::table_of_contents_entries().size();
  std::vector<Record> fill(1638 - needed, Record{"FILL.TXT", 1, 1});
  fill.push_back({"../PAST", 1, 1});  // record 1639, which the program never reaches
  EXPECT_EQ(damage_of(archive_of({}, {}, 1639, fill)), "");
  // Entries past them are not found.
  std::vector<Record> first(1638, Record{"FILL.TXT", 1, 1});
  EXPECT_EQ(damage_of(archive_of(first, {}, 1638 + static_cast<int>(needed))),
            "quintra2.dat: entry SOUND.DRV is missing");
}

TEST(IssueCheck, TheTableOfContentsEntriesAreThoseTheProgramReads) {
  allocate_tables();
  read_table_of_contents();
  std::vector<std::string> program;
  for (int s = 1; s <= 7; ++s)
    for (int a = 1; a <= section_counts[static_cast<std::size_t>(s)]; ++a)
      program.push_back(article_entries[static_cast<std::size_t>(s)][static_cast<std::size_t>(a)]);
  EXPECT_EQ(machine::table_of_contents_entries(), program);
}

TEST(IssueCheck, TheMusicsEntriesAreNeededUnlessNoSoundRulesItOut) {
  struct Case {
    std::vector<std::string> words;
    bool music;
  };
  const Case cases[] = {
      {{}, true},
      {{"NOSOUND"}, false},
      {{"x", "nosound"}, false},
      {{"NoSoundPlease"}, false},  // found anywhere in the line, as the program reads it
      {{"NO", "SOUND"}, true},
      {{"NOSOUND", "SETUP"}, true},  // the menu may still choose a card
      {{"setup"}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(machine::words_may_play_music(c.words), c.music) << testing::PrintToString(c.words);
}

}  // namespace
