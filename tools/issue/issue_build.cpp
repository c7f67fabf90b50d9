/*
 * Reads a folder of issue sources, reports what is wrong with them and makes the entries of the
 * reader's archive and the generated texts that go with it. check_issue comes first: it fills a
 * Checked with the issue, its words and the entries made from the issue's own files, while
 * problems gather in one Findings list. make_entries then adds the sound driver and the drawn
 * pictures, and compares the names it has with those the issue expects. The entries are held in a
 * map by name, so every step adds to the same set and the order of the archive follows from the
 * names. The functions at the end only turn the issue and its words into text: a C++ header, a
 * CMake script and two lists for the page.
 */
#include "issue_build.h"

#include <algorithm>
#include <memory>
#include <set>
#include <system_error>

#include "article_source.h"
#include "browser/screen_layout.h"
#include "formats/ascii_case.h"
#include "formats/cp437.h"
#include "formats/printable.h"
#include "gdm_writer.h"
#include "head_font.h"
#include "head_font_render.h"
#include "issue_files.h"
#include "module_convert.h"
#include "pcx_writer.h"
#include "picture_source.h"
#include "pictures.h"
#include "song_source.h"
#include "sound_drv_file.h"

namespace issue {
namespace fs = std::filesystem;
namespace {

// The list row (browser/screen_layout.h): a title starts at list_title_x; its mark ends at the
// title's right edge + title_right_margin, and the row is cleared up to list_clear_right, so the
// title may be at most 560 - 10 - 30 = 520 pixels.
constexpr int title_room = list_clear_right - title_right_margin - list_title_x;
// Ties the figure in the comment above to the layout's constants: a change to one of them that
// alters the room stops the compilation here.
static_assert(title_room == 520);
// 16 MiB, the size limit handed to the reading of tracker modules; song sources are read by
// read_source and do not pass it.
constexpr std::size_t max_module_bytes = std::size_t{16} << 20;

// The separator goes before each name but the first, and the last name gets " and ": a, b, c give
// "a, b and c", two names give "a and b", one name stands alone and an empty list gives "".
std::string join_names(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// A song source as the composer reads it: its lines (tabs widened, a CR before the LF and a
// byte-order mark dropped) joined by LF.
std::string song_text(const SourceFile& file) {
  // Each line gets its LF, the last one too, so the text ends in LF whether or not the file did.
  std::string text;
  for (const SourceLine& l : file.lines) text += to_utf8(l.text) + "\n";
  return text;
}

// The file of music/ that a choice names: the name as given, or in any letter case.
fs::path music_path(const Issue& issue, const MusicChoice& m) {
  const fs::path exact = issue.path("music/" + m.file);
  // The calls that take an error code do not throw for a missing or unreadable folder; the loop
  // below then has nothing to go through.
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  // The exact name has been tried by now, so a file that differs only in case is taken only when
  // there is no exact one. If several differ only in case, the first the directory yields is used.
  for (fs::directory_iterator it(issue.path("music"), ec), end; !ec && it != end; it.increment(ec))
    if (ascii::to_lower(it->path().filename().string()) == ascii::to_lower(m.file))
      return it->path();
  // A path that was not found is returned all the same: music_file_named tests it again and
  // reports it.
  return exact;
}

// The part from the last dot on, dot included and in lower case, which is the form the comparisons
// in this file expect: "Tune.S3M" gives ".s3m", a name without a dot gives "".
std::string extension_of(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? "" : ascii::to_lower(file.substr(dot));
}

// The musician a song source names, or "".
std::string song_musician(const Issue& issue, const MusicChoice& m) {
  // The findings are dropped because song_module reads the same file during the check and reports
  // them there; here a song that cannot be read or parsed just names nobody.
  Findings ignored;
  const SourceFile file = read_source(music_path(issue, m), m.file, ignored);
  if (!file.read) return "";
  try {
    return music::parse_song(song_text(file), m.file).musician;
  } catch (const std::exception&) {
    return "";
  }
}

// "file:LINE: message" of the song source reader as a finding.
void add_song_fault(const std::string& shown, const std::string& what, Findings& findings) {
  int line = 0;
  std::string message = what;
  if (what.rfind(shown + ":", 0) == 0) {
    const std::string rest = what.substr(shown.size() + 1);
    const std::size_t colon = rest.find(':');
    if (colon != std::string::npos && colon > 0 && rest.find_first_not_of("0123456789") == colon) {
      line = std::stoi(rest.substr(0, colon));
      message = rest.substr(colon + 1);
      if (!message.empty() && message[0] == ' ') message.erase(0, 1);
    }
  }
  findings.error(shown, line, 0, message);
}

bool is_music_extension(const std::string& extension) {
  return extension == ".song" || extension == ".mod" || extension == ".s3m" || extension == ".xm";
}

// Whether the choice names music the build takes and a file that is there; if not, the error at
// issue.txt's line.
bool music_file_named(const Issue& issue, const MusicChoice& m, const fs::path& path,
                      const std::string& extension, Findings& findings) {
  // Both errors point at the choice in issue.txt, not at the music file. The extension is tested
  // first, so a file of an unknown kind is reported as that even when it is also missing.
  const std::string from = issue.shown("issue.txt");
  if (!is_music_extension(extension)) {
    findings.error(
        from, m.line, m.column,
        std::string(m.key) + " \"" + m.file +
            "\": not music the build takes (a song source .song, or a module .mod, .s3m or .xm)");
    return false;
  }
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    findings.error(from, m.line, m.column,
                   std::string(m.key) + " \"" + m.file + "\": no file " +
                       issue.shown("music/" + m.file));
    return false;
  }
  return true;
}

// A song source made into a module, the choice's musician in place of the song's own when it
// names one; false when the song cannot be read (said).
bool song_module(const fs::path& path, const std::string& shown, const MusicChoice& m,
                 Findings& findings, gdm::Module& module) {
  const SourceFile file = read_source(path, shown, findings);
  if (!file.read) return false;
  try {
    module = music::parse_song(song_text(file), shown);
  } catch (const music::SourceError& e) {
    // A SourceError carries its file and line at the front of its text, so it goes through
    // add_song_fault. Handlers are tried in order, which is why this one stands before the general
    // one, whose errors have no line.
    add_song_fault(shown, e.what(), findings);
    return false;
  } catch (const std::exception& e) {
    findings.error(shown, 0, 0, e.what());
    return false;
  }
  if (!m.musician.empty()) module.musician = m.musician;
  return true;
}

// A tracker module converted, with the choice's musician; what the conversion cannot keep and a
// musician not named are warnings; false when it cannot be read or converted (said).
bool tracker_module(const fs::path& path, const std::string& shown, const std::string& extension,
                    const MusicChoice& m, Findings& findings, gdm::Module& module) {
  // Whatever is neither .mod nor .s3m is taken as .xm. That holds because music_file_named has
  // refused other extensions and check_music_choice has sent .song to song_module.
  const TrackerFormat format = extension == ".mod"   ? TrackerFormat::mod
                               : extension == ".s3m" ? TrackerFormat::s3m
                                                     : TrackerFormat::xm;
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!read_source_file(path, max_module_bytes, bytes, why)) {
    // The rfind at position 0 asks whether the reason starts with "larger than": such a file is
    // over max_module_bytes, which is worded differently from one that cannot be opened or read.
    findings.error(shown, 0, 0,
                   why.rfind("larger than", 0) == 0 ? why + ": not a module for the reader"
                                                    : "cannot be read: " + why);
    return false;
  }
  ConvertedModule converted;
  std::string error;
  if (!convert_module(bytes, format, converted, error)) {
    findings.error(shown, 0, 0, error);
    return false;
  }
  // Only the module is moved out; converted.lost stays in place and is read below for the warning.
  module = std::move(converted.module);
  module.musician = m.musician;
  // A module without a title takes its file's name without the extension, cut to 31 characters.
  if (module.title.empty()) module.title = path.stem().string().substr(0, 31);
  if (!converted.lost.empty()) {
    std::string lost;
    for (const std::string& l : converted.lost) lost += (lost.empty() ? "" : "; ") + l;
    findings.warn(shown, 0, 0,
                  std::string("made into the reader's module format (GDM) without what GDM cannot "
                              "hold: ") +
                      lost);
  }
  // The musician was set from the choice alone, so an empty one leaves the module without a
  // musician. It is a warning and the module is still made.
  if (m.musician.empty())
    findings.warn(shown, 0, 0,
                  std::string("no musician: a ") + format_name(format) +
                      " module has no field for one, so name it in issue.txt after the file (" +
                      m.key + " \"" + m.file + "\" \"Name\")");
  return true;
}

// The module as the choice's entry of the archive; an intro of one order is a warning.
void add_module_entry(Checked& c, const MusicChoice& m, const std::string& shown,
                      const gdm::Module& module, Findings& findings) {
  // Only a warning: the entry is written below all the same.
  if (std::string(m.key) == "intro" && module.orders.size() < 2)
    findings.warn(
        shown, 0, 0,
        "the intro's module has one order: the intro moves it to its second order when the logo "
        "appears (the shipped intro's layout is in content/music/q2intro.song)");
  try {
    // The right side of an assignment is evaluated first (C++17), so when write_gdm throws, the
    // map has not yet gained an empty entry under this name.
    c.entries[m.entry] = gdm::write_gdm(module);
  } catch (const gdm::WriteError& e) {
    findings.error(shown, 0, 0, std::string("cannot be written as a module: ") + e.what());
  }
}

// One piece of music issue.txt names: its file read (a song source or a tracker module) and made
// into its entry.
void check_music_choice(Checked& c, const MusicChoice& m, Findings& findings) {
  const Issue& issue = c.issue;
  const fs::path path = music_path(issue, m);
  const std::string extension = extension_of(m.file);
  if (!music_file_named(issue, m, path, extension, findings)) return;
  // The name shown is the file's own in the folder, not the choice's spelling. Two choices that
  // write it in different letter case so give equal findings, which check_music can join.
  const std::string shown = issue.shown("music/" + path.filename().string());
  gdm::Module module;
  const bool made = extension == ".song"
                        ? song_module(path, shown, m, findings, module)
                        : tracker_module(path, shown, extension, m, findings, module);
  // The module is filled by one of the two makers and is used only when that maker returned true;
  // on false the findings already hold the reason and no entry is made.
  if (made) add_module_entry(c, m, shown, module, findings);
}

// Modules and songs in music/ that nothing plays.
void warn_unused_music(const Issue& issue, Findings& findings) {
  std::error_code ec;
  for (fs::directory_iterator it(issue.path("music"), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_music_extension(extension_of(name))) continue;
    // Compared without regard to case, as music_path finds the files, so a file reached through
    // another spelling does not count as unused.
    const bool used =
        std::any_of(issue.music.begin(), issue.music.end(), [&](const MusicChoice& m) {
          return ascii::to_lower(m.file) == ascii::to_lower(name);
        });
    if (!used)
      findings.warn(issue.shown("music/" + name), 0, 0,
                    "not named in issue.txt: it is not shipped");
  }
}

// A finding of the music and the pieces of music (issue.music's indices) that find it.
struct MusicFinding {
  // The indices are in ascending order, as check_music goes through the choices once; the last one
  // is the latest choice that found it.
  Finding finding;
  std::vector<std::size_t> choices;
};

// Every field counts, the place as well as the words. An error placed at a choice's own line of
// issue.txt therefore stays apart from the same error at another line.
bool same_finding(const Finding& a, const Finding& b) {
  return a.file == b.file && a.line == b.line && a.column == b.column && a.message == b.message &&
         a.warning == b.warning;
}

// " (named by intro and song_1: lines 5 and 6 of issue.txt)".
std::string named_by(const Issue& issue, const std::vector<std::size_t>& choices) {
  std::vector<std::string> keys, lines;
  for (const std::size_t i : choices) {
    keys.push_back(issue.music[i].key);
    lines.push_back(std::to_string(issue.music[i].line));
  }
  return " (named by " + join_names(keys) + ": lines " + join_names(lines) + " of " +
         issue.shown("issue.txt") + ")";
}

// Each piece of music issue.txt names, checked and made into its entry. A file named more than
// once (the intro and a song the same file) is checked for each naming, and what the namings
// find alike (the file's faults, what a module's conversion cannot keep) is said once, naming
// each line of issue.txt that names it.
void check_music(Checked& c, Findings& findings) {
  std::vector<MusicFinding> found;
  for (std::size_t i = 0; i < c.issue.music.size(); ++i) {
    const MusicChoice& m = c.issue.music[i];
    if (m.file.empty()) continue;  // reported with issue.txt
    // Each choice gets a list of its own, so that its findings can be compared with those of the
    // choices before it.
    Findings of_choice;
    check_music_choice(c, m, of_choice);
    for (Finding& f : of_choice.list) {
      // A finding joins an earlier equal one only if this choice has not joined that one already.
      // If a file gives the same finding twice and choices 0 and 1 both name it, choice 0 leaves
      // two records, and choice 1 joins the first and then the second: both are said, each with
      // both names.
      const auto same = std::find_if(found.begin(), found.end(), [&](const MusicFinding& earlier) {
        return same_finding(earlier.finding, f) && earlier.choices.back() != i;
      });
      if (same != found.end()) same->choices.push_back(i);
      else found.push_back({std::move(f), {i}});
    }
  }
  // The namings are added only after all choices are through: same_finding compares messages, and
  // a message lengthened earlier would no longer match the next choice's.
  for (MusicFinding& f : found) {
    if (f.choices.size() > 1) f.finding.message += named_by(c.issue, f.choices);
    findings.list.push_back(std::move(f.finding));
  }
  warn_unused_music(c.issue, findings);
}

// The title font with the titles' letters beyond ASCII, and each title measured in it.
void check_titles(Checked& c, const Tools& tools, Findings& findings) {
  const Issue& issue = c.issue;
  std::vector<head_font::Extra> extra;
  // Each byte from 0x80 up is asked for once, however many titles hold it: insert tells whether
  // the byte was new.
  std::set<std::uint8_t> wanted;
  for (const TocArticle& a : issue.articles)
    for (const char ch : a.title) {
      const auto b = static_cast<std::uint8_t>(ch);
      if (b >= 0x80 && wanted.insert(b).second) extra.push_back({b, cp437::to_unicode(b)});
    }
  head_font::Rendered rendered;
  std::string error;
  if (!head_font::render(tools.title_font, tools.title_font_size, extra, rendered, error)) {
    // Without the rendered glyphs there are no widths to measure by, so this return skips the
    // checks of the titles too.
    findings.error(tools.title_font, 0, 0, "the title font cannot be made: " + error);
    return;
  }
  std::vector<std::uint8_t> font;
  if (!head_font::encode(rendered.glyphs, rendered.height, font, error)) {
    findings.error(tools.title_font, 0, 0, "the title font cannot be made: " + error);
    return;
  }
  c.entries[font_entry] = font;
  std::array<int, 256> widths{};
  // -1 marks a byte the font has no glyph for, which keeps it apart from a glyph of width 0. If a
  // code occurs more than once among the glyphs, the first one's width is kept.
  widths.fill(-1);
  for (const head_font::Glyph& g : rendered.glyphs)
    if (widths[static_cast<std::size_t>(g.code)] < 0)
      widths[static_cast<std::size_t>(g.code)] = g.width;
  // A letter the font lacks is counted with the first glyph's width, so a title with such a letter
  // is still measured and can get both errors at once.
  const int missing_width = rendered.glyphs.empty() ? 0 : rendered.glyphs[0].width;
  const std::string toc = issue.shown("toc.txt");
  for (const TocArticle& a : issue.articles) {
    int width = 0;
    for (const char ch : a.title) {
      const auto b = static_cast<std::uint8_t>(ch);
      width += widths[b] < 0 ? missing_width : widths[b];
      if (widths[b] >= 0) continue;
      // This general reason stands unless the renderer listed the letter in left_out with a reason
      // of its own.
      std::string why = "the title font cannot draw it";
      for (const auto& [e, reason] : rendered.left_out)
        if (e.first == b) why = reason;
      std::string shown;
      cp437::append_utf8(shown, cp437::to_unicode(b));
      findings.error(toc, a.title_line, a.title_column,
                     "the title holds '" + shown + "', which the title font cannot hold (" + why +
                         "): write \"" + nearest_ascii(cp437::to_unicode(b)) + "\" instead");
    }
    if (a.title.find('\\') != std::string::npos)
      findings.error(toc, a.title_line, a.title_column, "a title cannot hold a backslash");
    // A title of exactly 520 pixels fits; 521 is the first width reported.
    if (width > title_room)
      findings.error(toc, a.title_line, a.title_column,
                     "the title \"" + cp437::to_utf8(a.title) + "\" is " + std::to_string(width) +
                         " pixels wide in the title font; a list row holds " +
                         std::to_string(title_room));
  }
}

void check_pictures(Checked& c, Findings& findings) {
  const Issue& issue = c.issue;
  for (const PictureFile& p : issue.pictures) {
    // Pictures marked as drawn have no entry made here; make_entries draws them later, when the
    // words they show are known.
    if (p.kind == PictureKind::drawn) continue;
    std::vector<std::uint8_t> entry;
    if (make_picture_entry(issue, p, findings, entry)) c.entries[p.entry] = std::move(entry);
  }
  // True when the issue has a file of its own for the entry; one listed as drawn does not count.
  const auto brought = [&](const char* entry) {
    return std::any_of(issue.pictures.begin(), issue.pictures.end(), [&](const PictureFile& p) {
      return p.entry == entry && p.kind != PictureKind::drawn;
    });
  };
  if (brought("QUIN2-4.PCX") && !brought("QUIN2MS1.PCX"))
    findings.warn(issue.shown("pictures"), 0, 0,
                  "the interface picture is the issue's own but its sprite sheet (quin2ms1) is "
                  "drawn: the drawn "
                  "sprites take their colours from the interface's palette at the drawn picture's "
                  "colour numbers");
}

void check_articles(Checked& c, Findings& findings) {
  const Issue& issue = c.issue;
  // Gathered over all articles first, because a picture can be called unlinked only once every
  // article has been compiled.
  std::set<std::string> linked_pictures;
  std::set<std::string> named;
  for (const TocArticle& a : issue.articles) {
    const std::string relative = article_source_name(a);
    // The name is noted before the file is looked for. It is kept in lower case, like the file
    // names it is compared with below.
    named.insert(ascii::to_lower(a.entry));
    const fs::path path = issue.path(relative);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      findings.error(issue.shown("toc.txt"), a.entry_line, a.entry_column,
                     "article " + std::to_string(a.number) + " of section " +
                         std::to_string(a.section) + " (\"" + a.entry + "\") is missing: no file " +
                         issue.shown(relative));
      continue;
    }
    const SourceFile source = read_article_source(issue, a, findings);
    if (!source.read) continue;
    // Compiling gives an entry even when it finds errors, so the links of a faulty article still
    // count and its pictures are not reported as unlinked as well.
    CompiledArticle compiled = compile_article(issue, source, findings);
    for (const std::string& p : compiled.pictures) linked_pictures.insert(p);
    c.entries[ascii::to_upper(a.entry)] =
        std::vector<std::uint8_t>(compiled.entry.begin(), compiled.entry.end());
  }
  std::error_code ec;
  std::vector<std::string> strays;
  for (fs::directory_iterator it(issue.path("articles"), ec), end; !ec && it != end;
       it.increment(ec)) {
    // A separate error code, since ec ends the loop: a file whose type cannot be read is passed
    // over and the rest are still looked at. Folders inside articles/ are ignored.
    std::error_code type_error;
    if (it->is_regular_file(type_error) &&
        named.count(ascii::to_lower(it->path().filename().string())) == 0)
      strays.push_back(it->path().filename().string());
  }
  std::sort(strays.begin(), strays.end());
  for (const std::string& s : strays)
    findings.warn(issue.shown("articles/" + s), 0, 0,
                  "not named by the table of contents: it is not shipped");
  // Pictures that reader_picture knows are left out of this warning: the reader has a use for them
  // without a link.
  for (const PictureFile& p : issue.pictures)
    if (reader_picture(p.entry) == nullptr && linked_pictures.count(p.entry) == 0)
      findings.warn(issue.shown("pictures/" + p.file), 0, 0,
                    "no article links it (it is shipped all the same)");
}

