// The song source: what a small song becomes cell by cell, the faults it reports with file and
// line, and quintral-compose leaving no module behind when the source is wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gdm_writer.h"
#include "song_source.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Parses a seventeen-line song held in a string and checks the module it becomes, then breaks that
// song in one place at a time to check the faults. The broken variants come from with_line, so the
// line numbers in the fault table depend on the order and count of the lines below: adding or
// removing one shifts them. The last test writes the same text to disk, runs the composer program
// on it and compares the result with what the parser and writer give in this process.
const char* const good_song = R"(# a comment line
title "Small"         # a comment after a statement
musician "Someone"
speed 4
bpm 150
pans 2 13 8
instrument lead pulse duty=25 volume=40 decay=100 sustain=50 loop
instrument kick kick length=200 note=D4
phrase up: C4 E4 G4*2
phrase beat: kick*4 .*4
pattern a
  0 lead: @up @up+2 C#5*4~vib34 ^ .%20 Bb3!cut3 | .*2!arp37
  1: @beat*2 [lead] F4%33
  2 lead: .*63 .!jump1
pattern b
  2 kick: kick .!break2
order a b a
)";

// Indexes by pattern, then row, then channel, with no bounds check, so a caller must first know
// that the pattern exists.
const gdm::Cell& at(const gdm::Module& m, int pattern, int row, int channel) {
  return m.patterns[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(row)]
                   [static_cast<std::size_t>(channel)];
}

// Notes are compared as bytes holding the octave in the high four bits and the semitone plus one
// in the low four: C4 is 0x41, G4 (semitone 7) is 0x48 and Bb3 (semitone 10) is 0x3B. A note byte
// of 0 means that no note starts on that row.
TEST(SongSource, SmallSongCellByCell) {
  const gdm::Module m = music::parse_song(good_song, "small.song");
  EXPECT_EQ(m.title, "Small");
  EXPECT_EQ(m.musician, "Someone");
  EXPECT_EQ(m.speed, 4);
  EXPECT_EQ(m.bpm, 150);
  EXPECT_EQ(m.pans, (std::vector<std::uint8_t>{2, 13, 8}));
  EXPECT_EQ(m.orders, (std::vector<std::uint8_t>{0, 1, 0}));
  // ASSERT rather than EXPECT, since the checks below index both lists and would read past the end
  // of a short one.
  ASSERT_EQ(m.patterns.size(), 2u);
  ASSERT_EQ(m.samples.size(), 2u);
  EXPECT_EQ(m.samples[0].name, "lead");
  EXPECT_TRUE(m.samples[0].looped);
  EXPECT_EQ(m.samples[0].volume, 40);
  EXPECT_FALSE(m.samples[1].looped);

  // Channel 0: C4 E4 G4*2, then D4 F#4 A4*2 (transposed), C#5 for 4 rows with vibrato on each.
  const int notes[][2] = {{0, 0x41}, {1, 0x45}, {2, 0x48}, {4, 0x43},
                          {5, 0x47}, {6, 0x4A}, {8, 0x52}};
  for (const auto& [row, note] : notes) {
    EXPECT_EQ(at(m, 0, row, 0).note, note) << row;
    EXPECT_EQ(at(m, 0, row, 0).sample, 1) << row;
  }
  // G4*2 starts on row 2 and is held through row 3, which stays wholly empty.
  EXPECT_TRUE(at(m, 0, 3, 0).empty());
  // With ~ the effect is repeated on the four held rows, 8 to 11, while the note stands on row 8
  // alone. The digits of vib34 are hex, hence 0x34.
  for (int row = 8; row < 12; ++row) {
    EXPECT_EQ(at(m, 0, row, 0).effect, gdm::fx::vibrato) << row;
    EXPECT_EQ(at(m, 0, row, 0).param, 0x34) << row;
  }
  EXPECT_EQ(at(m, 0, 9, 0).note, 0);
  EXPECT_EQ(at(m, 0, 12, 0).effect, gdm::fx::extended);  // ^: cut at once
  // The same form as the 0xC3 of !cut3 below: C in the high four bits, the count in the low four,
  // here 0.
  EXPECT_EQ(at(m, 0, 12, 0).param, 0xC0);
  EXPECT_EQ(at(m, 0, 13, 0).volume, 20);
  EXPECT_EQ(at(m, 0, 13, 0).note, 0);
  EXPECT_EQ(at(m, 0, 14, 0).note, 0x3B);  // Bb3
  EXPECT_EQ(at(m, 0, 14, 0).param, 0xC3);
  EXPECT_EQ(at(m, 0, 15, 0).effect, gdm::fx::arpeggio);  // ! is on the first row only
  EXPECT_TRUE(at(m, 0, 16, 0).empty());

  // Channel 1: the kick at its own note D4, twice, then the lead chosen by [lead].
  EXPECT_EQ(at(m, 0, 0, 1).note, 0x43);
  EXPECT_EQ(at(m, 0, 0, 1).sample, 2);
  EXPECT_EQ(at(m, 0, 8, 1).sample, 2);
  // One @beat is 8 rows, so @beat*2 fills rows 0 to 15 and F4 lands on row 16; [lead] takes up no
  // row itself.
  EXPECT_EQ(at(m, 0, 16, 1).note, 0x46);
  EXPECT_EQ(at(m, 0, 16, 1).sample, 1);
  EXPECT_EQ(at(m, 0, 16, 1).volume, 33);

  // .*63 covers rows 0 to 62, which leaves the jump on row 63, the last of the pattern.
  EXPECT_EQ(at(m, 0, 63, 2).effect, gdm::fx::position_jump);
  EXPECT_EQ(at(m, 0, 63, 2).param, 1);
  EXPECT_EQ(at(m, 1, 1, 2).effect, gdm::fx::pattern_break);
  EXPECT_EQ(at(m, 1, 1, 2).param, 2);
  EXPECT_NO_THROW(gdm::write_gdm(m));
}

