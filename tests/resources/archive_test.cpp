// extract_entry on archives made here, byte by byte, including damaged ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/archive.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::file_bytes;
using testing_support::names_in;

// A position or size left at 0 asks make_archive to fill it in, but only when the record has
// matching data. Without data both numbers are stored as they stand, which is how the tests below
// get deliberate zeros into a directory.
struct Record {
  std::string name;  // the 12-byte field as stored (padded here with blanks unless given 12)
  std::int32_t position = 0;
  std::int32_t size = 0;
};

// Little-endian. The cast to unsigned comes before the shift so that negative values keep their
// bit pattern: -5 is stored as FB FF FF FF. The four bytes must already exist in b.
void put32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// An archive with the records given and data appended after the directory. A record whose
// position is 0 gets the position of its data; its size is that of the data.
Bytes make_archive(std::vector<Record> records, const std::vector<Bytes>& data,
                   std::int16_t count_override = 0, bool use_override = false) {
  // A 6-byte signature and a 2-byte count, then 20 bytes a record: 12 of name, 4 of position, 4 of
  // size. With two records the data starts at offset 48.
  const std::size_t directory_end = 8 + 20 * records.size();
  Bytes b(directory_end, 0);
  std::copy_n("QNTRL2", 6, b.begin());
  // The override lets the header disagree with the number of records really written.
  const std::int16_t count =
      use_override ? count_override : static_cast<std::int16_t>(records.size());
  b[6] = static_cast<std::uint8_t>(count & 0xFF);
  b[7] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
  for (std::size_t i = 0; i < records.size(); ++i) {
    Record& r = records[i];
    const std::size_t at = 8 + 20 * i;
    std::string field = r.name;
    // Also cuts a name longer than 12, so the copy below never runs into the position.
    field.resize(12, ' ');
    std::copy(field.begin(), field.end(), b.begin() + static_cast<long>(at));
    if (i < data.size()) {
      // Positions count from 1, and b.size() must be read before the insert: the first entry
      // behind two records gets 49.
      if (r.position == 0) r.position = static_cast<std::int32_t>(b.size() + 1);
      if (r.size == 0) r.size = static_cast<std::int32_t>(data[i].size());
      b.insert(b.end(), data[i].begin(), data[i].end());
    }
    // Written by index because the insert above may have moved the vector's storage.
    put32(b, at + 12, r.position);
    put32(b, at + 16, r.size);
  }
  return b;
}

// The i / 251 term keeps the bytes from repeating every 256: with seed 1, byte 0 is 1 but byte 256
// is 2. A copy shifted by a whole 256 bytes would therefore still be noticed.
Bytes pattern(std::size_t n, std::uint8_t seed = 1) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return b;
}

// Replaces any older file. The temporary stream closes at the end of the statement, so the bytes
// are on disk before extract_entry looks for them.
void write_file(const std::string& name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class ArchiveTest : public ::testing::Test {
 protected:
  // The tests use bare file names, so each one runs with its own scratch folder as the current
  // directory. The old directory is saved first for TearDown to restore.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = testing_support::make_scratch_directory(std::string("archive-") + info->name());
    old = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override { fs::current_path(old); }

  testing_support::MachineFixture machine;
  std::string dir;
  fs::path old;
};

TEST_F(ArchiveTest, RequestInAnyCaseMakesTheWorkingFileUnderTheStoredName) {
  const Bytes module = pattern(1234);
  // The wanted entry is second, so the lookup has to pass over a record that does not match.
  write_file("quintra2.dat", make_archive({{"SOUND.DRV"}, {"Q2INTRO.GDM"}}, {pattern(10), module}));
  extract_entry("q2intro.gdm");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"Q2INTRO.GDM", "quintra2.dat"}));
  EXPECT_EQ(file_bytes("Q2INTRO.GDM"), module);
}

TEST_F(ArchiveTest, PiecesOfTenThousandBytes) {
  // Lengths on both sides of one full piece, the empty entry, and 25000 for two full pieces and a
  // half one.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{9999},
                                 std::size_t{10000}, std::size_t{10001}, std::size_t{25000}}) {
    const Bytes data = pattern(size, static_cast<std::uint8_t>(size));
    // Something after the entry, so that a copy that kept too much would show.
    write_file("quintra2.dat", make_archive({{"A.TXT"}, {"B.TXT"}}, {data, pattern(20000, 99)}));
    extract_entry("a.txt");
    ASSERT_TRUE(fs::exists("A.TXT")) << size;
    EXPECT_EQ(file_bytes("A.TXT"), data) << size;
    // Without this the next round's existence check could be met by the file of this round.
    fs::remove("A.TXT");
  }
}

