// An issue's folder of sources as the issue build reads it: a small fixture passes and becomes the
// entries the reader reads (links by name made into records, text as editors write it, titles in
// code page 437); each error of the articles, the tables and the texts has its message at its
// file:line[:column]; a missing article or song names the table's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/article_format.h"
#include "issue_fixture.h"
#include "support/files.h"

namespace {

using testing_support::described;
using testing_support::FixtureIssue;
using testing_support::has_finding;

std::string entry(const issue::Checked& c, const std::string& name) {
  const auto it = c.entries.find(name);
  return it == c.entries.end() ? std::string("<none>")
                               : std::string(it->second.begin(), it->second.end());
}

// Every copy ends in a line feed, so n copies are exactly n lines and the last is not left open.
std::string repeat_lines(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\n";
  return s;
}

TEST(IssueSources, TheFixturePassesAndItsLinksBecomeRecordsAfterTheirLines) {
  FixtureIssue fixture("valid");
  issue::Findings findings;
  const issue::Checked c = fixture.check(findings);
  EXPECT_FALSE(findings.has_errors()) << described(findings);
  EXPECT_EQ(
      entry(c, "A.TXT"),
      "Go to ^eta^.\r\n**LINK\r\n1,6,2,\r\nSee ^the picture^.\r\n**LINK\r\n2,0,0,pic.pcx\r\n");
  EXPECT_EQ(c.words.title, "Fixture issue 7");
  // The sum of the counts in toc.txt: five sections of 1, then 2, then 1.
  EXPECT_EQ(c.words.articles, 8);
  EXPECT_EQ(c.words.article_words, "eight");
  EXPECT_EQ(c.words.musicians, "Someone");
  // The song titles padded to the now-playing box's widths.
  EXPECT_EQ(c.issue.song_titles[1], "Tune (Someone)         ");
  EXPECT_EQ(c.issue.song_titles[2], "Tune (Someone)      ");
  // The one song source is named by intro, song_1 and song_2, yet three .GDM entries are expected,
  // none called after the file. Article names reach the entries in capitals.
  for (const char* name :
       {"HEAD.FNT", "PIC.PCX", "Q2INTRO.GDM", "8BITFTW.GDM", "SBOMB.GDM", "WRITEFOR.US!"})
    EXPECT_NE(entry(c, name), "<none>") << name;
}

// The issue's words as CMake reads them (issue_words.cmake, for the page, the package and the
// desktop entry): a quote, a backslash and a dollar escaped, a semicolon as it stands (escaped,
// it would reach the page as "\;", and every HTML entity ends in one).
TEST(IssueSources, TheWordsReachCMakeAsTheSourcesHaveThem) {
  FixtureIssue fixture("words");
  fixture.write(
      "issue.txt",
      "name \"Fish & Chips; ${X} \\o/\"\nnumber \"7\"\ndescription \"tests\"\ntagline \"a line\"\n"
      "intro \"tune.song\"\nsong_1 \"tune.song\"\nsong_2 \"tune.song\"\n");
  issue::Findings findings;
  const issue::Checked c = fixture.check(findings);
  ASSERT_FALSE(findings.has_errors()) << described(findings);
  // In the file the name reads: Fish & Chips; ${X} \o/. The tables take a backslash literally, so
  // the only escaping expected below is that made for CMake.
  const std::string words = issue::words_cmake(c.issue, c.words, "toc", "sections");
  // Each expected text runs to the closing bracket and line end, so anything extra after the value
  // fails too. In the HTML forms the ampersand becomes an entity first, and its semicolon must
  // come through unescaped.
  for (const char* expected :
       {"set(ISSUE_NAME \"Fish & Chips; \\${X} \\\\o/\")\n",
        "set(ISSUE_NAME_HTML \"Fish &amp; Chips; \\${X} \\\\o/\")\n",
        "set(ISSUE_TITLE_HTML \"Fish &amp; Chips; \\${X} \\\\o/ issue 7\")\n"})
    EXPECT_NE(words.find(expected), std::string::npos) << expected << "\n" << words;
}

TEST(IssueSources, TextIsTakenAsEditorsWriteIt) {
  // A byte-order mark, CR LF line ends, a tab to the next multiple of 8, a last line without a
  // line end; a title with accents (one of them a combining accent) in code page 437.
  FixtureIssue fixture("text");
  // Tabs are expanded after the target has gone but with the carets counted: "^Eta^" is 5 columns,
  // so the tab adds 3 spaces. Had the 14 characters of the target counted, it would have added 5.
  fixture.write("articles/a.txt", "\xEF\xBB\xBFLine\tone\r\n^Eta^{writefor.us!}\tand\r\nlast");
  // CR LF and bare LF ends are mixed in one file on purpose of the test's claim. The first accent
  // is one character, the second an e followed by the combining grave U+0300, which must be joined
  // before code page 437 has a byte for it.
  fixture.write(
      "toc.txt",
      "1, 1, 1, 1, 1, 2, 1\r\n\"Caf\xC3\xA9 "
      "Cre\xCC\x80me\"\r\n\"Beta\"\n\"Gamma\"\n\"Delta\"\n\"Epsilon\"\n"
      "\"Zeta\", \"Eta\"\n\"help\"\n\"a.txt\"\n\"b\"\n\"c.txt\"\n\"d.txt\"\n\"e.txt\"\n\"f.txt\", "
      "\"writefor.us!\"\n"
      "\"h.txt\"\n");
  issue::Findings findings;
  const issue::Checked c = fixture.check(findings);
  ASSERT_FALSE(findings.has_errors()) << described(findings);
  EXPECT_EQ(entry(c, "A.TXT"), "Line    one\r\n^Eta^   and\r\n**LINK\r\n2,6,2,\r\nlast");
  EXPECT_EQ(c.issue.articles[0].title, "Caf\x82 Cr\x8Ame");
  // The title font holds the two letters beyond ASCII, under their bytes.
  const std::string font = entry(c, "HEAD.FNT");
  bool e_acute = false, e_grave = false;
  for (std::size_t at = 1068, g = 0;
       g < static_cast<unsigned char>(font[3]) && at + 2 <= font.size(); ++g) {
    // The casts matter: where char is signed, the byte 0x82 would be negative and never equal
    // 0x82.
    e_acute |= static_cast<unsigned char>(font[at]) == 0x82;
    e_grave |= static_cast<unsigned char>(font[at]) == 0x8A;
    // A record is its code, its width less one, and a byte for each pixel; the height less one is
    // in byte 1 of the header. A width byte of 9 and a height byte of 21 make 2 + 10 * 22 = 222
    // bytes to the next record.
    at += 2 + (static_cast<unsigned char>(font[at + 1]) + 1u) *
                  (static_cast<unsigned char>(font[1]) + 1u);
  }
  EXPECT_TRUE(e_acute && e_grave);
  // The reader's compiled-in table holds the bytes; the page's copy the characters.
  EXPECT_NE(issue::reader_texts(c.issue, c.words).find("\"\\\"Caf\\202 Cr\\212me\\\"\""),
            std::string::npos);
  // The page gets the joined letter (C3 A8) and not the source's e with a combining accent. In the
  // reader's table above, octal 202 and 212 are the bytes 0x82 and 0x8A.
  EXPECT_NE(issue::page_toc(c.issue).find("\"Caf\xC3\xA9 Cr\xC3\xA8me\""), std::string::npos);
}

// One source file replaced as a whole, and the finding that must come of it.
struct Case {
  const char* what;
  std::string file;  // the source changed, relative to the folder
  std::string text;  // its new text
  int line, column;  // where the finding is (column 0: any)
  const char* message;
};

// Writes each case's file into a fresh, valid fixture, so the changed file is the only cause of
// what is found. The expected finding must be an error at that file, line and column; other
// findings beside it are allowed.
void expect_cases(const std::string& fixture_name, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    FixtureIssue fixture(fixture_name);
    fixture.write(c.file, c.text);
    issue::Findings findings;
    fixture.check(findings);
    EXPECT_TRUE(findings.has_errors()) << c.what;
    EXPECT_TRUE(has_finding(findings, fixture, c.file, c.line, c.column, c.message))
        << c.what << "\n"
        << described(findings);
  }
}

