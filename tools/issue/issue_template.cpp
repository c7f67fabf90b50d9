/*
 * Writes a small complete issue into a missing or empty folder, from texts held in the program and
 * one picture drawn by code. The folder is checked and the picture made in memory before the disk
 * is touched; then come the folders, then the files, each noted so that a failure can remove them
 * again. The texts refer to one another by file name: the table to the articles, the articles to
 * each other and to the picture, the issue to its tune. A rename must therefore be made in each of
 * them and in write_template's list.
 */
#include "issue_template.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "issue_files.h"

namespace issue {
namespace {

namespace fs = std::filesystem;

// All three music statements name the one tune that write_template puts in music/, so the issue
// needs no second song.
const char* const issue_txt =
    R"txt(# The issue: the magazine's name and the issue's number (the logo, the interface, the page, the
# package and the plain pages show them), what its articles are about, the line about the
# magazine under its name, and its music: the intro's and the player's two songs, each a file
# of music/ (a tracker module's musician follows its file: song_1 "tune.xm" "Name").
name "Newzine"
number "1"
description "our corner of the scene: news, code and stories"
tagline "the disk magazine for the scene"

intro "tune.song"
song_1 "tune.song"
song_2 "tune.song"
)txt";

// Counts, titles and entry names are matched by position: the first count, 2, takes two titles and
// two entries, and "Your Coding Article" goes with "coding.txt". The counts add up to 8, the
// number of articles in write_template's list. The limit of 11 in the text repeats max_articles.
const char* const toc_txt =
    R"txt(# The table of contents: the article counts of the seven sections (1 to 11 each), then the
# titles of each section's articles, one line a section, then their entry names: each names
# its file in articles/ (up to 8 characters, a point and up to 3 more).
2, 1, 1, 1, 1, 1, 1
"Editorial", "Meet the Crew"
"Your Coding Article"
"Your Party Report"
"Your Online Column"
"Your Interview"
"Your Short Story"
"help"
"editor.txt", "crew.txt"
"coding.txt"
"parties.txt"
"online.txt"
"intervw.txt"
"story.txt"
"help.txt"
)txt";

// The raw string needs its txt delimiter here: the titles contain a parenthesis followed by a
// quote, which would end a plain one. Each title has 16 characters, within both widths.
const char* const texts_txt =
    R"txt(# The texts the reader carries in itself: the two songs' titles as the now-playing box shows
# them (at most 23 and 20 characters), and the caption, the line it prints when it ends.
song_title_1 "First Tune (You)"
song_title_2 "First Tune (You)"
caption "That's all for now. Go make a demo."
)txt";

const char* const sections_txt =
    R"txt(# The seven sections' names, in the order of the section menu.
"Main", "Coding", "Parties", "Online", "Interviews", "Fiction", "Help"
)txt";

// A link is written as the words between two carets and its target in braces. The targets here are
// two articles of the table and the template's picture. The literal opens with a line break, so
// the article begins with an empty line.
const char* const editorial = R"txt(
                        N E W Z I N E   --   I S S U E   1
                        ----------------------------------

                              Editorial, by the Editor


  Welcome to the first issue of Newzine. It is the template that
  quintral-dat new writes: a small issue that builds as it is. Change its
  words, its pictures and its music, and it is yours.

  The highlighted words are links. ^Meet the crew^{crew.txt} in the next
  article, or have a look at ^our first picture^{welcome.png}, which any key
  or click closes again.

  Every article is a text file of articles/, one line for each line of the
  screen, at most 80 characters wide. The table of contents, toc.txt, names
  them and gives their titles. docs/authoring.md says how everything is
  written, and quintral-dat check-sources says where something is wrong.

  Press F1 for the ^help^{help.txt}, and enjoy the issue.
)txt";

const char* const crew = R"txt(
                                MEET THE CREW
                                -------------

  Editor ........ writes the editorial and chases everybody else.
  Coder ......... keeps the reader running.
  Musician ...... made the tune you hear.
  Graphician .... drew the logo and the pictures.

  Want to join? Send us an article. Back to the ^editorial^{editor.txt}.
)txt";