TEST_F(ArchiveTest, TwelveCharacterNameHasNoPaddingAndStillMatches) {
  const Bytes logo = pattern(300);
  write_file("quintra2.dat", make_archive({{"QUINTRA2.PCX"}}, {logo}));
  extract_entry("quintra2.pcx");
  EXPECT_EQ(file_bytes("QUINTRA2.PCX"), logo);
}

TEST_F(ArchiveTest, NamesThatNeverMatch) {
  std::string zero_padded = "HELP.TXT";
  zero_padded.resize(12, '\0');
  write_file("quintra2.dat",
             make_archive({{zero_padded}, {"lower.txt"}, {"X.TXT"}, {"ABCDEFGH.TXT"}},
                          {pattern(5), pattern(5), pattern(5), pattern(5)}));
  // Upper-casing applies to the request and not to the stored name, so "lower.txt" misses its own
  // record. A trailing blank is not taken for padding, and the 13-character request is not cut
  // down to the 12 that are stored.
  for (const char* request : {"help.txt", "lower.txt", "x.txt ", "abcdefgh.txt1", "", " x.txt"})
    extract_entry(request);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"quintra2.dat"}));
}

TEST_F(ArchiveTest, FirstOfTwoRecordsOfTheSameNameWins) {
  const Bytes first = pattern(40, 1), second = pattern(50, 2);
  write_file("quintra2.dat", make_archive({{"SAME.TXT"}, {"SAME.TXT"}}, {first, second}));
  extract_entry("same.txt");
  EXPECT_EQ(file_bytes("SAME.TXT"), first);
}

TEST_F(ArchiveTest, PositionOneIsTheFirstByteOfTheArchive) {
  // The explicit position and size survive because no data is passed. The entry is the header
  // itself: the signature and a count of 1.
  Bytes archive = make_archive({{"HEAD.BIN", 1, 8}}, {});
  write_file("quintra2.dat", archive);
  extract_entry("head.bin");
  EXPECT_EQ(file_bytes("HEAD.BIN"), Bytes(archive.begin(), archive.begin() + 8));
}

// The run's own working file of that name, left by an earlier step, is replaced whole. Any other
// file of that name is never written: the run ends with the run time's line.
TEST_F(ArchiveTest, AnOlderFileOfTheSameNameIsReplacedWholeWhenItIsTheRunsOwn) {
  // Far longer than the 77 bytes that follow, so a leftover tail would show.
  write_file("quintra2.dat", make_archive({{"NOTE.TXT"}}, {pattern(50000, 3)}));
  extract_entry("note.txt");
  const Bytes data = pattern(77);
  write_file("quintra2.dat", make_archive({{"NOTE.TXT"}}, {data}));
  extract_entry("NOTE.TXT");
  EXPECT_EQ(file_bytes("NOTE.TXT"), data) << "nothing of the old bytes follows";

  // Put there by the test and not by extract_entry, so the run does not count it as its own.
  write_file("OTHER.TXT", pattern(30000, 4));
  write_file("quintra2.dat", make_archive({{"OTHER.TXT"}}, {data}));
  try {
    extract_entry("other.txt");
    ADD_FAILURE() << "a file that is not the run's was written";
  } catch (const machine::RunTimeFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "cannot create OTHER.TXT: access denied (a file of that name is there that this run "
              "did not make)");
  }
  // The refusal has to come before the file is opened for writing, or it would already be emptied.
  EXPECT_EQ(file_bytes("OTHER.TXT"), pattern(30000, 4));
}

TEST_F(ArchiveTest, MissingArchiveOrCountOfZeroOrLessHasNoEntries) {
  extract_entry("a.txt");
  EXPECT_TRUE(fs::is_empty(dir)) << "a missing archive must not be created";
  // The record and its data are intact; only the count hides them.
  for (const std::int16_t count : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
    write_file("quintra2.dat", make_archive({{"A.TXT"}}, {pattern(5)}, count, true));
    extract_entry("a.txt");
    EXPECT_FALSE(fs::exists("A.TXT")) << count;
  }
  write_file("quintra2.dat", Bytes{'Q', 'N', 'T', 'R', 'L', '2', 1});  // too short for the count
  extract_entry("a.txt");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"quintra2.dat"}));
}