// The drawing of a picture, from the cache when it holds one made from the same words by this
// tool; fonts are opened on the first drawing.
bool drawn_picture(const std::string& name, const pictures::Words& words, const Tools& tools,
                   std::unique_ptr<pictures::Fonts>& fonts, std::vector<std::uint8_t>& entry,
                   std::string& error) {
  // The key is the picture's name and every word that can appear in it, one to a line, so a change
  // of any of them makes the cached drawing stale.
  std::string key = name;
  for (const std::string& s : words.sections) key += "\n" + s;
  key += "\n" + words.name + "\n" + words.number + "\n" + words.tagline + "\n";
  const fs::path cached = tools.cache_dir.empty() ? fs::path() : fs::path(tools.cache_dir) / name;
  const fs::path key_file = cached.string() + ".key";
  const fs::path raw =
      tools.raw_dir.empty() ? fs::path() : fs::path(tools.raw_dir) / (name + ".raw");
  std::error_code ec;
  // When raw dumps are wanted, a cached entry is enough only if its dump is there as well: the
  // dump is made from the drawn picture, which the cache does not hold.
  if (!cached.empty() && fs::exists(cached, ec) && (raw.empty() || fs::exists(raw, ec))) {
    std::vector<std::uint8_t> held, bytes;
    std::string why;
    std::error_code e1, e2, e3;
    // On Linux this link leads to the running program. A cached picture older than the program is
    // drawn again, since the drawing code may have changed; if either time cannot be read, the
    // cache is not used.
    const fs::path tool = fs::read_symlink("/proc/self/exe", e1);
    const auto tool_time = fs::last_write_time(tool, e2);
    const auto cached_time = fs::last_write_time(cached, e3);
    if (read_build_file(key_file, key.size(), held, why) &&
        std::string(held.begin(), held.end()) == key && !e1 && !e2 && !e3 &&
        cached_time >= tool_time && read_build_file(cached, std::size_t{4} << 20, bytes, why)) {
      entry = std::move(bytes);
      return true;
    }
  }
  try {
    // The caller owns the fonts and passes the same pointer for each picture, so they are opened
    // once at most, and not at all when every picture comes from the cache.
    if (!fonts) fonts = std::make_unique<pictures::Fonts>(tools.dejavu_dir);
    pictures::Picture picture;
    if (!pictures::draw_picture(name, *fonts, words, picture)) {
      error = "the tools draw no picture " + name;
      return false;
    }
    entry = pcx::encode_pcx(picture.w, picture.h, picture.pixels.data(), picture.palette);
    if (!raw.empty()) {
      fs::create_directories(tools.raw_dir, ec);
      if (!write_output_file(raw.string(), pictures::raw_dump(picture), error)) return false;
    }
  } catch (const std::exception& e) {
    error = name + ": " + e.what();
    return false;
  }
  if (!cached.empty()) {
    // The result in ec is not looked at: if the folder cannot be made, the write below fails and
    // sets the error. The entry is written first and its key after it, and the cache is used only
    // when both can be read and the key matches.
    fs::create_directories(tools.cache_dir, ec);
    if (!write_output_file(cached.string(), entry, error) ||
        !write_output_file(key_file.string(), key, error))
      return false;
  }
  return true;
}

