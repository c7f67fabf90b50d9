// The issue archive writer and quintral-dat: what they write is what the reader finds, what they
// refuse leaves nothing behind, and the same files always pack to the same bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive.h"
#include "formats/archive_format.h"
#include "resources/archive.h"
#include "support/run_program.h"
#include "support/virtual_host.h"

namespace fs = std::filesystem;
using archive_tools::Bytes;
using archive_tools::Entry;

namespace {

// Each byte is seed + 13 * i + i / 253, cut to 8 bits, so pattern(3, 1) is 1, 14, 27. Steps of 13
// alone would repeat after 256 bytes; the i / 253 term shifts later stretches, so data read from a
// wrong offset is unlikely to compare equal.
Bytes pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 253);
  return b;
}

// A file that cannot be opened gives an empty result, the same as an empty file. Tests that expect
// an empty entry therefore check for the file's existence as well.
Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
// of the statement, before a command can read the file. The folder must exist already; a failed
// write is not reported here.
void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes at offset at, low byte first: 59 becomes 3B 00 00 00. The value is made
// unsigned before the shift, so -1 gives four FF bytes. The caller must see to it that at + 4 lies
// within b.
void put32(Bytes& b, std::size_t at, std::int32_t v) {
  for (std::size_t i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// Names of everything directly in dir, subfolders and dot files included. Directory iteration has
// no fixed order, so the sort is what lets tests compare the result with a literal list.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The entries of a typical issue's corner cases: a 12-character name (no padding), a name that
// is not 8.3, an empty entry, and entries around the reader's 10000-byte copy piece.
std::vector<Entry> sample_entries() {
  // The names are not in sorted order. An archive built directly from this list keeps that order,
  // while one packed by quintral-dat from a folder comes out sorted, so expected positions differ
  // between the tests.
  return {{"QUINTRA2.PCX", pattern(10000, 1)},
          {"WRITEFOR.US!", pattern(10001, 2)},
          {"EMPTY.TXT", {}},
          {"HOW2BECO", pattern(9999, 3)},
          {"SOUND.DRV", pattern(321, 4)}};
}

struct CommandResult {
  int status = -1;
  std::string out, err;
};

// Runs a command line with sh in the directory; its exit status, standard output and error.
CommandResult run(const std::string& command, const fs::path& dir) {
  // The output goes to files inside dir itself, so these two exist while the command runs.
  const fs::path out = dir / ".cmd-out", err = dir / ".cmd-err";
  // The paths are in single quotes, so dir must not contain one. The command is pasted in as it
  // is: callers quote their own arguments where the shell would split or interpret them.
  const std::string line = "cd '" + dir.string() + "' && " + command + " >'" + out.string() +
                           "' 2>'" + err.string() + "'";
  CommandResult r;
  const int raw = std::system(line.c_str());
  // system() returns a wait status, not an exit code, so it has to be unpacked; -1 stands for a
  // shell that did not exit normally.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const Bytes o = read_bytes(out), e = read_bytes(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  // Both files are removed before returning, so that a later files_in(dir) sees only what the
  // command itself left behind.
  fs::remove(out);
  fs::remove(err);
  return r;
}

// The quotes are part of the string, so a build folder with blanks in its path still reaches the
// shell as one word.
const std::string quintral_dat = std::string("'") + QUINTRAL_BUILD_DIR + "/quintral-dat'";

// Gives each test a scratch directory named after it, so tests of this suite do not see each
// other's files and can use fixed names such as out.dat.
class ArchiveToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = testing_support::make_scratch_directory(std::string("archive-tools-") + info->name());
  }
  fs::path dir;
};

}  // namespace

