// The static edition of an issue that lacks things: every gap is noted once and said where the
// page would have shown it, and nothing stops the rest from being written. (The whole shipped
// issue is checked against an independent reading by edition_test.py.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive.h"
#include "edition.h"
#include "edition_media.h"
#include "pcx_writer.h"
#include "support/run_program.h"
#include "tracker_writer.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a search for expected text then fails
// instead of throwing.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

archive_tools::Bytes bytes(const std::string& text) {
  return archive_tools::Bytes(text.begin(), text.end());
}

// Counts notes, not occurrences, so comparing with an exact number catches a gap reported twice as
// well as one not reported.
int notes_with(const edition::Report& report, const std::string& text) {
  return static_cast<int>(
      std::count_if(report.notes.begin(), report.notes.end(),
                    [&](const std::string& n) { return n.find(text) != std::string::npos; }));
}

TEST(Edition, GapsOfTheArchiveAreNotedAndSaidOnThePages) {
  const fs::path dir = testing_support::make_scratch_directory("edition-gaps");
  const std::uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The first article of the table only, its links to what the archive has and lacks.
  const std::string article =
      "Links: ^good^ ^missing^ ^broken^\r\n"
      "Articles: ^absent^ ^unknown^\r\n"
      "**LINK\r\n1,0,0,good.pcx\r\n**LINK\r\n1,0,0,missing.pcx\r\n**LINK\r\n1,0,0,broken.pcx\r\n"
      "**LINK\r\n2,1,2,\r\n**LINK\r\n2,9,1,\r\n"
      "A link to the good picture again: ^here^\r\n**LINK\r\n3,0,0,GOOD.PCX\r\n";
  // The names are upper case while the first links ask in lower case, so the lookup must ignore
  // case. Two entries exist but cannot be decoded, which has to give a different note from an
  // absent entry.
  std::vector<archive_tools::Entry> entries = {
      {"INTRO.TXT", bytes(article)},
      {"GOOD.PCX", pcx::encode_pcx(4, 3, pixels, {})},
      {"BROKEN.PCX", bytes("not a picture")},
      {"8BITFTW.GDM", bytes("GDM\xFE not a module")},
  };
  std::string error;
  ASSERT_TRUE(archive_tools::write_archive((dir / "issue.dat").string(), entries, error)) << error;
  const fs::path folder = dir / "edition";
  fs::create_directories(folder);
  // The folder exists already and holds a foreign file, which must come through unchanged. The
  // temporary stream closes at the end of the statement, so the text is written out before the
  // edition is.
  std::ofstream(folder / "mine.txt") << "a file of the user's";

  edition::Report report;
  // Gaps are not errors: the call has to succeed and describe them in the report.
  ASSERT_TRUE(
      edition::write_edition((dir / "issue.dat").string(), folder.string(), {}, report, error))
      << error;

  EXPECT_EQ(report.articles, 1);
  // The good picture is linked twice, as good.pcx and as GOOD.PCX, yet counts once.
  EXPECT_EQ(report.pictures, 1);
  EXPECT_EQ(report.music, 0);
  // The sum is 34. The broken picture and the broken module are not in it, because their entries
  // exist.
  EXPECT_EQ(notes_with(report, ": the archive has no entry"), 30 + 1 + 1 + 2)
      << "30 articles, a picture, the title picture, two modules";
  EXPECT_EQ(
      notes_with(report, "\"Introduction\" (\"intro.txt\"), line 1: the picture \"missing.pcx\""),
      1);
  EXPECT_EQ(notes_with(report, "line 1: the picture \"broken.pcx\": not a PCX version 5 file"), 1);
  EXPECT_EQ(notes_with(report, "the title picture: "), 1);
  EXPECT_EQ(notes_with(report, "the music \"8bitftw.gdm\": not a module"), 1);
  // The 34 absent entries plus the undecodable picture and module make 36. The exact total also
  // shows that the link to an unknown article, 2,9,1, adds no note of its own.
  EXPECT_EQ(report.notes.size(), 30u + 6u) << testing::PrintToString(report.notes);

  const std::string first = read_text(folder / "article-1-1.html");
  EXPECT_NE(first.find("<a class=\"marked\" href=\"picture-good.pcx.html\">good</a>"),
            std::string::npos);
  EXPECT_NE(first.find("<a class=\"marked\" href=\"picture-good.pcx.html\">here</a>"),
            std::string::npos);
  // Without a page to lead to, the words keep their marking but become a span, so there is no dead
  // link.
  EXPECT_NE(first.find("<span class=\"marked\">missing</span>"), std::string::npos);
  EXPECT_NE(first.find("<span class=\"marked\">broken</span>"), std::string::npos);
  // The link 2,1,2 names an article of the table whose text is absent. It still gets a page, so
  // this stays a real link, unlike 2,9,1 below.
  EXPECT_NE(first.find("<a class=\"marked\" href=\"article-1-2.html\">absent</a>"),
            std::string::npos)
      << "the page of an article without its text still says so";
  EXPECT_NE(first.find("<span class=\"marked\">unknown</span>"), std::string::npos);
  EXPECT_NE(read_text(folder / "article-1-2.html").find("The text of this article is missing"),
            std::string::npos);
  EXPECT_NE(read_text(folder / "picture-good.pcx.html").find("alt=\"good\""), std::string::npos);

  EXPECT_TRUE(fs::exists(folder / "picture-good.pcx.png"));
  EXPECT_FALSE(fs::exists(folder / "picture-broken.pcx.html"));
  EXPECT_FALSE(fs::exists(folder / "title.png"));
  const std::string index = read_text(folder / "index.html");
  EXPECT_EQ(index.find("<audio"), std::string::npos);
  EXPECT_EQ(index.find("title.png"), std::string::npos);
  EXPECT_EQ(read_text(folder / "mine.txt"), "a file of the user's");
}