// The good song with one line replaced (1-based), or with a line added at the end (line 0).
std::string with_line(int line, const std::string& text) {
  std::istringstream in(good_song);
  std::string out, l;
  for (int i = 1; std::getline(in, l); ++i) out += (i == line ? text : l) + "\n";
  if (line == 0) out += text + "\n";
  return out;
}

TEST(SongSource, FaultsNameTheFileAndLine) {
  struct Case {
    int line;  // replaced line, 0 = appended as line 18
    const char* text;
    int error_line;
    const char* message;
  };
  const Case cases[] = {
      {2, "title \"Small", 2, "no closing quote"},
      {2, "title \"a title that is far too long for the field\"", 2, "longer than 31"},
      {4, "speed 0", 4, "speed must be a number 1..255"},
      {5, "bpm 20", 5, "bpm must be a number 32..255"},
      {6, "pans 2 16 8", 6, "a pan must be a number 0..15"},
      {6, "pans 2 13", 14, "the channel must be a number 0..1"},
      {6, "pans 2 13 8 5", 6, "channel 3 is declared but nothing plays on it"},
      {7, "instrument lead organ", 7, "unknown wave 'organ'"},
      {7, "instrument lead pulse decay=100", 7, "decay applies to a looped sound only"},
      {7, "instrument lead pulse volume=65 loop", 7, "volume must be a number 0..64"},
      {7, "instrument Lead pulse loop", 7, "not an instrument name"},
      {8, "instrument kick kick loop", 8, "loop does not apply to a drum"},
      {8, "instrument kick kick length=200 colour=red", 8, "unknown key 'colour'"},
      {9, "phrase up: C4 E4 H4", 9, "'H4' is not a note"},
      {9, "phrase up: C8", 9, "'C8' is not a note"},
      {9, "phrase up: C4 @nothing", 9, "no phrase 'nothing'"},
      {9, "phrase up: C4*65", 9, "a length must be a number 1..64"},
      {9, "phrase up: C4!wobble3", 9, "unknown effect 'wobble3'"},
      {9, "phrase up: C4!break10", 9, "break must be a number 0..9"},
      {9, "phrase up: C4!up224", 9, "up must be a number 1..223"},
      {9, "phrase up: C4~jump1", 9, "only arp, vib, trem, vol, up, down and glide"},
      {9, "phrase up: C4!vib3", 9, "vib takes two hex digits"},
      {9, "phrase up: C4!arp37!vib34", 9, "one effect per row only"},
      {9, "phrase up: B7 C4", 12, "takes a note outside C0..B7"},
      {12, "  0 lead: @up*20", 12, "runs past the end of pattern 'a'"},
      {12, "  0: C4", 12, "a note with no instrument"},
      {12, "  0 lead @up", 12, "needs ':'"},
      {13, "  1: @beat*2 [drum]", 13, "no instrument 'drum'"},
      {14, "  2 lead: .*63 .!jump3", 14, "jump to order 3, past the order list"},
      {15, "pattern a", 15, "pattern 'a' is defined twice"},
      {17, "order a c", 17, "no pattern 'c'"},
      {0, "pattern c", 18, "pattern 'c' is not in the order list"},
      {0, "instrument extra square loop", 18, "instrument 'extra' is never played"},
      {0, "tempo 5", 18, "unknown statement 'tempo'"},
      {1, "  0 lead: C4", 1, "outside a pattern"},
      {3, "musician \"caf\xe9\"", 3, "printable ASCII"},
  };
  for (const Case& c : cases) {
    const std::string source = with_line(c.line, c.text);
    try {
      music::parse_song(source, "songs/small.song");
      // ADD_FAILURE records the miss and lets the loop go on, so one run reports on the remaining
      // cases too.
      ADD_FAILURE() << c.text << ": no error";
    } catch (const music::SourceError& e) {
      const std::string expected = "songs/small.song:" + std::to_string(c.error_line) + ": ";
      const std::string what = e.what();
      // rfind limited to position 0 succeeds only when the message begins with the file and line,
      // not when they appear later in it.
      EXPECT_EQ(what.rfind(expected, 0), 0u) << c.text << " -> " << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << c.text << " -> " << what;
    }
  }
}