// Builds an archive in memory, then walks its directory beside the input list, computing each
// position independently from the sizes that came before.
TEST_F(ArchiveToolsTest, WriterLayoutIsTheReadersLayout) {
  const auto entries = sample_entries();
  Bytes archive;
  std::string error;
  ASSERT_TRUE(archive_tools::build_archive(entries, archive, error)) << error;

  // Signature, count, then 20-byte records: blank-padded names, data back to back after them.
  EXPECT_EQ(std::string(archive.begin(), archive.begin() + 6), "QNTRL2");
  // The count is two bytes, low byte first. The shift binds tighter than the |, so this is
  // archive[6] + 256 * archive[7].
  EXPECT_EQ(archive[6] | archive[7] << 8, 5);
  archive_tools::Directory directory;
  ASSERT_TRUE(archive_tools::read_directory(archive, directory, error)) << error;
  // Has to be an ASSERT: the loop below indexes the records by the entry list, so a shorter
  // directory would be read past its end.
  ASSERT_EQ(directory.records.size(), entries.size());
  // Positions count from 1, not 0. With 8 bytes of header and five 20-byte records, the directory
  // fills bytes 1 to 108 and the first entry starts at 109.
  std::int32_t expected_position = 8 + 20 * 5 + 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& r = directory.records[i];
    std::string field = entries[i].name;
    field.resize(12, ' ');
    EXPECT_EQ(r.field, field);
    EXPECT_EQ(r.position, expected_position) << r.name;
    EXPECT_EQ(r.size, static_cast<std::int32_t>(entries[i].data.size())) << r.name;
    // An empty entry does not advance the position, so EMPTY.TXT and HOW2BECO both start at 20110
    // (109 + 10000 + 10001).
    expected_position += r.size;
    Bytes data;
    ASSERT_TRUE(archive_tools::entry_data(archive, r, data, error)) << error;
    EXPECT_EQ(data, entries[i].data) << r.name;
  }
  // After the last entry the expected position is one past the end, 30430 here, so the file must
  // be 30429 bytes long with nothing trailing.
  EXPECT_EQ(static_cast<std::size_t>(expected_position - 1), archive.size());
  EXPECT_TRUE(archive_tools::check_archive(archive).empty());
}

TEST_F(ArchiveToolsTest, TheProgramsReaderFindsEveryEntryByItsLowerCaseRequest) {
  const auto entries = sample_entries();
  std::string error;
  ASSERT_TRUE(archive_tools::write_archive((dir / "quintra2.dat").string(), entries, error))
      << error;
  // extract_entry is given no archive path and its result is looked up by bare name, so the
  // current directory must be the one holding quintra2.dat. This object outlives the machine,
  // which ends with the inner block.
  const testing_support::InDirectory in_dir(dir.string());
  {
    testing_support::MachineFixture machine;
    for (const Entry& e : entries) {
      std::string request = e.name;
      // The cast to unsigned char is needed because tolower is undefined for negative values,
      // which a plain char can hold.
      for (char& c : request) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      extract_entry(request);
      // Checked apart from the contents, since a missing EMPTY.TXT would also read back as no
      // bytes.
      EXPECT_TRUE(fs::exists(e.name)) << e.name;
      EXPECT_EQ(read_bytes(e.name), e.data) << e.name;
      fs::remove(e.name);
    }
  }
}