// A quoted argument of CMake that reads as the text: a quote, a backslash and a dollar escaped
// (a semicolon stands as it is: in a quoted argument "\;" would stay two characters).
std::string cmake_string(const std::string& text) {
  // The dollar is escaped so that CMake does not expand a "${...}" in the text as a variable. The
  // text 5$ becomes "5\$", quotes included.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\' || c == '$') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes any bytes as a C++ literal in plain ASCII. Other bytes become octal escapes of exactly
// three digits, because such an escape ends after three: byte 0x82 followed by the digit 1 gives
// \2021, read back as \202 and 1, where a hexadecimal escape would swallow the digit.
std::string cpp_string(const std::string& bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and would not print as three
    // octal digits; the cast keeps it in 128 to 255.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The 15 lines of the table as its file has them: the counts, the titles of each section, the
// entry names of each section; titles as bytes (code page 437) or as the page shows them.
std::vector<std::string> table_lines(const Issue& issue, bool titles_in_utf8) {
  // One line of counts, then for kind 0 the titles and for kind 1 the entry names, one line for
  // each section: with seven sections 1 + 2 * 7 = 15.
  std::vector<std::string> lines;
  std::string counts;
  for (int s = 1; s <= section_count; ++s)
    counts += (s > 1 ? ", " : "") + std::to_string(issue.counts[static_cast<std::size_t>(s)]);
  lines.push_back(counts);
  for (int kind = 0; kind < 2; ++kind)
    for (int s = 1; s <= section_count; ++s) {
      // A section without articles still gives its line, empty, because the lines are told apart
      // by position alone. Within a line the articles keep their order in issue.articles, so the
      // titles and the entry names of a section match one to one.
      std::string line;
      for (const TocArticle& a : issue.articles) {
        if (a.section != s) continue;
        const std::string text = kind == 1        ? a.entry
                                 : titles_in_utf8 ? cp437::to_utf8(a.title)
                                                  : a.title;
        line += (line.empty() ? "\"" : ", \"") + text + "\"";
      }
      lines.push_back(line);
    }
  return lines;
}

}  // namespace

Words words_of(const Issue& issue) {
  Words w;
  w.name = issue.name;
  w.number = issue.number;
  w.title = issue.name + " issue " + issue.number;
  w.description = issue.description;
  w.tagline = issue.tagline;
  for (int s = 1; s <= section_count; ++s) w.articles += issue.counts[static_cast<std::size_t>(s)];
  w.article_words = count_in_words(w.articles);
  std::vector<std::string> musicians;
  for (const MusicChoice& m : issue.music) {
    // The musician named in issue.txt goes before the one in the song source, as in song_module.
    // Only .song files are opened for a name; each musician is listed once, in the order of first
    // mention.
    std::string who = m.musician;
    if (who.empty() && extension_of(m.file) == ".song") who = song_musician(issue, m);
    if (!who.empty() && std::find(musicians.begin(), musicians.end(), who) == musicians.end())
      musicians.push_back(who);
  }
  w.musicians = join_names(musicians);
  w.summary = "reader of issue " + issue.number + " of the " + issue.name + " disk magazine";
  return w;
}

// There is no success flag: the result is made as far as it can be, and the caller has to look in
// findings for errors before using it.
Checked check_issue(const fs::path& folder, const std::string& shown, const Tools& tools,
                    Findings& findings) {
  Checked c;
  c.issue = read_issue(folder, shown, findings);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) {
    check_music(c, findings);
    // Titles and articles come from the table of contents, so they are checked only when it could
    // be read; the pictures are checked either way, so their faults are reported in the same run.
    if (c.issue.toc_ok) {
      check_titles(c, tools, findings);
      check_pictures(c, findings);
      check_articles(c, findings);
    } else {
      check_pictures(c, findings);
    }
  }
  c.words = words_of(c.issue);
  // Orders the findings by file, line and column; those without a line (0) come first in their
  // file. The stable sort keeps findings at the same place in the order they were made.
  std::stable_sort(findings.list.begin(), findings.list.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.file != b.file) return a.file < b.file;
                     if (a.line != b.line) return a.line < b.line;
                     return a.column < b.column;
                   });
  return c;
}