// The page for a section that has no article of its own yet: the heading it is given over fixed
// advice. Its 11 repeats max_articles as text, so a change of that limit has to be made here too.
std::string waiting(const char* what) {
  return std::string("\n  ") + what +
         "\n\n"
         "  This section waits for its articles. Write them in articles/, name\n"
         "  them in toc.txt (up to 11 a section), and this page goes.\n";
}

const char* const help = R"txt(
                         HOW TO USE THE READER
                         ---------------------

  THE MOUSE

  * On a band of the section menu (top right): opens that section.
  * On a title in a section's list: opens that article.
  * On a highlighted word: follows the link, to another article or to a
    picture; any key or click on a picture brings you back.
  * On the arrows of the scroll bar (bottom): scrolls; between them: jumps.
  * On the three music buttons: previous song, next song, volume.
  * The right button: back to the list, or the quit question.

  THE KEYBOARD

  1 to 7 ........ open a section
  Up, Down ...... scroll the article, or move the mark in a list
  PgUp, PgDn .... scroll by a page
  Enter ......... open the marked article
  Esc ........... back to the list, or the quit question
  F1 ............ this page
  F2, F3 ........ the first and the second song
  - and + ....... the music's volume
  F10 ........... the music off
)txt";

// In both patterns the lengths of each channel add up to 64, a full pattern: the opening's bass
// has four notes of 16, and the beat of four times 4 is played four times. A changed note length
// needs another to make up for it.
const char* const tune =
    R"txt(# TUNE.SONG: the issue's music, a song source (its statements are in tools/music/song_source.h
# and docs/authoring.md). The intro plays it from its first order: the intro shows its three
# lines at rows 4, 16, 32 and 48 of the first pattern and moves to the second order when the
# logo appears. Then the player's two songs play it again.
title "First Tune"
musician "You"
speed 6
bpm 125

#    lead bass drums
pans 6    10   8

instrument lead  pulse    volume=44 duty=25 attack=3 decay=250 sustain=70 loop
instrument bass  triangle volume=50 decay=100 sustain=85 loop
instrument kick  kick     volume=60 length=200 tone=170 drop=50
instrument snare snare    volume=48 length=160

phrase beat: kick*4 snare*4 kick*4 snare*4

pattern opening
  0 lead: C5*8 E5*8 G5*8 C6*8 | G5*8 E5*8 D5*8 C5*8
  1 bass: C2*16 A1*16 F1*16 G1*16
  2: @beat*4

pattern theme
  0 lead: E5*4 D5*4 C5*8 D5*4 E5*4 G5*8 | A5*8 G5*8 E5*8 D5*8
  1 bass: C2*16 F1*16 A1*16 G1*16
  2: @beat*4

order opening theme theme
)txt";

// The template's picture: 320x200, a sky over a grid, drawn here and written as a PNG.
std::vector<std::uint8_t> welcome_png() {
  constexpr int w = 320, h = 200, horizon = 120;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double r, g, b;
      if (y < horizon) {
        const double t = static_cast<double>(y) / horizon;
        r = 20 + 200 * t, g = 10 + 40 * t, b = 80 + 60 * (1 - t);
        const double d = std::hypot(x - 160.0, y - 110.0);
        // A disc of radius 50 around (160, 110), cut off by the horizon. It is solid above row 90;
        // below, each band of 6 rows starts with a gap one row taller than the last. Row 90 alone
        // is left out of the first band, rows 96 and 97 of the second, and five rows of the band
        // from 114.
        if (d < 50 && (y < 90 || (y - 90) % 6 > (y - 90) / 6))
          r = 255, g = 200 - 2.0 * (y - 60), b = 80;
      } else {
        const double t = static_cast<double>(y - horizon) / (h - horizon);
        r = 40 * (1 - t), g = 10, b = 60 * (1 - t) + 10;
        // Depth falls from 20 at the horizon to about 1 at the bottom edge. The floor of 0.05
        // prevents a division by zero on row 120, where t is 0.
        const double z = 1.0 / std::max(0.05, t);
        // The first test draws the lines across. Where z is above 8.34 its bound passes 1, so rows
        // 120 to 129 are solid line colour. The second draws the lines running down: 400 is a
        // multiple of 20, which puts one at x = 160 and keeps the value positive at the left edge.
        const bool line =
            std::fmod(z, 1.0) < 0.12 * z || std::fmod(std::abs((x - 160.0) * t + 400), 20.0) < 1.2;
        if (line) r = 60, g = 230, b = 255;
      }
      const auto at = static_cast<std::size_t>((y * w + x) * 3);
      rgb[at] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
      rgb[at + 1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
      rgb[at + 2] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 255.0));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call writes. The row stride of
  // 0 means rows packed without padding, as rgb holds them. An empty result tells the caller of a
  // failure.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  png.resize(size);
  return png;
}

}  // namespace

