// The content checker's rules on a small fixture issue: a valid issue passes, and each broken
// table, text or article gives its "file:line: message".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content_check.h"

namespace fs = std::filesystem;

namespace {

const char* const good_toc =
    "# comment lines and blank lines are not table lines\n"
    "1, 1, 1, 1, 1, 2, 1\n"
    "\"Alpha\"\n\"Beta\"\n\"Gamma\"\n\"Delta\"\n\"Epsilon\"\n\"Zeta\", \"Eta\"\n\"help\"\n"
    "\"a.txt\"\n\"b\"\n\"c.txt\"\n\"d.txt\"\n\"e.txt\"\n\"f.txt\", \"writefor.us!\"\n\"h.txt\"\n";

// The song titles are 23 and 20 characters long. The cases below expect 22 to be refused for the
// first and 21 for the second, so an edit here must keep both lengths.
const char* const good_texts =
    "song_title_1 \"Eight Bits Win (Nibbly)\"\n"
    "song_title_2 \"Sugar Bomb (Kessler)\"\n"
    "caption \"So long.\"\n";

// A PCX version 5 header of w x h pixels, an empty body and the 256-colour palette block.
std::string pcx(int w, int h) {
    std::string b(128, '\0');
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    // The header stores the last column and row, not the size, low byte first: a width of 320 is
    // stored as 319, 0x013F, giving 0x3F in byte 8 and 0x01 in byte 9. Bytes 4 to 7, the first
    // column and row, stay zero.
    b[8] = static_cast<char>((w - 1) & 0xFF);
    b[9] = static_cast<char>((w - 1) >> 8);
    b[10] = static_cast<char>((h - 1) & 0xFF);
    b[11] = static_cast<char>((h - 1) >> 8);
    // The marker 0x0C has to stand directly before the final 768 bytes, three for each of the 256
    // colours.
    b += '\x0C';
    b += std::string(768, '\0');
    return b;
}

// A fresh empty directory under the build folder for one case.
fs::path scratch(const std::string& name) {
    const fs::path p = fs::path(QUINTRAL_BUILD_DIR) / "test-scratch" / name;
    // The loops below reuse one name for all their cases, so without this removal a case would
    // start with files left by the one before or by an earlier run.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Binary mode keeps "\r\n" and bare "\n" exactly as the case spells them. The stream is a
// temporary that closes at the end of the statement, so the bytes are on disk before the checker
// opens the file.
void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The line may itself hold a newline: "**LINK\n1,6,2," repeated 11 times gives 22 file lines.
std::string repeat_lines(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

// The constructor leaves a complete valid issue, so a test changes only what it is about. The
// directory is not removed afterwards and can be inspected after a failure.
struct Issue {
    fs::path root;
    explicit Issue(const std::string& name) : root(scratch(name)) {
        fs::create_directories(root / "articles");
        fs::create_directories(root / "stage");
        write(root / "toc.txt", good_toc);
        write(root / "texts.txt", good_texts);
        for (const char* a : {"a.txt", "b", "c.txt", "d.txt", "e.txt", "f.txt", "writefor.us!", "h.txt"})
            write(root / "articles" / a, "Go to ^eta^.\n**LINK\n1,6,2,\n");
        write(root / "stage" / "PIC.PCX", pcx(320, 200));
        // One pixel wider than PIC.PCX. No article of the valid issue links to it; the "picture
        // too wide" case does.
        write(root / "stage" / "BIG.PCX", pcx(321, 200));
    }
    std::vector<content::Finding> check() const {
        return content::check_issue(root / "toc.txt", root / "texts.txt", root / "articles",
                                    root / "stage");
    }
};

std::string describe(const std::vector<content::Finding>& fs_) {
    std::string s;
    for (const auto& f : fs_) s += content::format_finding(f) + "\n";
    return s;
}

// True when a finding names the file (by its last component), the line, and holds the text.
bool has(const std::vector<content::Finding>& list, const std::string& file, int line,
         const std::string& text, bool warning = false) {
    for (const auto& f : list)
        if (fs::path(f.file).filename() == file && f.line == line && f.warning == warning &&
            f.message.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(ContentCheck, ValidIssuePassesWithItsLinkForms) {
    Issue issue("content_valid");
    // A record before its line, quoted and bare picture names, section 0 and -1 for pictures,
    // two picture links on one line, an unpaired '^' (a warning only), a "**LINK " text line.
    write(issue.root / "articles" / "c.txt",
          "**LINK\n2, 0, 0, \"pic.pcx\"\n"
          "Plain line.\n"
          "See ^here^ and ^there^.\n"
          "**LINK\n2,-1,5,pic.pcx\n"
          "**LINK \n"
          "^all the rest\n"
          "**LINK\n4,7,1,\n");
    auto list = issue.check();
    EXPECT_FALSE(content::has_errors(list)) << describe(list);
    EXPECT_TRUE(has(list, "c.txt", 8, "unpaired '^'", true)) << describe(list);
}

TEST(ContentCheck, ShippedContentPasses) {
    // The shipped table, texts and articles; the linked pictures are made by the build, so a
    // picture found missing here is the only error allowed.
    const fs::path src = QUINTRAL_SOURCE_DIR;
    // The stage is an empty directory, so no linked picture can be found there, whatever the build
    // has made.
    auto list = content::check_issue(src / "content" / "toc.txt", src / "content" / "texts.txt",
                                     src / "content" / "articles", scratch("content_shipped"));
    for (const auto& f : list)
        EXPECT_TRUE(f.warning || f.message.find("the issue has no entry") != std::string::npos)
            << format_finding(f);
}

// The text replaces c.txt as a whole. The line is the file line of the expected finding, counted
// from 1, and the message needs to be only a part of the real one; what labels the case in failure
// output.
struct ArticleCase {
    const char* what;
    std::string text;
    int line;
    const char* message;
};

TEST(ContentCheck, BrokenArticlesNameFileAndLine) {
    const std::string ok = "Go to ^beta^.\n";
    const std::vector<ArticleCase> cases = {
        {"line over 80", ok + std::string(81, 'x') + "\n", 2, "81 characters"},
        {"80 is fine, 81 is not", std::string(80, 'x') + "\n" + std::string(81, 'y'), 2, "81 characters"},
        {"tab", ok + "a\tb\n", 2, "a tab"},
        {"non-ASCII", ok + "caf\xc3\xa9\n", 2, "not printable ASCII"},
        {"carriage return", ok + "dos line\r\n", 2, "carriage return"},
        {"LINK at the end", ok + "**LINK\n", 2, "without a record line"},
        {"three fields", ok + "**LINK\n1,1,2\n", 3, "four fields"},
        {"non-numeric line", ok + "**LINK\none,1,2,\n", 3, "line field"},
        {"blank inside number", ok + "**LINK\n1,1 1,2,\n", 3, "section field"},
        {"unclosed picture quote", ok + "**LINK\n1,0,0,\"pic.pcx\n", 3, "unclosed quote"},
        {"line 0", ok + "**LINK\n0,1,2,\n", 3, "text lines 1..1"},
        {"line past the end", ok + "**LINK\n2,1,2,\n", 3, "text line 2"},
        {"no marked word", ok + "plain\n**LINK\n2,1,2,\n", 4, "no '^' marked word"},
        {"only blanks marked", ok + "a ^  ^ b\n**LINK\n2,1,2,\n", 4, "no '^' marked word"},
        {"article past the section", ok + "**LINK\n1,6,2,\n**LINK\n1,6,3,\n", 5, "section 6, article 3"},
        {"article 0", ok + "**LINK\n1,3,0,\n", 3, "section 3, article 0"},
        {"section 8", ok + "**LINK\n1,8,1,\n", 3, "section 8, article 1"},
        {"picture without name", ok + "**LINK\n1,0,0,\n", 3, "without a picture name"},
        {"picture missing", ok + "**LINK\n1,0,0,nope.pcx\n", 3, "no entry NOPE.PCX"},
        {"picture too wide", ok + "**LINK\n1,0,0,big.pcx\n", 3, "321x200"},
        {"picture bad name", ok + "**LINK\n1,0,0,a b.pcx\n", 3, "not a DOS file name"},
        {"empty article", "", 1, "empty"},
        {"541 text lines", repeat_lines("^x^", 541), 541, "more than 540"},
        {"11 records", ok + repeat_lines("**LINK\n1,6,2,", 11), 23, "more than 10"},
    };
    for (const ArticleCase& c : cases) {
        Issue issue("content_article");
        write(issue.root / "articles" / "c.txt", c.text);
        auto list = issue.check();
        EXPECT_TRUE(content::has_errors(list)) << c.what;
        // Further findings are allowed; the case only requires that the expected one is among
        // them.
        EXPECT_TRUE(has(list, "c.txt", c.line, c.message)) << c.what << "\n" << describe(list);
    }
}

TEST(ContentCheck, FiveHundredFortyLinesAndTenRecordsPass) {
    Issue issue("content_limits");
    write(issue.root / "articles" / "c.txt",
          repeat_lines("^x^", 540) + repeat_lines("**LINK\n1,6,2,", 10));
    auto list = issue.check();
    EXPECT_FALSE(content::has_errors(list)) << describe(list);
}

// The case replaces the first occurrence of from with to in the valid file; line refers to the
// file after that edit.
struct FileCase {
    const char* what;
    const char* file;   // "toc.txt" or "texts.txt"
    std::string from, to;
    int line;
    const char* message;
};

TEST(ContentCheck, BrokenTableAndTextsNameFileAndLine) {
    const std::vector<FileCase> cases = {
        {"14 lines", "toc.txt", "\"help\"\n", "", 15, "has 14 lines"},
        {"count 12", "toc.txt", "1, 1, 1,", "1, 12, 1,", 2, "count of section 2 is 12"},
        {"count 0", "toc.txt", "1, 1, 1,", "0, 1, 1,", 2, "count of section 1 is 0"},
        {"count not a number", "toc.txt", "1, 1, 1,", "1, x, 1,", 2, "not a number"},
        {"six counts", "toc.txt", "1, 1, 1, 1, 1, 2, 1", "1, 1, 1, 1, 2, 1", 2, "7"},
        {"titles short of the count", "toc.txt", "\"Zeta\", \"Eta\"", "\"Zeta\"", 8, "holds 1 titles"},
        {"entries over the count", "toc.txt", "\"c.txt\"", "\"c.txt\", \"x.txt\"", 12, "holds 2 entry names"},
        {"long title", "toc.txt", "\"Gamma\"", "\"" + std::string(51, 'G') + "\"", 5, "51 characters"},
        {"unquoted title", "toc.txt", "\"Gamma\"", "Gamma", 5, "not in double quotes"},
        {"unclosed quote", "toc.txt", "\"Gamma\"", "\"Gamma", 5, "unclosed quote"},
        {"entry of 9 characters", "toc.txt", "\"c.txt\"", "\"abcdefghi\"", 12, "not a DOS file name"},
        {"extension of 4", "toc.txt", "\"c.txt\"", "\"c.text\"", 12, "not a DOS file name"},
        {"two points", "toc.txt", "\"c.txt\"", "\"c.t.x\"", 12, "not a DOS file name"},
        {"entry used twice", "toc.txt", "\"d.txt\"", "\"C.TXT\"", 13, "already used on line 12"},
        {"article missing", "toc.txt", "\"d.txt\"", "\"zz.txt\"", 13, "is missing"},
        {"song 1 of 22", "texts.txt", "Eight Bits Win", "Eight Bits Wi", 1, "song_title_1 is 22"},
        {"song 2 of 21", "texts.txt", "Sugar Bomb", "Sugar Bombs", 2, "song_title_2 is 21"},
        {"no caption", "texts.txt", "caption \"So long.\"\n", "", 2, "no caption"},
        {"malformed text line", "texts.txt", "caption \"So long.\"", "caption So long.", 3, "name \"text\""},
    };
    for (const FileCase& c : cases) {
        Issue issue("content_toc");
        std::string text = std::string(c.file) == "toc.txt" ? good_toc : good_texts;
        const std::size_t at = text.find(c.from);
        // A from text that no longer occurs in the fixture stops the test here; replace() would
        // otherwise throw on npos.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        write(issue.root / c.file, text);
        auto list = issue.check();
        EXPECT_TRUE(content::has_errors(list)) << c.what;
        EXPECT_TRUE(has(list, c.file, c.line, c.message)) << c.what << "\n" << describe(list);
    }
}

TEST(ContentCheck, TitlesAreMeasuredInTheStagedFont) {
    // A font of one glyph 30 pixels wide: 17 characters are 510 pixels and fit, 18 do not.
    Issue issue("content_font");
    std::string fnt(1068, '\0');
    fnt[0] = 'M';
    fnt[1] = 0;   // 1 pixel high
    fnt[3] = 1;   // one glyph
    fnt += 'x';
    // Sizes are stored less one, as with the height above: 29 stands for 30 pixels. The glyph then
    // needs 30 * 1 pixel bytes.
    fnt += static_cast<char>(29);
    fnt += std::string(30, '\x10');
    write(issue.root / "stage" / "HEAD.FNT", fnt);
    std::string toc = good_toc;
    // The 7 is the length of "Gamma" with its quotes; the 19 further down is 17 letters with
    // theirs.
    toc.replace(toc.find("\"Gamma\""), 7, "\"" + std::string(17, 'G') + "\"");
    write(issue.root / "toc.txt", toc);
    EXPECT_FALSE(content::has_errors(issue.check())) << describe(issue.check());
    // 18 * 30 = 540 pixels. Eighteen characters are far below the 51 refused elsewhere, so only
    // the width in the font can be at fault.
    toc.replace(toc.find("\"GGG"), 19, "\"" + std::string(18, 'G') + "\"");
    write(issue.root / "toc.txt", toc);
    auto list = issue.check();
    EXPECT_TRUE(has(list, "toc.txt", 5, "540 pixels wide")) << describe(list);
}

}  // namespace