TEST_F(ArchiveToolsTest, WriterRefusesWhatTheReaderCouldNotFind) {
  struct Case {
    std::vector<std::string> names;
    const char* reason;  // part of the message
  };
  // The bell byte replaces the dot, so this name is refused for its control byte while its length
  // stays at 5.
  std::string control = "A.TXT";
  control[1] = '\x07';
  // Each row is one list of names and a piece of the message it must cause. The name with a zero
  // byte is built with an explicit length of 6, as a plain literal would stop at the zero. In the
  // row with "twice" each name is good by itself; only the repetition is wrong.
  const std::vector<Case> cases = {
      {{"help.txt"}, "lower-case"},
      {{"Q2INTRO.gDM"}, "lower-case"},
      {{"ABCDEFGHI.TXT"}, "13 characters"},
      {{"A/B.TXT"}, "'/'"},
      {{"A\\B.TXT"}, "'\\'"},
      {{"C:X.TXT"}, "':'"},
      {{control}, "control byte 0x07"},
      {{std::string("A.TXT\0", 6)}, "control byte 0x00"},
      {{"A B.TXT"}, "blank"},
      {{"HELP.TXT "}, "blank"},
      {{""}, "empty"},
      {{".."}, "not a plain"},
      {{"QUINTRA2.DAT"}, "the archive's own"},
      {{"\xC4.TXT"}, "not ASCII"},
      {{"A.TXT", "B.TXT", "A.TXT"}, "twice"},
      {{}, "at least one"},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries;
    // The entries of a case get the same small valid data, so only the names, or having none, can
    // be the cause of a refusal.
    for (const auto& n : c.names) entries.push_back({n, pattern(3, 1)});
    Bytes archive;
    std::string error;
    EXPECT_FALSE(archive_tools::build_archive(entries, archive, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }

  // 1638 records are all reachable; one more is refused.
  std::vector<Entry> many;
  // The names are distinct and at most 9 characters long and the entries are empty, which leaves
  // the count as the only thing to refuse.
  for (int i = 0; i < 1639; ++i) many.push_back({"E" + std::to_string(i) + ".BIN", {}});
  Bytes archive;
  std::string error;
  EXPECT_FALSE(archive_tools::build_archive(many, archive, error));
  EXPECT_NE(error.find("1638"), std::string::npos) << error;
  many.pop_back();
  EXPECT_TRUE(archive_tools::build_archive(many, archive, error)) << error;
  // With 1638 empty entries the archive is just header and directory, 8 + 20 * 1638 = 32768 bytes.
  // This shows that check accepts empty entries with no data bytes in the file at all.
  EXPECT_TRUE(archive_tools::check_archive(archive).empty());
}

// Covers a refusal with no earlier file, a refusal over an existing archive, and a target folder
// that does not exist. Listing the folder, not just reading the archive, also catches a temporary
// file left behind.
TEST_F(ArchiveToolsTest, ARefusedOrFailedWriteLeavesWhatWasThere) {
  const fs::path path = dir / "quintra2.dat";
  std::string error;
  EXPECT_FALSE(archive_tools::write_archive(path.string(), {{"bad.txt", pattern(5, 1)}}, error));
  EXPECT_TRUE(fs::is_empty(dir));

  const Bytes old = pattern(40, 9);
  write_bytes(path, old);
  // The names are valid one by one, so this refusal comes from comparing entries with each other.
  EXPECT_FALSE(archive_tools::write_archive(path.string(), {{"A.TXT", {}}, {"A.TXT", {}}}, error));
  EXPECT_EQ(read_bytes(path), old);
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"quintra2.dat"});

  EXPECT_FALSE(archive_tools::write_archive((dir / "no-such-folder" / "x.dat").string(),
                                            {{"A.TXT", {}}}, error));
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"quintra2.dat"});
}