bool write_template(const fs::path& folder, std::string& error) {
  std::error_code ec;
  // A missing folder passes; an existing path must be a folder with nothing in it, so no file of
  // the user's is overwritten.
  if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
    error = folder.string() +
            ": already there and not an empty folder (the template goes into a new one)";
    return false;
  }
  // Made before any folder, so a failure here has nothing to undo.
  const std::vector<std::uint8_t> picture = welcome_png();
  if (picture.empty()) {
    error = "the template's picture cannot be made (libpng)";
    return false;
  }
  // Paths are relative to the folder. The picture travels as a string so that one loop writes
  // everything; building it from its two ends keeps its zero bytes.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"issue.txt", issue_txt},
      {"toc.txt", toc_txt},
      {"texts.txt", texts_txt},
      {"sections.txt", sections_txt},
      {"articles/editor.txt", editorial},
      {"articles/crew.txt", crew},
      {"articles/coding.txt", waiting("YOUR CODING ARTICLE")},
      {"articles/parties.txt", waiting("YOUR PARTY REPORT")},
      {"articles/online.txt", waiting("YOUR ONLINE COLUMN")},
      {"articles/intervw.txt", waiting("YOUR INTERVIEW")},
      {"articles/story.txt", waiting("YOUR SHORT STORY")},
      {"articles/help.txt", help},
      {"music/tune.song", tune},
      {"pictures/welcome.png", std::string(picture.begin(), picture.end())},
  };
  // What this run made, so that a failure takes it all away again and leaves the folder as it
  // was (missing, or empty): the folders it made and the files it wrote, last first.
  std::vector<fs::path> made;
  const auto undo = [&] {
    // Backwards, because remove takes a folder only once it is empty: files go before the folder
    // holding them. Errors are ignored so that the reason already in error stays the one reported.
    // The result is false so that a failing step can return it directly.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
      std::error_code ignored;
      fs::remove(*it, ignored);
    }
    return false;
  };
  // The folder and any folders above it that are missing, from the top, then its own.
  std::vector<fs::path> folders;
  // Each missing folder goes in front of those below it, since create_directory makes one level at
  // a time. For a/b/new where only a exists, the list becomes a/b, a/b/new. A relative path ends
  // the climb when its parent is empty, a root when it is its own parent.
  for (fs::path up = folder; !up.empty() && !fs::exists(up, ec); up = up.parent_path()) {
    folders.insert(folders.begin(), up);
    if (up == up.parent_path()) break;
  }
  for (const char* sub : {"articles", "pictures", "music"}) folders.push_back(folder / sub);
  for (const fs::path& path : folders) {
    // For a folder that is already there this gives false without an error. It is then not noted,
    // and undo leaves it alone.
    if (fs::create_directory(path, ec)) made.push_back(path);
    if (ec) {
      error = path.string() + ": cannot make the folder: " + ec.message();
      return undo();
    }
  }
  for (const auto& [name, text] : files) {
    const fs::path path = folder / name;
    if (!write_output_file(path.string(), text, error)) return undo();
    made.push_back(path);
  }
  return true;
}

}  // namespace issue