TEST(IssueSources, ArticleErrorsNameFileLineAndColumn) {
  const std::string ok = "Go to ^eta^{writefor.us!}.\n";
  const std::string a = "articles/a.txt";
  // Columns count source characters from 1. A fault of the target is placed at its opening brace,
  // highlighted words without a target at their opening caret. A tab is one source character but
  // up to 8 columns: with 73 letters after it the line is 81 wide, and the column given is 74. In
  // the control character case the z ends the escape; a hex digit such as b would be read as part
  // of it.
  expect_cases(
      "article",
      {
          {"highlight without a link", a, ok + "a ^word^ b\n", 2, 3,
           "highlighted words without a link"},
          {"a link without a highlight", a, ok + "see it{writefor.us!}\n", 2, 7,
           "a link without highlighted words"},
          {"words wrapped over two lines", a, ok + "the ^words\nrun on^{b}\n", 2, 5,
           "run to the end of the line"},
          {"article then picture on a line", a, "^a^{b} and ^p^{pic.png}\n", 1, 15,
           "a picture link after an article link"},
          {"picture then article on a line", a, "^p^{pic.png} and ^a^{b}\n", 1, 21,
           "an article link and a picture link"},
          {"two article links on a line", a, "^a^{b} and ^c^{c.txt}\n", 1, 15,
           "a second article link"},
          {"a target that names nothing", a, ok + "^x^{nothing.txt}\n", 2, 4,
           "no article or picture is named \"nothing.txt\""},
          {"an empty target", a, ok + "^x^{}\n", 2, 4, "an empty target"},
          {"blank link words", a, ok + "^  ^{b}\n", 2, 5, "nothing to click"},
          {"an unclosed target", a, ok + "^x^{b\n", 2, 4, "no closing '}'"},
          {"an interface picture linked", a, ok + "^x^{quin2-4.pcx}\n", 2, 4,
           "the interface picture"},
          {"eleven links", a, repeat_lines("^x^{b}", 11), 11, 4, "an 11th link"},
          {"81 characters", a, ok + std::string(81, 'x') + "\n", 2, 81, "81 characters"},
          {"81 with a tab", a, ok + "\t" + std::string(73, 'x') + "\n", 2, 74, "81 characters"},
          {"a **LINK line", a, ok + "**LINK\n1,2,1,\n", 2, 1, "a line \"**LINK\""},
          {"541 lines", a, repeat_lines("x", 541), 541, 0, "the reader holds 540"},
          {"an empty article", a, "", 1, 0, "the article is empty"},
          {"not ASCII", a, ok + "caf\xC3\xA9\n", 2, 4,
           "'\xC3\xA9' (U+00E9) is not printable ASCII, the only characters an "
           "article holds (the article font draws no other): write \"e\""},
          {"a typographer's dash", a, ok + "a \xE2\x80\x94 b\n", 2, 3, "write \"--\" instead"},
          {"no ASCII form", a, ok + "a \xE2\x98\x83 b\n", 2, 3, "it has no ASCII form"},
          {"not UTF-8", a, ok + "caf\xE9\n", 2, 4, "the byte 0xE9 is not UTF-8"},
          {"a control character", a, ok + "a\x01z\n", 2, 2, "the control character U+0001"},
      });
}