TEST(SongSource, NothingDefinedIsStillAnError) {
  for (const char* text : {"", "title \"x\"\n", "title \"x\"\npans 8\n"}) {
    EXPECT_THROW(music::parse_song(text, "empty.song"), music::SourceError) << text;
  }
}

// A phrase of phrases of nothing but instrument changes grows fast; it is refused, not built.
TEST(SongSource, PhrasesCannotGrowWithoutEnd) {
  std::string source =
      "title \"x\"\npans 8\ninstrument a square loop\nphrase p0: [a] [a] [a] [a]\n";
  for (int i = 1; i < 8; ++i)
    source += "phrase p" + std::to_string(i) + ": @p" + std::to_string(i - 1) + "*64\n";
  try {
    music::parse_song(source, "grow.song");
    ADD_FAILURE() << "no error";
  } catch (const music::SourceError& e) {
    EXPECT_NE(std::string(e.what()).find("grow.song:6: more than 4096 tokens"), std::string::npos)
        << e.what();
  }
}

void write_text(const std::string& path, const std::string& text) {
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and
  // closed before the composer reads it.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Compose, WritesTheModuleOrNothing) {
  const std::string dir = testing_support::make_scratch_directory("compose");
  write_text(dir + "/good.song", good_song);
  write_text(dir + "/bad.song", with_line(9, "phrase up: C4 E4 H4"));
  const std::string compose = QUINTRAL_COMPOSE;

  // Must succeed before going on, because file_size throws when the module is missing.
  ASSERT_EQ(std::system((compose + " " + dir + "/good.song " + dir + "/GOOD.GDM").c_str()), 0);
  EXPECT_EQ(fs::file_size(dir + "/GOOD.GDM"),
            gdm::write_gdm(music::parse_song(good_song, "x")).size());

  const std::string err = dir + "/stderr.txt";
  EXPECT_NE(std::system((compose + " " + dir + "/bad.song " + dir + "/BAD.GDM 2> " + err).c_str()),
            0);
  EXPECT_FALSE(fs::exists(dir + "/BAD.GDM"));
  // The temporary name is checked too, so a failed run may leave neither the module nor a
  // half-made copy.
  EXPECT_FALSE(fs::exists(dir + "/BAD.GDM.tmp"));
  std::ifstream in(err);
  const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the whole of the error output, so any extra line printed by the composer fails here
  // as well.
  EXPECT_EQ(message,
            dir + "/bad.song:9: 'H4' is not a note, an instrument, '.', '^', [name] or @phrase\n");

  EXPECT_NE(
      std::system((compose + " " + dir + "/missing.song " + dir + "/M.GDM 2> /dev/null").c_str()),
      0);
  EXPECT_FALSE(fs::exists(dir + "/M.GDM"));
}

}  // namespace