TEST_F(ArchiveToolsTest, CheckFindsEveryStructuralProblem) {
  Bytes good;
  std::string error;
  // The layout the damage below relies on: record 1 at offset 8, record 2 at 28, data from 48, 98
  // bytes in all. Within a record the name is at +0, the position at +12 and the size at +16.
  // A.TXT takes positions 49 to 78 and B.TXT 79 to 98.
  ASSERT_TRUE(archive_tools::build_archive({{"A.TXT", pattern(30, 1)}, {"B.TXT", pattern(20, 2)}},
                                           good, error));
  const std::size_t length = good.size();
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything; the undamaged length is
    // handed in as an argument instead.
    void (*damage)(Bytes&, std::size_t length);
    const char* expected;
  };
  // Worked values: size 21 for B.TXT ends at 79 + 21 - 1 = 99, one past the 98 bytes. Position 59
  // puts its 20 bytes at 59 to 78, inside A.TXT's range. Changing b[28] to 'A' turns B.TXT into a
  // second A.TXT. A cut to 35 bytes leaves record 1 whole and 7 bytes of record 2.
  const std::vector<Case> cases = {
      {"count 0",
       [](Bytes& b, std::size_t) {
         b[6] = 0;
         b[7] = 0;
       },
       "count is 0"},
      {"count -1",
       [](Bytes& b, std::size_t) {
         // FF FF is -1 because the count is read as a signed 16-bit number.
         b[6] = 0xFF;
         b[7] = 0xFF;
       },
       "count is -1"},
      {"count 1639",
       [](Bytes& b, std::size_t) {
         // 0x0667 is 1639, one more than the reader can reach.
         b[6] = 0x67;
         b[7] = 0x06;
       },
       "first 1638"},
      {"directory cut", [](Bytes& b, std::size_t) { b.resize(8 + 20 + 7); },
       "directory of 2 records"},
      {"too short", [](Bytes& b, std::size_t) { b.resize(7); }, "too short"},
      {"position 0", [](Bytes& b, std::size_t) { put32(b, 8 + 12, 0); }, "outside the file"},
      {"position past end",
       [](Bytes& b, std::size_t n) { put32(b, 8 + 12, static_cast<std::int32_t>(n + 2)); },
       "outside the file"},
      {"size past end", [](Bytes& b, std::size_t) { put32(b, 28 + 16, 21); }, "past the end"},
      {"negative size", [](Bytes& b, std::size_t) { put32(b, 8 + 16, -1); }, "negative"},
      {"zero padding",
       [](Bytes& b, std::size_t) { std::fill(b.begin() + 8 + 5, b.begin() + 8 + 12, 0); },
       "zero bytes"},
      {"lower case", [](Bytes& b, std::size_t) { b[8] = 'a'; }, "lower-case"},
      {"slash", [](Bytes& b, std::size_t) { b[9] = '/'; }, "'/'"},
      {"backslash", [](Bytes& b, std::size_t) { b[9] = '\\'; }, "'\\'"},
      {"colon", [](Bytes& b, std::size_t) { b[9] = ':'; }, "':'"},
      {"control byte", [](Bytes& b, std::size_t) { b[9] = 0x1B; }, "control byte 0x1B"},
      {"blank name", [](Bytes& b, std::size_t) { std::fill(b.begin() + 8, b.begin() + 20, ' '); },
       "blank"},
      {"duplicate", [](Bytes& b, std::size_t) { b[28] = 'A'; }, "also that of record 1"},
      {"not plain", [](Bytes& b, std::size_t) { b[9] = '\x9B'; }, "not ASCII"},
      {"on the directory", [](Bytes& b, std::size_t) { put32(b, 8 + 12, 1); },
       "overlaps the directory (bytes 1 to 48)"},
      {"on each other", [](Bytes& b, std::size_t) { put32(b, 28 + 12, 8 + 40 + 1 + 10); },
       "record 2 \"B.TXT\": the data (position 59, 20 bytes) overlaps that of record 1 \"A.TXT\""},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so damage does not add up from one case to the next.
    Bytes damaged = good;
    c.damage(damaged, length);
    const auto problems = archive_tools::check_archive(damaged);
    bool found = false;
    // One damaged field may lead to several reports, so the expected text may be in any of them,
    // not necessarily the first.
    for (const auto& p : problems) found = found || p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.what << ": " << (problems.empty() ? "no problem" : problems.front());
  }
}