TEST(IssueSources, LongSourceLinesAreFineWhenTheirTargetsMakeThemSo) {
  FixtureIssue fixture("long-targets");
  // The limit of 80 applies to the line without its target: 70 letters, a space and "^eta^" make
  // 76, while the source line with its 14-character target is 90.
  fixture.write("articles/a.txt", std::string(70, 'x') + " ^eta^{writefor.us!}\n");
  issue::Findings findings;
  fixture.check(findings);
  EXPECT_FALSE(findings.has_errors()) << described(findings);
}

TEST(IssueSources, TableTextsAndIssueErrorsNameFileAndLine) {
  FixtureIssue reference("tables");
  // Changes the first match only, so "Tune (Someone)" is replaced in song_title_1 and stays in
  // song_title_2. If nothing matches, the text comes back as it was and the case fails for want of
  // an error.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // The three texts are read before expect_cases runs, as its fixtures have the same name and each
  // one empties the folder this one wrote.
  const std::string toc = testing_support::file_text(reference.root() / "toc.txt");
  const std::string texts = testing_support::file_text(reference.root() / "texts.txt");
  const std::string issue_txt = testing_support::file_text(reference.root() / "issue.txt");
  expect_cases(
      "tables",
      {
          {"14 lines", "toc.txt", replaced(toc, "\"h.txt\"\n", ""), 15, 0, "has 14 lines"},
          {"count 12", "toc.txt", replaced(toc, "1, 1, 1,", "1, 12, 1,"), 2, 4,
           "count of section 2 is 12"},
          {"count not a number", "toc.txt", replaced(toc, "1, 1, 1,", "1, x, 1,"), 2, 4,
           "not a number"},
          {"titles short of the count", "toc.txt", replaced(toc, "\"Zeta\", \"Eta\"", "\"Zeta\""),
           8, 0, "holds 1 titles"},
          {"a title too wide", "toc.txt",
           replaced(toc, "\"Gamma\"", "\"" + std::string(30, 'W') + "\""), 5, 1, "pixels wide"},
          {"a title's euro sign", "toc.txt", replaced(toc, "\"Gamma\"", "\"10 \xE2\x82\xAC\""), 5,
           5,
           "not a character the title font can draw (ASCII and the letters and signs of code page "
           "437): write \"EUR\""},
          {"entry of 9 characters", "toc.txt", replaced(toc, "\"c.txt\"", "\"abcdefghi\""), 12, 1,
           "not a DOS file name"},
          {"entry used twice", "toc.txt", replaced(toc, "\"d.txt\"", "\"C.TXT\""), 13, 1,
           "already used on line 12"},
          {"missing article", "toc.txt", replaced(toc, "\"d.txt\"", "\"zz.txt\""), 13, 1,
           "(\"zz.txt\") is missing"},
          {"song 1 of 24", "texts.txt", replaced(texts, "Tune (Someone)", std::string(24, 'x')), 1,
           14, "song_title_1 is 24 characters; the now-playing box holds 23"},
          {"a song title not ASCII", "texts.txt", replaced(texts, "Tune (", "T\xC3\xBCne ("), 1, 16,
           "write \"u\""},
          {"no caption", "texts.txt", replaced(texts, "caption \"So long.\"\n", ""), 2, 0,
           "no caption"},
          {"a text line malformed", "texts.txt",
           replaced(texts, "caption \"So long.\"", "caption So long."), 3, 1, "name \"text\""},
          {"an unknown text", "texts.txt", texts + "subtitle \"x\"\n", 4, 1,
           "no statement \"subtitle\""},
          {"missing song", "issue.txt",
           replaced(issue_txt, "song_2 \"tune.song\"", "song_2 \"none.xm\""), 7, 8,
           "song_2 \"none.xm\": no file"},
          {"music of another kind", "issue.txt",
           replaced(issue_txt, "intro \"tune.song\"", "intro \"tune.mp3\""), 5, 7,
           "not music the build takes"},
          {"no number", "issue.txt", replaced(issue_txt, "number \"7\"\n", ""), 6, 0, "no number"},
          {"six sections", "sections.txt", "\"1\", \"2\", \"3\", \"4\", \"5\", \"6\"\n", 1, 0,
           "seven sections' names"},
      });
}