bool make_entries(Checked& checked, const Tools& tools,
                  std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries,
                  std::string& error) {
  // Works on a copy, so the driver and the drawn pictures do not end up in checked.entries.
  std::map<std::string, std::vector<std::uint8_t>> all = checked.entries;
  all[sound_driver_entry] = sound_drv::sound_drv_file();
  pictures::Words words;
  for (std::size_t s = 0; s < words.sections.size(); ++s)
    words.sections[s] = checked.issue.section_names[s];
  words.name = checked.words.name;
  words.number = checked.words.number;
  words.tagline = checked.words.tagline;
  // Two groups are drawn: the reader's pictures that have no entry yet, and the issue's pictures
  // marked as drawn. A picture in both is drawn once, as this is a set.
  std::set<std::string> to_draw;
  for (const ReaderPicture& p : reader_pictures)
    if (all.count(p.entry) == 0) to_draw.insert(p.entry);
  for (const PictureFile& p : checked.issue.pictures)
    if (p.kind == PictureKind::drawn) to_draw.insert(p.entry);
  std::unique_ptr<pictures::Fonts> fonts;
  for (const std::string& name : to_draw) {
    std::vector<std::uint8_t> entry;
    if (!drawn_picture(name, words, tools, fonts, entry, error)) return false;
    all[name] = std::move(entry);
  }
  // The map yields the entries sorted by name, and the comparison below is by position, so
  // entry_names has to give its names in that same order. A missing, an extra or a misplaced name
  // fails; the contents are not compared.
  entries.assign(all.begin(), all.end());
  const std::vector<std::string> wanted = checked.issue.entry_names();
  std::vector<std::string> made;
  for (const auto& e : entries) made.push_back(e.first);
  if (made != wanted) {
    error = "the issue's entries are not all made (a fault of the build)";
    return false;
  }
  return true;
}