TEST_F(ArchiveToolsTest, SameFilesPackToTheSameBytesWhateverTheirOrderOnDisk) {
  const auto entries = sample_entries();
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "two");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    write_bytes(dir / "one" / entries[i].name, entries[i].data);
    // The second folder gets the same files in the reverse order of creation, which on many file
    // systems changes the order a directory listing returns them in.
    write_bytes(dir / "two" / entries[entries.size() - 1 - i].name,
                entries[entries.size() - 1 - i].data);
  }
  fs::create_directories(dir / "one" / "SUBDIR");  // not a regular file: not packed
  ASSERT_EQ(run(quintral_dat + " pack one a.dat", dir).status, 0);
  ASSERT_EQ(run(quintral_dat + " pack two b.dat", dir).status, 0);
  const Bytes a = read_bytes(dir / "a.dat");
  EXPECT_EQ(a, read_bytes(dir / "b.dat"));

  // Sorted by stored name.
  const CommandResult listed = run(quintral_dat + " list a.dat", dir);
  EXPECT_EQ(listed.status, 0);
  const auto lines = testing_support::split_lines(listed.out);
  ASSERT_EQ(lines.size(), 5u);
  // The first entry starts right after the directory, at 8 + 20 * 5 + 1 = 109. EMPTY.TXT adds
  // nothing, so HOW2BECO starts at 109 too, and its 9999 bytes put QUINTRA2.PCX at 10108.
  EXPECT_EQ(lines[0], "EMPTY.TXT             0        109");
  EXPECT_EQ(lines[1].substr(0, 12), "HOW2BECO    ");
  EXPECT_EQ(lines[2], "QUINTRA2.PCX      10000      10108");
  EXPECT_EQ(lines[4].substr(0, 12), "WRITEFOR.US!");

  // An archive packed into the folder it packs does not contain itself.
  ASSERT_EQ(run(quintral_dat + " pack one one/c.dat", dir).status, 0);
  // The second run is the one that matters: now c.dat already lies in the folder being packed and
  // has to be left out for the bytes to equal a.dat.
  ASSERT_EQ(run(quintral_dat + " pack one one/c.dat", dir).status, 0);
  EXPECT_EQ(read_bytes(dir / "one" / "c.dat"), a);
}

TEST_F(ArchiveToolsTest, CommandLineExtractAndCheck) {
  const auto entries = sample_entries();
  std::string error;
  ASSERT_TRUE(archive_tools::write_archive((dir / "issue.dat").string(), entries, error)) << error;

  // The request is in lower case and the stored name in upper case; the file written takes the
  // stored name.
  EXPECT_EQ(run(quintral_dat + " extract issue.dat writefor.us!", dir).status, 0);
  EXPECT_EQ(read_bytes(dir / "WRITEFOR.US!"), entries[1].data);
  EXPECT_EQ(run(quintral_dat + " extract issue.dat EMPTY.TXT", dir).status, 0);
  EXPECT_TRUE(fs::exists(dir / "EMPTY.TXT") && fs::file_size(dir / "EMPTY.TXT") == 0);

  // Path-like names, a missing entry and a trailing blank. Each must fail with status 1 and a
  // message, and the folder listing after the loop shows that none of them wrote a file.
  for (const char* request : {"../WRITEFOR.US!", "/tmp/X", "a:b", "missing.txt", "help.txt "}) {
    const CommandResult r = run(quintral_dat + " extract issue.dat '" + request + "'", dir);
    EXPECT_EQ(r.status, 1) << request;
    EXPECT_FALSE(r.err.empty()) << request;
  }
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"EMPTY.TXT", "WRITEFOR.US!", "issue.dat"}));

  CommandResult r = run(quintral_dat + " check issue.dat", dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("5 entries, no problems"), std::string::npos) << r.out;

  Bytes damaged = read_bytes(dir / "issue.dat");
  // Two separate faults: the first record's name becomes "qUINTRA2.PCX", and the file loses its
  // last byte, which belongs to SOUND.DRV, the last entry. Check must report both and not stop at
  // the first.
  damaged[8] = 'q';
  damaged.resize(damaged.size() - 1);
  write_bytes(dir / "bad.dat", damaged);
  r = run(quintral_dat + " check bad.dat", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(testing_support::split_lines(r.out).size(), 2u) << r.out;  // the name, the last entry

  EXPECT_EQ(run(quintral_dat + " check nothere.dat", dir).status, 1);
  // An unknown command gives 2, while a command that ran and failed gives 1. The archive named
  // here is good, so the status can only come from the command word.
  EXPECT_EQ(run(quintral_dat + " frobnicate issue.dat", dir).status, 2);
}