TEST(IssueSources, SongFaultsAndWhatIsNotShippedAreSaid) {
  FixtureIssue fixture("music");
  fixture.write("music/tune.song", "title \"Tune\"\npans 8\ninstrument beep square\nbogus 3\n");
  fixture.write("music/spare.song", "title \"Spare\"\n");
  fixture.write("articles/stray.txt", "Nobody names me.\n");
  fixture.write("pictures/other.png",
                testing_support::file_text(fixture.root() / "pictures" / "pic.png"));
  issue::Findings findings;
  fixture.check(findings);
  // An empty text matches any message: only the place of the fault counts here, and its wording is
  // tested below.
  EXPECT_TRUE(has_finding(findings, fixture, "music/tune.song", 4, 0, "")) << described(findings);
  EXPECT_TRUE(
      has_finding(findings, fixture, "music/spare.song", 0, 0, "not named in issue.txt", true));
  EXPECT_TRUE(
      has_finding(findings, fixture, "articles/stray.txt", 0, 0, "not named by the table", true));
  EXPECT_TRUE(
      has_finding(findings, fixture, "pictures/other.png", 0, 0, "no article links it", true));
}

// A file issue.txt names more than once (the fixture's intro and songs are one song source, on
// lines 5, 6 and 7): each fault of the file is said once, naming each line that names it; a
// missing file is a fault of each line that names it.
TEST(IssueSources, AFileNamedMoreThanOnceIsSaidOnceWithTheLinesThatNameIt) {
  struct Named {
    const char* what;
    const char* song;   // the text of music/tune.song (nullptr: a folder there)
    bool by_all_three;  // or by the intro and song 1 only
    std::vector<std::pair<int, std::string>> faults;  // music/tune.song's, by line, each said once
  };
  const std::string bogus = "title \"Tune\"\npans 8\ninstrument beep square\nbogus 3\n";
  const std::vector<Named> cases = {
      {"a song's fault", bogus.c_str(), true, {{4, "unknown statement 'bogus'"}}},
      {"a song's fault, named twice", bogus.c_str(), false, {{4, "unknown statement 'bogus'"}}},
      {"bytes that are not UTF-8",
       "title \"T\xFFne\"\n",
       true,
       {{1, "the byte 0xFF is not UTF-8"}, {1, "a character other than printable ASCII"}}},
      {"a folder", nullptr, true, {{0, "a folder, not a file"}}},
  };
  for (const Named& n : cases) {
    FixtureIssue fixture("named-twice");
    const std::string song = testing_support::file_text(fixture.root() / "music" / "tune.song");
    if (!n.by_all_three) {
      // Song 2 gets a valid copy under another name, taken before tune.song is spoilt, so the
      // faults belong to the intro and song 1 alone.
      fixture.write("music/other.song", song);
      std::string issue_txt = testing_support::file_text(fixture.root() / "issue.txt");
      issue_txt.replace(issue_txt.find("song_2 \"tune.song\""), 18, "song_2 \"other.song\"");
      fixture.write("issue.txt", issue_txt);
    }
    if (n.song != nullptr) {
      fixture.write("music/tune.song", n.song);
    } else {
      // The file has to go first, as a folder can't be made where a file of that name stands.
      fixture.remove("music/tune.song");
      std::filesystem::create_directory(fixture.root() / "music" / "tune.song");
    }
    issue::Findings findings;
    fixture.check(findings);
    // The end each message must have: the statements that name the file, their lines, and the path
    // of issue.txt.
    const std::string named_by =
        std::string(n.by_all_three ? " (named by intro, song_1 and song_2: lines 5, 6 and 7 of "
                                   : " (named by intro and song_1: lines 5 and 6 of ") +
        fixture.shown("issue.txt") + ")";
    std::vector<std::pair<int, std::string>> said;
    // Warnings are collected along with errors, so an extra one about the song would upset the
    // count below.
    for (const issue::Finding& f : findings.list)
      if (f.file == fixture.shown("music/tune.song")) said.emplace_back(f.line, f.message);
    // The equal count together with the search for each fault proves that each is said just once;
    // the search alone would let a repeated message pass.
    EXPECT_EQ(said.size(), n.faults.size()) << n.what << "\n" << described(findings);
    for (const auto& [line, message] : n.faults) {
      EXPECT_NE(std::find_if(said.begin(), said.end(),
                             [&](const auto& f) {
                               // Only the start and the end of the message are fixed, so the
                               // wording between them may change freely.
                               return f.first == line && f.second.starts_with(message) &&
                                      f.second.ends_with(named_by);
                             }),
                said.end())
          << n.what << ": " << line << ": " << message << named_by << "\n"
          << described(findings);
    }
  }

  // A missing file: each line that names it is wrong.
  FixtureIssue fixture("named-twice");
  // Unlike a fault inside the file, this one belongs to issue.txt, where each of the three lines
  // can be corrected by itself.
  fixture.remove("music/tune.song");
  issue::Findings findings;
  fixture.check(findings);
  // Counts the findings of the whole folder, so the missing song may not set off any others.
  EXPECT_EQ(findings.list.size(), 3u) << described(findings);
  for (const auto& [line, key] :
       {std::pair{5, "intro"}, std::pair{6, "song_1"}, std::pair{7, "song_2"}})
    EXPECT_TRUE(has_finding(findings, fixture, "issue.txt", line, 0,
                            std::string(key) + " \"tune.song\": no file"))
        << described(findings);
}