// The table's titles go in as code page 437 bytes, while the sections' names and the issue's words
// are UTF-8. cpp_string turns both into ASCII escapes, so the literals do not depend on the
// encoding the compiler assumes.
std::string reader_texts(const Issue& issue, const Words& words) {
  std::string out =
      "// Generated by quintral-stage from the issue's sources (" + issue.shown_folder +
      "): the table of contents, the texts and the sections' names; edit those.\n#pragma once\n\n"
      "inline constexpr const char* issue_toc_lines[15] = {\n";
  // The array declared above has room for 15 strings, so table_lines must not give more than that.
  for (const std::string& line : table_lines(issue, false))
    out += "    " + cpp_string(line) + ",\n";
  out += "};\n\ninline constexpr int issue_article_counts[] = {";
  for (int s = 1; s <= section_count; ++s)
    out += (s > 1 ? ", " : "") + std::to_string(issue.counts[static_cast<std::size_t>(s)]);
  out += "};\ninline constexpr const char* issue_article_entries[] = {";
  for (std::size_t i = 0; i < issue.articles.size(); ++i)
    out += (i > 0 ? ", " : "") + cpp_string(issue.articles[i].entry);
  out +=
      "};\n\n// The sections' names, section 1 at index 0 (UTF-8).\ninline constexpr const char* "
      "issue_section_names[7] = {";
  for (std::size_t s = 0; s < issue.section_names.size(); ++s)
    out += (s > 0 ? ", " : "") + cpp_string(issue.section_names[s]);
  out += "};\n\n";
  out += "inline constexpr const char* issue_song_title_1 = " + cpp_string(issue.song_titles[1]) +
         ";\n";
  out += "inline constexpr const char* issue_song_title_2 = " + cpp_string(issue.song_titles[2]) +
         ";\n";
  out += "inline constexpr const char* issue_caption = " + cpp_string(issue.caption) + ";\n\n";
  out += "// The issue's words (UTF-8).\n";
  out += "inline constexpr const char* issue_magazine_name = " + cpp_string(words.name) + ";\n";
  out += "inline constexpr const char* issue_number = " + cpp_string(words.number) + ";\n";
  out += "inline constexpr const char* issue_title = " + cpp_string(words.title) + ";\n";
  out +=
      "inline constexpr const char* issue_description = " + cpp_string(words.description) + ";\n";
  out += "inline constexpr const char* issue_musicians = " + cpp_string(words.musicians) + ";\n";
  return out;
}