TEST_F(ArchiveToolsTest, CommandLinePackRefusalsLeaveNoArchive) {
  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case c : {Case{"lower.txt", "lower-case"}, Case{"TOOLONGNAME.TXT", "15 characters"},
                       Case{"A B.TXT", "blank"}, Case{"A;B.TXT", "';'"}}) {
    const fs::path folder = dir / "stage";
    // Clears the previous case's badly named file, which would otherwise cause the refusal in
    // place of this one.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A valid file stands beside the bad one, to show that one bad name refuses the whole pack and
    // is not just skipped.
    write_bytes(folder / "GOOD.TXT", pattern(10, 1));
    write_bytes(folder / c.file, pattern(10, 2));
    const CommandResult r = run(quintral_dat + " pack stage out.dat", dir);
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.dat")) << c.file;
    // No half-written output may stay behind under the .part name either.
    EXPECT_FALSE(fs::exists(dir / "out.dat.part")) << c.file;
  }
  // More than 1638 files.
  const fs::path folder = dir / "many";
  fs::create_directories(folder);
  // Empty files with short valid names, so that the count alone is at fault.
  for (int i = 0; i < 1639; ++i) write_bytes(folder / ("F" + std::to_string(i) + ".BIN"), {});
  const CommandResult r = run(quintral_dat + " pack many out.dat", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("1639 entries"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.dat"));
  // An empty folder, and one that does not exist.
  fs::create_directories(dir / "empty");
  EXPECT_EQ(run(quintral_dat + " pack empty out.dat", dir).status, 1);
  EXPECT_EQ(run(quintral_dat + " pack nothere out.dat", dir).status, 1);
  EXPECT_FALSE(fs::exists(dir / "out.dat"));
}

// What list, extract and edition refuse and check reports: a count of 0 or less, a directory the
// file does not hold, entries that overlap the directory or each other. One line each, status 1,
// nothing written.
TEST_F(ArchiveToolsTest, TheOtherCommandsRefuseWhatCheckReportsAsDamagedBeyondReading) {
  Bytes good;
  std::string error;
  // Same layout as an archive of two records elsewhere in these tests: records at 8 and 28, data
  // from position 49. HELP.TXT takes 49 to 78.
  ASSERT_TRUE(archive_tools::build_archive(
      {{"HELP.TXT", pattern(30, 1)}, {"B.TXT", pattern(20, 2)}}, good, error));
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    const char* line;  // a part of the one line
  };
  // Position 3 places HELP.TXT's 30 bytes at 3 to 32, within the directory's 1 to 48. Position 8 +
  // 40 + 1 = 49 makes B.TXT start on the same byte as HELP.TXT.
  const Case cases[] = {
      {"count -1",
       [](Bytes& b) {
         b[6] = 0xFF;
         b[7] = 0xFF;
       },
       "the entry count is -1"},
      {"count 0",
       [](Bytes& b) {
         b[6] = 0;
         b[7] = 0;
       },
       "the entry count is 0"},
      {"cut directory", [](Bytes& b) { b.resize(8 + 20 + 3); }, "the directory of 2 records"},
      {"on the directory", [](Bytes& b) { put32(b, 8 + 12, 3); }, "overlaps the directory"},
      {"on each other", [](Bytes& b) { put32(b, 28 + 12, 8 + 40 + 1); },
       "overlaps that of record 1"},
  };
  for (const Case& c : cases) {
    // Names the damage, and the trace below the command, in failure messages, since the same
    // assertions run for each pair.
    SCOPED_TRACE(c.what);
    Bytes damaged = good;
    c.damage(damaged);
    write_bytes(dir / "bad.dat", damaged);
    for (const std::string command :
         {"list bad.dat", "extract bad.dat HELP.TXT", "edition bad.dat pages"}) {
      SCOPED_TRACE(command);
      const CommandResult r = run(quintral_dat + " " + command, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(testing_support::split_lines(r.err).size(), 1u) << r.err;
      EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
    const CommandResult checked = run(quintral_dat + " check bad.dat", dir);
    EXPECT_EQ(checked.status, 1);
    // Check prints its findings on standard output, while the refusals above go to standard error
    // with standard output empty.
    EXPECT_NE(checked.out.find(c.line), std::string::npos) << checked.out;
    // HELP.TXT must not be here, not even as an empty file, although extract was asked for it.
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"bad.dat"});
  }
}