// Breaks two articles, the music and the texts together. Each must still be reported, so a check
// that stopped at the first bad file would fail here.
TEST(IssueSources, EveryProblemOfTheFolderInOneRun) {
  FixtureIssue fixture("all-at-once");
  fixture.write("articles/a.txt", "^one^\n");
  fixture.write("articles/b", "caf\xC3\xA9\n");
  fixture.remove("music/tune.song");
  fixture.write("texts.txt", "song_title_1 \"x\"\ncaption \"So long.\"\n");
  issue::Findings findings;
  fixture.check(findings);
  EXPECT_TRUE(
      has_finding(findings, fixture, "articles/a.txt", 1, 1, "highlighted words without a link"));
  EXPECT_TRUE(has_finding(findings, fixture, "articles/b", 1, 4, "not printable ASCII"));
  EXPECT_TRUE(has_finding(findings, fixture, "issue.txt", 5, 7, "no file"));
  EXPECT_TRUE(has_finding(findings, fixture, "texts.txt", 2, 0, "no song_title_2"));
  // "file:line:column: message", and a line without a column as file:line.
  for (const issue::Finding& f : findings.list) {
    if (f.file == fixture.shown("articles/a.txt")) {
      // rfind with position 0 can match only at the start, so this tests the prefix. It runs for
      // every finding on a.txt, so any other there would also have to be at 1:1.
      EXPECT_EQ(issue::format_finding(f).rfind(fixture.shown("articles/a.txt") + ":1:1: ", 0), 0u);
    }
  }
}

}  // namespace