std::string words_cmake(const Issue& issue, const Words& words, const std::string& toc_path,
                        const std::string& sections_path) {
  std::error_code ec;
  // Made absolute against the current directory, so the script means the same folder wherever it
  // is included from; "." and ".." are resolved in the text only, without following links. From
  // /a/b, the folder ../issue becomes /a/issue.
  const std::string folder = fs::absolute(issue.folder, ec).lexically_normal().string();
  std::string out = "# Generated by quintral-stage from the issue's sources; edit those.\n";
  out += "set(ISSUE_FOLDER " + cmake_string(folder) + ")\n";
  out += "set(ISSUE_TOC " + cmake_string(toc_path) + ")\n";
  out += "set(ISSUE_SECTIONS " + cmake_string(sections_path) + ")\n";
  const std::pair<const char*, std::string> values[] = {
      {"ISSUE_NAME", words.name},
      {"ISSUE_NUMBER", words.number},
      {"ISSUE_TITLE", words.title},
      {"ISSUE_DESCRIPTION", words.description},
      {"ISSUE_TAGLINE", words.tagline},
      {"ISSUE_ARTICLES", std::to_string(words.articles)},
      {"ISSUE_ARTICLE_WORDS", words.article_words},
      {"ISSUE_MUSICIANS", words.musicians},
      {"ISSUE_SUMMARY", words.summary},
  };
  // Each value is set twice, plain and under its name with _HTML added. The HTML escaping is done
  // first and the CMake quoting last, since CMake undoes its own quoting when it reads the script.
  for (const auto& [name, value] : values) {
    out += std::string("set(") + name + " " + cmake_string(value) + ")\n";
    out += std::string("set(") + name + "_HTML " + cmake_string(safe_text::html(value)) + ")\n";
  }
  return out;
}

std::string page_toc(const Issue& issue) {
  std::string out =
      "# The table of contents as the reader shows it, from " + issue.shown("toc.txt") + ".\n";
  // The same lines the reader gets in reader_texts, but with the titles in UTF-8 and without the
  // escaping of a C++ literal.
  for (const std::string& line : table_lines(issue, true)) out += line + "\n";
  return out;
}

std::string page_sections(const Issue& issue) {
  std::string out = "# The sections' names, from " + issue.shown("sections.txt") + ".\n";
  // All names go on one line, each in quotes with ", " between them, section 1 first.
  for (std::size_t s = 0; s < issue.section_names.size(); ++s)
    out += (s > 0 ? ", \"" : "\"") + issue.section_names[s] + "\"";
  return out + "\n";
}

}  // namespace issue
