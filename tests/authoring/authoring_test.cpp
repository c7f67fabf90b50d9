// Issues made from folders of sources, as an editor makes them: quintral-dat new writes one that
// builds as it is; quintral-dat build packs any folder, and refuses one with an error, saying
// where; and a reader built for another folder (the project built again with QUINTRAL_ISSUE, as
// make issue does) reads that issue: the template through the whole tour, and an issue made
// here (a PNG picture, a MOD and an S3M module written here, a title in UTF-8, links by name)
// in the headless reader, the page's text and the plain pages.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/issue_fixture.h"
#include "../tools/tracker_writer.h"
#include "platform/png_read.h"
#include "support/files.h"
#include "support/run_program.h"
#include "tour.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;
using testing_support::Launch;
using testing_support::ProgramResult;
using testing_support::RunningProgram;

const fs::path work = fs::path(QUINTRAL_BUILD_DIR) / "authored";
const fs::path nested = work / "build";  // the project built for another issue

ProgramResult run(const std::string& binary, const std::vector<std::string>& arguments,
                  const std::string& directory, double seconds) {
  Launch launch;
  launch.binary = binary;
  launch.arguments = arguments;
  launch.directory = directory;
  RunningProgram program(launch);
  return program.finish(seconds);
}

// Each code's glyph width in a head.fnt file (code 0..255; glyph 0's for a code it lacks).
std::array<int, 256> font_widths(const std::string& b) {
  std::array<int, 256> widths{};
  widths.fill(-1);
  const std::size_t height = static_cast<unsigned char>(b.at(1)) + 1u;
  int first = 0;
  for (std::size_t g = 0, at = 1068; g < static_cast<unsigned char>(b.at(3)); ++g) {
    const auto code = static_cast<unsigned char>(b.at(at));
    const int width = static_cast<unsigned char>(b.at(at + 1)) + 1;
    if (g == 0) first = width;
    if (widths[code] < 0) widths[code] = width;
    at += 2 + static_cast<std::size_t>(width) * height;
  }
  for (int& w : widths)
    if (w < 0) w = first;
  return widths;
}

std::string said(const ProgramResult& r) {
  return "status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

// The project configured and built for the issue in the folder: the reader, quintral-dat, the
// page's text and the archive.
void build_for(const fs::path& issue) {
  fs::create_directories(nested);
  std::vector<std::string> configure = {"-S",
                                        QUINTRAL_SOURCE_DIR,
                                        "-B",
                                        nested.string(),
                                        "-DQUINTRAL_ISSUE=" + issue.string(),
                                        "-DQUINTRAL_BENCH=OFF"};
  const std::string options = QUINTRAL_NESTED_OPTIONS;  // the options of this build, '|' between
  for (std::size_t at = 0; at < options.size();) {
    const std::size_t end = std::min(options.find('|', at), options.size());
    if (end > at) configure.push_back(options.substr(at, end - at));
    at = end + 1;
  }
  const ProgramResult configured = run(QUINTRAL_CMAKE, configure, work.string(), 600);
  ASSERT_EQ(configured.status, 0) << said(configured);
  const ProgramResult built = run(QUINTRAL_CMAKE,
                                  {"--build", nested.string(), "-j4", "--target", "quintral",
                                   "quintral-dat", "quintral-page-text", "quintral_issue"},
                                  work.string(), 1200);
  ASSERT_EQ(built.status, 0) << said(built);
}

// The nested reader headless in the folder of its archive, with a script.
ProgramResult read(const std::string& name, const std::string& script) {
  const fs::path shots = work / (name + "-shots");
  fs::remove_all(shots);
  const std::string script_path = testing_support::write_script("authored-" + name, script);
  return run((nested / "quintral").string(),
             {"--headless", "--script", script_path, "--shots", shots.string(), "NOSOUND"},
             (nested / "issue").string(), 600);
}

TEST(Authoring, NewWritesAnIssueThatBuildsAndBuildSaysWhereAnErrorIs) {
  const fs::path folder = work / "new";
  fs::remove_all(folder);
  fs::create_directories(work);
  const ProgramResult made = run(QUINTRAL_DAT, {"new", folder.string()}, work.string(), 60);
  ASSERT_EQ(made.status, 0) << said(made);
  const ProgramResult again = run(QUINTRAL_DAT, {"new", folder.string()}, work.string(), 60);
  EXPECT_EQ(again.status, 1) << "new writes into no folder that holds anything";
  const ProgramResult checked =
      run(QUINTRAL_DAT, {"check-sources", folder.string()}, work.string(), 120);
  EXPECT_EQ(checked.status, 0) << said(checked);
  EXPECT_NE(checked.err.find("0 errors, 0 warnings"), std::string::npos) << said(checked);
  const fs::path archive = work / "new.dat";
  const ProgramResult built =
      run(QUINTRAL_DAT, {"build", folder.string(), archive.string()}, work.string(), 120);
  ASSERT_EQ(built.status, 0) << said(built);
  const ProgramResult archive_check =
      run(QUINTRAL_DAT, {"check", archive.string()}, work.string(), 60);
  EXPECT_EQ(archive_check.status, 0) << said(archive_check);

  // An error: reported at its place, and no archive made.
  std::ofstream(folder / "articles" / "crew.txt", std::ios::app)
      << "^a link to nowhere^{nowhere.txt}\n";
  fs::remove(archive);
  const ProgramResult refused =
      run(QUINTRAL_DAT, {"build", folder.string(), archive.string()}, work.string(), 120);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find((folder / "articles" / "crew.txt").string() +
                             ":11:20: no article or picture is named"),
            std::string::npos)
      << said(refused);
  EXPECT_FALSE(fs::exists(archive));
}