// The reader and quintral-dat agree on which names are plain file names: for every byte in the
// middle of a name, the reader's rule (archive_format::is_plain_name) holds exactly when the
// tools find nothing wrong with the name but its letter case.
TEST_F(ArchiveToolsTest, TheReaderAndTheToolsAgreeOnWhichNamesArePlain) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    std::string name = "A?B.TXT";
    // Set by index, so that byte 0 stays inside a 7-character string and does not end it.
    name[1] = static_cast<char>(byte);
    const bool plain = archive_format::is_plain_name(name);
    const std::string problem = archive_tools::name_problem(name);
    const bool only_case = problem.find("lower-case") != std::string::npos;
    // Lower case is the one allowed difference: the tools object to it because stored names are
    // upper case, while is_plain_name accepts it. For 'a' the problem is not empty, but both sides
    // are still true.
    EXPECT_EQ(plain, problem.empty() || only_case) << "byte " << byte << ": " << problem;
  }
  for (const char* name :
       {"", ".", "..", "HELP.TXT", "WRITEFOR.US!", "QUIN2-4.PCX", "A B", "CON:"}) {
    const std::string problem = archive_tools::name_problem(name);
    // None of these names has a lower-case letter, so here the two rules must agree without the
    // exception.
    EXPECT_EQ(archive_format::is_plain_name(name), problem.empty()) << name << ": " << problem;
  }
}

// A name or path of bytes outside printable ASCII is shown as \xNN in every line of the tools.
TEST_F(ArchiveToolsTest, NamesAndPathsAreShownEscapedInEveryLine) {
  Bytes archive;
  std::string error;
  ASSERT_TRUE(archive_tools::build_archive({{"HELP.TXT", pattern(5, 1)}}, archive, error));
  // Done after building, because the writer itself would refuse such a name. Offset 9 is the
  // second character of the first record's name.
  archive[9] = '\x9B';  // "H\x9BLP.TXT": a terminal's CSI
  // The file name holds a real escape byte, which a terminal would obey if the tools printed it
  // unchanged.
  const std::string odd = "bad\x1B[31m.dat";
  write_bytes(dir / odd, archive);
  const CommandResult checked = run(quintral_dat + " check '" + odd + "'", dir);
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(
      checked.out.find("bad\\x1B[31m.dat: record 1 \"H\\x9BLP.TXT\": the name holds the byte 0x9B"),
      std::string::npos)
      << checked.out;
  const CommandResult listed = run(quintral_dat + " list '" + odd + "'", dir);
  // A badly named entry does not stop list, unlike a damaged count or overlapping data; check
  // reports it with status 1.
  EXPECT_EQ(listed.status, 0);
  // rfind with position 0 can match only at the start, so this tests that the output begins with
  // the quoted field.
  EXPECT_EQ(listed.out.rfind("\"H\\x9BLP.TXT    \"", 0), 0u) << listed.out;  // the field, padded
  const CommandResult missing = run(quintral_dat + " check 'no\x9Bthere.dat'", dir);
  EXPECT_EQ(missing.err,
            "quintral-dat: no\\x9Bthere.dat: cannot read: No such file or directory\n");
  for (const std::string& said : {checked.out, checked.err, listed.out, missing.err})
    for (const char c : said) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << said;
}

// The issue the build packed: packing its staging folder again gives the same bytes.
TEST_F(ArchiveToolsTest, TheBuiltIssueRepacksToTheSameBytes) {
  const fs::path built = fs::path(QUINTRAL_BUILD_DIR) / "issue" / "quintra2.dat";
  const fs::path stage = fs::path(QUINTRAL_BUILD_DIR) / "issue-stage";
  // The built issue may be absent when only the tests were built, so its absence skips the test
  // and does not fail it.
  if (!fs::exists(built)) GTEST_SKIP() << "the issue has not been built";
  ASSERT_EQ(run(quintral_dat + " pack '" + stage.string() + "' again.dat", dir).status, 0);
  // The new archive is written to the scratch directory, so the build's own copy is only read.
  EXPECT_EQ(read_bytes(dir / "again.dat"), read_bytes(built));
  EXPECT_EQ(run(quintral_dat + " check '" + built.string() + "'", dir).status, 0);
}