// Neither the archive nor the output folder is created here, so the folder's absence afterwards
// shows that a failed read leaves no half-made edition.
TEST(Edition, AnArchiveThatCannotBeReadWritesNothing) {
  const fs::path dir = testing_support::make_scratch_directory("edition-no-archive");
  edition::Report report;
  std::string error;
  EXPECT_FALSE(edition::write_edition((dir / "none.dat").string(), (dir / "edition").string(), {},
                                      report, error));
  EXPECT_NE(error.find("none.dat"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir / "edition"));
}

// A short tune: one pattern of a square wave's notes, played once through.
edition::Bytes short_tune(int first_note) {
  tracker::Module m;
  m.title = "short tune";
  tracker::Sample square;
  square.name = "square";
  // A period of 16 samples gives 64 / 16 = 4 whole cycles, so looping the whole sample joins
  // without a jump.
  for (int i = 0; i < 64; ++i)
    square.pcm.push_back(static_cast<std::int16_t>(i % 16 < 8 ? 60 : -60));
  square.loop_length = 64;
  m.samples = {square};
  tracker::Pattern p(4, 64);
  // Eight notes on rows 0 to 56, each one number higher: a first note of 37 ends at 37 + 56 / 8 =
  // 44.
  for (int row = 0; row < 64; row += 8)
    p.at(row, 0) = {.note = first_note + row / 8, .instrument = 1};
  p.at(63, 0).effect = 0xF;  // the song ends here
  m.patterns = {p};
  m.orders = {0};
  return tracker::write_mod(m);
}

// Rendered music kept between builds: read back as it was rendered, once for each module and
// tags; an entry damaged in any way is rendered again and replaced; a folder that cannot be made
// only goes unused.
TEST(EditionMusic, IsKeptBetweenBuildsByTheModuleAndItsTags) {
  const fs::path dir = testing_support::make_scratch_directory("edition-music");
  const fs::path kept = dir / "kept";
  const edition::Bytes tune = short_tune(37);
  edition::MusicTags tags;
  tags.title = "Tune";
  tags.track_number = 1;
  std::string error;
  edition::RenderedMusic plain;
  ASSERT_TRUE(edition::render_music(tune, tags, plain, error)) << error;
  ASSERT_FALSE(plain.ogg.empty());
  auto entries = [&] {
    std::vector<fs::path> found;
    // Iterating over a folder that does not exist would throw, so that case gives an empty list.
    if (fs::exists(kept))
      for (const auto& e : fs::directory_iterator(kept)) found.push_back(e.path());
    return found;
  };
  auto render_kept = [&](const edition::Bytes& module, const edition::MusicTags& t) {
    edition::RenderedMusic music;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda has
    // to return one.
    EXPECT_TRUE(edition::render_music_kept(module, t, kept.string(), music, error)) << error;
    return music;
  };
  auto same = [&](const edition::RenderedMusic& music) {
    return music.ogg == plain.ogg && music.seconds == plain.seconds &&
           music.cut_short == plain.cut_short;
  };

  EXPECT_TRUE(same(render_kept(tune, tags)));
  ASSERT_EQ(entries().size(), 1u);
  const fs::path entry = entries()[0];
  const std::string whole = read_text(entry);
  const auto written_at = fs::last_write_time(entry);
  EXPECT_TRUE(same(render_kept(tune, tags)));
  EXPECT_EQ(fs::last_write_time(entry), written_at) << "read back, not written again";

  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = whole;
  // Flipping one bit always changes the byte and keeps the length, so this damage cannot be
  // noticed by size.
  flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x20);
  const Damage damages[] = {
      {"cut short", whole.substr(0, whole.size() - 40)},
      {"a byte of its music changed", flipped},
      {"empty", ""},
      {"another file", "not an entry at all\n"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << d.bytes;
    EXPECT_TRUE(same(render_kept(tune, tags)));
    // Equality with the first entry also requires that an entry holds nothing that varies between
    // renderings.
    EXPECT_EQ(read_text(entry), whole) << "rendered again and replaced";
  }

  // Other tags or another module: entries of their own.
  edition::MusicTags other_tags = tags;
  other_tags.track_number = 2;
  EXPECT_NE(render_kept(tune, other_tags).ogg, plain.ogg);
  EXPECT_NE(render_kept(short_tune(40), tags).ogg, plain.ogg);
  // The first entry, replaced in place after each damage, plus one for the other tags and one for
  // the other module.
  EXPECT_EQ(entries().size(), 3u);

  // A folder that cannot be made: the music is rendered all the same.
  std::ofstream(dir / "a-file") << "in the way";
  // A regular file stands where the path needs a directory, so the folder cannot be made.
  edition::RenderedMusic music;
  EXPECT_TRUE(
      edition::render_music_kept(tune, tags, (dir / "a-file" / "kept").string(), music, error))
      << error;
  EXPECT_TRUE(same(music));
}

}  // namespace