// Sources that are no plain files are each said in one line at once, never waited on or read: a
// FIFO as a picture and as an article, /dev/zero through a link as a picture and as the song.
// Names the sources give are shown with every byte outside printable ASCII as \xNN.
TEST(Authoring, SourcesThatAreNoPlainFilesAreSaidAtOnceInLinesOfTheirOwn) {
  const fs::path folder = work / "odd-sources";
  fs::remove_all(folder);
  fs::create_directories(work);
  ASSERT_EQ(run(QUINTRAL_DAT, {"new", folder.string()}, work.string(), 60).status, 0);
  ASSERT_EQ(::mkfifo((folder / "pictures" / "fifo.png").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", folder / "pictures" / "zero.png");
  fs::remove(folder / "articles" / "crew.txt");
  ASSERT_EQ(::mkfifo((folder / "articles" / "crew.txt").c_str(), 0644), 0);
  fs::remove(folder / "music" / "tune.song");
  fs::create_symlink("/dev/zero", folder / "music" / "tune.song");
  std::ofstream(folder / "pictures" / "esc\x1b[2J.png") << "not a picture";
  const ProgramResult checked =
      run(QUINTRAL_DAT, {"check-sources", folder.string()}, work.string(), 60);
  ASSERT_FALSE(checked.killed) << "a source was waited on";
  EXPECT_EQ(checked.status, 1) << said(checked);
  for (const char* source :
       {"pictures/fifo.png", "pictures/zero.png", "articles/crew.txt", "music/tune.song"})
    EXPECT_NE(checked.err.find((folder / source).string() + ": "), std::string::npos)
        << source << "\n"
        << said(checked);
  EXPECT_NE(checked.err.find("esc\\x1B[2J"), std::string::npos) << said(checked);
  for (const char c : checked.err)
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << said(checked);
  std::size_t unread = 0;
  for (std::size_t at = checked.err.find("not a plain file"); at != std::string::npos;
       at = checked.err.find("not a plain file", at + 1))
    ++unread;
  // The song is named three times in issue.txt (the intro and both songs): said once, with the
  // three lines.
  EXPECT_EQ(unread, 4u) << said(checked);
  EXPECT_NE(checked.err.find(
                (folder / "music" / "tune.song").string() +
                ": not a plain file (named by intro, song_1 and song_2: lines 10, 11 and 12 of " +
                (folder / "issue.txt").string() + ")\n"),
            std::string::npos)
      << said(checked);
}

TEST(Authoring, TheTemplateIsReadThroughByTheTour) {
  const fs::path folder = work / "template";
  fs::remove_all(folder);
  fs::create_directories(work);
  ASSERT_EQ(run(QUINTRAL_DAT, {"new", folder.string()}, work.string(), 60).status, 0);
  build_for(folder);
  const tour::Issue issue = tour::read_issue(folder);
  const std::string script =
      tour::make_script(issue, tour::read_link_face(nested / "issue-stage" / "FONTN1.PCX"), {});
  const ProgramResult toured = read("template", script);
  EXPECT_EQ(toured.status, 0) << said(toured);
  EXPECT_NE(toured.out.find("That's all for now. Go make a demo."), std::string::npos)
      << said(toured);
  int shots = 0;
  for (const std::string& line : testing_support::split_lines(script))
    shots += line.rfind("shot ", 0) == 0 ? 1 : 0;
  int taken = 0;
  for (const auto& e : fs::directory_iterator(work / "template-shots"))
    taken += e.path().extension() == ".png";
  EXPECT_EQ(taken, shots);
  // The editorial's links: to the crew's article and the template's picture.
  bool picture = false, crew = false;
  for (const auto& e : fs::directory_iterator(work / "template-shots")) {
    const std::string name = e.path().filename().string();
    picture |= name.rfind("s1-a1-line", 0) == 0 && name.find("-picture1.png") != std::string::npos;
    crew |= name.rfind("s1-a1-line", 0) == 0 && name.find("-to-s1-a2.png") != std::string::npos;
  }
  EXPECT_TRUE(picture && crew);
}

// The issue an editor makes: two articles in section 1 that link to each other and to a PNG
// picture, the second's title in UTF-8, a MOD for the intro and the second song, an S3M song.
fs::path write_own_issue() {
  const fs::path folder = work / "own";
  fs::remove_all(folder);
  for (const char* sub : {"articles", "pictures", "music"}) fs::create_directories(folder / sub);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  };
  auto write_bytes = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  write("issue.txt",
        "name \"Test&zine\"\r\nnumber \"3\"\r\ndescription \"the tests\"\r\ntagline \"made by a "
        "test\"\r\n"
        "intro \"intro.mod\" \"Modder\"\r\nsong_1 \"song.s3m\" \"Screamer\"\r\nsong_2 "
        "\"intro.mod\" \"Modder\"\r\n");
  write("toc.txt",
        "2, 1, 1, 1, 1, 1, 1\n\"News\", \"Le "
        "Caf\xC3\xA9\"\n\"B\"\n\"C\"\n\"D\"\n\"E\"\n\"F\"\n\"help\"\n"
        "\"news.txt\", "
        "\"cafe.txt\"\n\"b.txt\"\n\"c.txt\"\n\"d.txt\"\n\"e.txt\"\n\"f.txt\"\n\"help.txt\"\n");
  write("texts.txt",
        "song_title_1 \"Scream (Screamer)\"\nsong_title_2 \"Mod (Modder)\"\ncaption \"Testzine is "
        "over.\"\n");
  write("sections.txt", "\"One\", \"Two\", \"Three\", \"Four\", \"Five\", \"Six\", \"Help\"\n");
  write("articles/news.txt",
        "The news.\r\n\tRead ^the cafe^{cafe.txt} next,\r\n\tthen see ^the photo^{photo.png}.\r\n");
  write("articles/cafe.txt", "The cafe's article.\nBack to ^the news^{NEWS.TXT}.\n");
  for (const char* a : {"b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "help.txt"})
    write(std::string("articles/") + a, "An article.\n");
  write_bytes(
      "pictures/photo.png",
      testing_support::png_file(160, 100, testing_support::rgb_pixels(160, 100, [](int x, int y) {
                                  return static_cast<std::uint32_t>((x * 255 / 159) << 16 |
                                                                    (y * 255 / 99) << 8 | 0x60);
                                })));
  tracker::Module mod;
  mod.title = "intro";
  mod.samples = {
      tracker::looped_wave("square", 32, 8, [](double t) { return t < 0.5 ? 1.0 : -1.0; })};
  tracker::Pattern p(4);
  for (int r = 0; r < 64; r += 4)
    p.at(r, r / 4 % 4).note = 25 + r / 4, p.at(r, r / 4 % 4).instrument = 1;
  mod.patterns = {p, p};
  mod.orders = {0, 1};
  write_bytes("music/intro.mod", tracker::write_mod(mod));
  mod.title = "song";
  mod.samples[0].c2spd = 8363;
  write_bytes("music/song.s3m", tracker::write_s3m(mod));
  return folder;
}

TEST(Authoring, AnIssueOfItsOwnReadsInTheReaderThePageAndThePlainPages) {
  const fs::path folder = write_own_issue();
  build_for(folder);

  // The reader: section 1's list, its second title drawn with the é the title font holds
  // (its ink reaches past "Le Caf"); the whole issue by the tour, every link and picture.
  const ProgramResult listed =
      read("own-list", tour::skip_intro_script() +
                           "key 1\nwait 300\nshot list.png\nkey Esc\nwait 300\nkey y\n");
  ASSERT_EQ(listed.status, 0) << said(listed);
  const testing_support::ReadPng list =
      testing_support::read_png((work / "own-list-shots" / "list.png").string());
  ASSERT_TRUE(list.ok);
  const std::array<int, 256> widths = font_widths(file_text(nested / "issue-stage" / "HEAD.FNT"));
  int caf = 30;
  for (const char c : std::string("Le Caf")) caf += widths[static_cast<unsigned char>(c)];
  const int per_pixel = list.colour_type == 2 ? 3 : 1;
  auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(list.width) +
                            static_cast<std::size_t>(x)) *
                           per_pixel;
    return std::vector<std::uint8_t>(list.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                     list.pixels.begin() + static_cast<std::ptrdiff_t>(at) +
                                         per_pixel);
  };
  const auto paper = pixel(600, 312);
  int rightmost = 0;
  for (int y = 302; y < 326; ++y)
    for (int x = 30; x < 560; ++x)
      if (pixel(x, y) != paper) rightmost = std::max(rightmost, x);
  EXPECT_GT(rightmost, caf) << "the title's last letter, é, is drawn";
  EXPECT_LT(rightmost, caf + widths[0x82] + 2);

  const tour::Issue issue = tour::read_issue(folder);
  const std::string script =
      tour::make_script(issue, tour::read_link_face(nested / "issue-stage" / "FONTN1.PCX"), {});
  const ProgramResult toured = read("own-tour", script);
  EXPECT_EQ(toured.status, 0) << said(toured);
  EXPECT_NE(toured.out.find("Testzine is over."), std::string::npos) << said(toured);
  EXPECT_TRUE(fs::exists(work / "own-tour-shots" / "s1-a1-line3-picture1.png"));
  EXPECT_TRUE(fs::exists(work / "own-tour-shots" / "s1-a1-line2-to-s1-a2.png"));

  // The page's text: the lines as the screen has them, the links by where they lead.
  const ProgramResult page = run((nested / "quintral-page-text").string(),
                                 {(nested / "issue" / "quintra2.dat").string()}, work.string(), 60);
  ASSERT_EQ(page.status, 0) << said(page);
  for (const char* expected :
       {"\"        Read ^the cafe  next,", "\"to\":[{\"section\":1,\"article\":2}]",
        "\"to\":[{\"picture\":\"photo.pcx\"}]", "\"to\":[{\"section\":1,\"article\":1}]",
        "\"problems\":[]"})
    EXPECT_NE(page.out.find(expected), std::string::npos) << expected << "\n"
                                                          << page.out.substr(0, 600);

  // The plain pages: the title as the reader shows it, the links, the picture, the music.
  const fs::path edition = work / "own-edition";
  fs::remove_all(edition);
  const ProgramResult plain =
      run((nested / "quintral-dat").string(),
          {"edition", (nested / "issue" / "quintra2.dat").string(), edition.string()},
          work.string(), 300);
  ASSERT_EQ(plain.status, 0) << said(plain);
  const std::string index = file_text(edition / "index.html");
  // The issue's name as HTML text wherever it stands.
  EXPECT_NE(index.find("<h1>Test&amp;zine issue 3</h1>"), std::string::npos)
      << index.substr(0, 400);
  EXPECT_EQ(index.find("Test&zine"), std::string::npos) << index.substr(0, 400);
  EXPECT_NE(index.find("Le Caf\xC3\xA9"), std::string::npos);
  const std::string news = file_text(edition / "article-1-1.html");
  EXPECT_NE(news.find("href=\"article-1-2.html\""), std::string::npos);
  EXPECT_NE(news.find("href=\"picture-photo.pcx.html\""), std::string::npos);
  EXPECT_NE(file_text(edition / "article-1-2.html").find("<h1>Le Caf\xC3\xA9</h1>"),
            std::string::npos);
  for (const char* music :
       {"music-q2intro.gdm.ogg", "music-8bitftw.gdm.ogg", "music-sbomb.gdm.ogg"})
    EXPECT_GT(fs::file_size(edition / music), 1000u) << music;
}

}  // namespace