TEST_F(ArchiveTest, DamagedDirectoriesNeverReadOutsideTheArchive) {
  const Bytes data = pattern(100);
  // The count promises more records than the file holds: the lookup ends at the end of the file.
  Bytes cut = make_archive({{"A.TXT"}, {"B.TXT"}}, {data, data}, 40, true);
  // Leaves 33 bytes: one whole record and just the five letters "B.TXT" of the second, without its
  // padding, position or size.
  cut.resize(8 + 20 + 5);
  write_file("quintra2.dat", cut);
  extract_entry("b.txt");
  EXPECT_FALSE(fs::exists("B.TXT"));

  struct Case {
    std::int32_t position, size;
    std::size_t expected;
  };
  // Measures an archive of the same shape as those below: 8 + 20 = 28 bytes. Position 29 is then
  // just past the end, and position 25 with a size of 1000000 yields only the last 4 bytes.
  const Bytes archive_for_length = make_archive({{"E.TXT", 1, 1}}, {});
  const auto length = static_cast<std::int32_t>(archive_for_length.size());
  for (const Case c :
       {Case{0, 10, 0}, Case{-5, 10, 0}, Case{length + 1, 10, 0}, Case{INT32_MAX, INT32_MAX, 0},
        Case{1, -1, 0}, Case{1, INT32_MIN, 0}, Case{length - 3, 1000000, 4}}) {
    write_file("quintra2.dat", make_archive({{"E.TXT", c.position, c.size}}, {}));
    extract_entry("e.txt");
    // A record that matches still makes its file, even when its position or size leaves nothing to
    // copy.
    ASSERT_TRUE(fs::exists("E.TXT")) << c.position << " " << c.size;
    EXPECT_EQ(file_bytes("E.TXT").size(), c.expected) << c.position << " " << c.size;
    fs::remove("E.TXT");
  }
}

TEST_F(ArchiveTest, StoredNamesThatAreNoPlainFileNameAreNeverUsed) {
  // The folder exists so that "SUB/X.TXT" could really be created if the stored name were used.
  fs::create_directory("SUB");
  for (const char* stored : {"../ESCAPE", "SUB/X.TXT", "..", ".", "C:X.TXT", "A\\B"}) {
    write_file("quintra2.dat", make_archive({{stored}}, {pattern(10)}));
    // Asking for exactly the stored text, which has no lower-case letters, rules out a plain
    // mismatch as the reason that nothing appears.
    extract_entry(stored);
  }
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"SUB", "quintra2.dat"}));
  EXPECT_TRUE(fs::is_empty("SUB"));
  EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "ESCAPE"));
}

TEST_F(ArchiveTest, ARecordNamedAsTheArchiveNeverReplacesIt) {
  // The archive's working file would have been the archive itself, emptied before the copy.
  const Bytes archive = make_archive({{"QUINTRA2.DAT"}, {"A.TXT"}}, {pattern(30), pattern(7)});
  write_file("quintra2.dat", archive);
  extract_entry("quintra2.dat");
  // Where file names are case-sensitive, a separate QUINTRA2.DAT would show up here.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"quintra2.dat"}));
  EXPECT_EQ(file_bytes("quintra2.dat"), archive);
  extract_entry("a.txt");
  EXPECT_EQ(file_bytes("A.TXT"), pattern(7));
}

TEST_F(ArchiveTest, OnlyTheFirst1638RecordsAreReachable) {
  std::vector<Record> records;
  std::vector<Bytes> data;
  for (int i = 1; i <= 1640; ++i) {
    records.push_back({"E" + std::to_string(i)});
    data.push_back(pattern(3, static_cast<std::uint8_t>(i)));
  }
  // The header truthfully says 1640 and every record is complete, so the limit comes from the
  // lookup and not from a short directory.
  write_file("quintra2.dat", make_archive(records, data));
  extract_entry("e1638");
  extract_entry("e1639");
  EXPECT_TRUE(fs::exists("E1638"));
  EXPECT_FALSE(fs::exists("E1639"));
}

}  // namespace
