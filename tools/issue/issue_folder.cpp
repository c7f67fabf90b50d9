/*
 * Turns a folder of sources into one Issue: its name and number, table of contents, texts,
 * pictures and sections' names. read_issue calls one reader per source; they share the Issue they
 * fill and the Findings they add to. A fault is reported and reading goes on where it can, so the
 * Issue returned may be partly filled and callers must look at the findings before relying on it.
 * Pictures are listed before the sections' names are read, and checks across sources come last,
 * when both sides are there. The lookups ignore the case of ASCII letters.
 */
#include "issue_folder.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "drawn_names.h"
#include "formats/archive_format.h"
#include "formats/ascii_case.h"

namespace issue {
namespace fs = std::filesystem;
namespace {

// The limits on titles and on the texts of issue.txt count decoded characters, not bytes: a letter
// that takes two bytes in UTF-8 counts as one.
constexpr std::size_t max_title_chars = 50;
constexpr std::size_t max_caption_chars = 79;  // one line of the text screen
constexpr std::size_t max_name_chars = 40;
constexpr std::size_t max_number_chars = 8;
constexpr std::size_t max_description_chars = 200;
// A label of the drawn section menu: about this many characters fit its band.
constexpr std::size_t menu_label_chars = 14;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// "name "text"" lines: each name once, each value a quoted text; the line of each.
struct Statement {
  // Points into the SourceFile the statement was read from, so that file must outlive the
  // statement.
  const SourceLine* line = nullptr;
  std::vector<Item> items;  // items[0] the name
};

// Collects a file's statements by name. A line that fails a check is reported and left out and the
// next one is read, so one run shows the faults of the whole file. What comes back holds only
// names from known, each followed by at least one quoted text; callers use items[1] without a test
// because of this.
std::map<std::string, Statement> read_statements(const SourceFile& file, Findings& findings,
                                                 const std::vector<std::string>& known,
                                                 const std::string& known_text) {
  std::map<std::string, Statement> out;
  for (const SourceLine* line : data_lines(file)) {
    Statement s;
    s.line = line;
    std::string why;
    std::size_t at = 0;
    if (!split_items(*line, true, s.items, why, at)) {
      findings.error(file.shown, line->number, line->column(at),
                     "a line must read: name \"text\" (" + why + ")");
      continue;
    }
    const std::string name = to_utf8(s.items[0].text);
    // The name must be bare and everything after it quoted: tagline "x" passes, while "tagline"
    // "x", tagline x and tagline alone do not.
    if (s.items[0].quoted || s.items.size() < 2 ||
        std::any_of(s.items.begin() + 1, s.items.end(), [](const Item& i) { return !i.quoted; })) {
      findings.error(file.shown, line->number, line->column(s.items[0].first),
                     "a line must read: name \"text\"");
      continue;
    }
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      findings.error(file.shown, line->number, line->column(s.items[0].first),
                     "no statement " + quoted(name) + " (the file holds " + known_text + ")");
      continue;
    }
    // The first line of a name stands and the repeat is dropped, so the message can point back to
    // the line in use.
    if (auto seen = out.find(name); seen != out.end()) {
      findings.error(file.shown, line->number, line->column(s.items[0].first),
                     name + " is given twice (first on line " +
                         std::to_string(seen->second.line->number) + ")");
      continue;
    }
    out.emplace(name, std::move(s));
  }
  return out;
}

// Where a missing statement is reported, as it has no line of its own: the end of the file, or 0
// for a file without lines.
int last_line(const SourceFile& file) { return file.lines.empty() ? 0 : file.lines.back().number; }

// A value that is any printable text (UTF-8), at most max characters.
std::string free_text(const SourceFile& file, const Statement& s, std::size_t index,
                      std::size_t max, const std::string& what, Findings& findings) {
  const Item& item = s.items[index];
  // A text over the limit is reported but still returned whole; nothing is cut here.
  if (item.text.size() > max)
    findings.error(file.shown, s.line->number, s.line->column(item.first),
                   what + " is " + std::to_string(item.text.size()) + " characters; at most " +
                       std::to_string(max) + " are taken");
  return to_utf8(item.text);
}

// Fills the issue's names and its choices of music from issue.txt. When the file cannot be read it
// stops at once, so that the statements are not each called missing as well.
void read_issue_file(Issue& issue, Findings& findings) {
  const SourceFile file = read_source(issue.path("issue.txt"), issue.shown("issue.txt"), findings);
  if (!file.read) return;
  const auto statements = read_statements(
      file, findings, {"name", "number", "description", "tagline", "intro", "song_1", "song_2"},
      "name, number, description, tagline, intro, song_1 and song_2");
  // Takes a statement of one text into value. If the statement is missing, value keeps what it
  // held, and that is an error only when it is required; the tagline may be left out or empty.
  auto one = [&](const char* name, std::string& value, std::size_t max, const std::string& what,
                 bool required) {
    const auto it = statements.find(name);
    if (it == statements.end()) {
      if (required)
        findings.error(file.shown, last_line(file), 0,
                       std::string("no ") + name + ": " + what + " is needed");
      return;
    }
    // read_statements lets no statement through with fewer than two items, so any count but 2
    // means that items[2] exists and can be pointed at.
    if (it->second.items.size() != 2)
      findings.error(file.shown, it->second.line->number,
                     it->second.line->column(it->second.items[2].first),
                     std::string(name) + " takes one text");
    value = free_text(file, it->second, 1, max, what, findings);
    if (value.empty() && required)
      findings.error(file.shown, it->second.line->number,
                     it->second.line->column(it->second.items[1].first), what + " is empty");
  };
  one("name", issue.name, max_name_chars, "the magazine's name", true);
  one("number", issue.number, max_number_chars, "the issue's number", true);
  one("description", issue.description, max_description_chars, "the issue's description", true);
  one("tagline", issue.tagline, max_description_chars, "the line about the magazine", false);
  for (MusicChoice& m : issue.music) {
    const auto it = statements.find(m.key);
    if (it == statements.end()) {
      findings.error(file.shown, last_line(file), 0,
                     std::string("no ") + m.key + ": the issue needs a file of music/ for " +
                         (std::string(m.key) == "intro" ? "its intro" : "each song of its player"));
      continue;
    }
    const Statement& s = it->second;
    // The place is kept because the file is only named here, not opened: a later check of the
    // music can then point at this statement.
    m.line = s.line->number;
    m.column = s.line->column(s.items[1].first);
    if (s.items.size() > 3)
      findings.error(file.shown, s.line->number, s.line->column(s.items[3].first),
                     std::string(m.key) + " takes a file and, after it, its musician");
    m.file = to_utf8(s.items[1].text);
    // The musician is optional: with one text after the key the field stays as it was, with two
    // the second is read into it.
    if (s.items.size() >= 3)
      m.musician = ascii_text(*s.line, s.items[2].text_first, s.items[2].text_end, file.shown,
                              "a module's musician holds", findings);
    if (m.musician.size() > 31)
      findings.error(file.shown, s.line->number, s.line->column(s.items[2].first),
                     "the musician is " + std::to_string(m.musician.size()) +
                         " characters; a module holds 31");
  }
}

// The counts line: one count of 1..11 for each section, into issue.counts; false when it does
// not hold them (said).
bool read_counts(Issue& issue, const SourceFile& file, const SourceLine& counts,
                 Findings& findings) {
  std::vector<Item> items;
  std::string why;
  std::size_t at = 0;
  if (!split_items(counts, false, items, why, at)) {
    findings.error(file.shown, counts.number, counts.column(at),
                   "the counts line is malformed: " + why);
    return false;
  }
  // With a wrong number of items there is no telling which count belongs to which section, so none
  // is taken.
  if (items.size() != section_count) {
    findings.error(file.shown, counts.number, 0,
                   "the counts line has " + std::to_string(items.size()) +
                       " items; it needs one per section, 7");
    return false;
  }
  bool ok = true;
  // Sections count from 1 but items from 0: the third item is section 3 and goes into counts[3].
  // counts[0] is not written here.
  for (int s = 1; s <= section_count; ++s) {
    const Item& item = items[static_cast<std::size_t>(s - 1)];
    int value = 0;
    bool number = !item.quoted && !item.text.empty() && item.text.size() <= 5;
    for (const char32_t c : item.text) {
      if (c < U'0' || c > U'9') number = false;
      else value = value * 10 + static_cast<int>(c - U'0');
    }
    if (!number) {
      findings.error(file.shown, counts.number, counts.column(item.first),
                     "the count of section " + std::to_string(s) +
                         " is not a number: " + to_utf8(item.text));
      ok = false;
    } else if (value < 1 || value > max_articles) {
      findings.error(file.shown, counts.number, counts.column(item.first),
                     "the count of section " + std::to_string(s) + " is " + std::to_string(value) +
                         "; it must be 1..11");
      ok = false;
    }
    // Stored even when it was reported just above; the false returned keeps read_toc from using
    // it.
    issue.counts[static_cast<std::size_t>(s)] = value;
  }
  return ok;
}

// The title of article a + 1 of section s, at its column of the title line; false when it is
// empty or too long (said).
bool read_title(const SourceFile& file, const SourceLine& line, const Item& item, int s,
                std::size_t a, std::vector<TocArticle>& articles, Findings& findings) {
  const int column = line.column(item.first);
  bool ok = true;
  TocArticle article;
  article.section = s;
  article.number = static_cast<int>(a) + 1;
  article.title_line = line.number;
  article.title_column = column;
  article.title = title_bytes(line, item.text_first, item.text_end, file.shown, findings);
  if (item.text.empty()) {
    findings.error(file.shown, line.number, column, "an empty title");
    ok = false;
  } else if (item.text.size() > max_title_chars) {
    findings.error(file.shown, line.number, column,
                   "the title " + quoted(to_utf8(item.text)) + " is " +
                       std::to_string(item.text.size()) + " characters; a list row holds about 50");
    ok = false;
  }
  // Added even when the title is at fault, because read_entry finds an article by its position:
  // leaving one out would shift all that follow it.
  articles.push_back(std::move(article));
  return ok;
}

// The entry name of article a + 1 of section s, given to the article of that title; false when
// it is not a DOS name or is used twice (said).
bool read_entry(const Issue& issue, const SourceFile& file, const SourceLine& line,
                const Item& item, int s, std::size_t a, std::map<std::string, int>& seen_entries,
                std::vector<TocArticle>& articles, Findings& findings) {
  const int column = line.column(item.first);
  bool ok = true;
  const std::string entry =
      ascii_text(line, item.text_first, item.text_end, file.shown, "an entry name holds", findings);
  if (!is_dos_name(entry)) {
    findings.error(file.shown, line.number, column,
                   "the entry name " + quoted(to_utf8(item.text)) +
                       " is not a DOS file name (up to 8 characters, a point, up to 3)");
    ok = false;
  }
  // The key is in lower case because entries are stored in upper case, where readme.txt and
  // README.TXT would be one name. The map serves the whole table, so a name clashes across
  // sections too, and emplace leaves the first line in place for the message.
  const auto [where, fresh] = seen_entries.emplace(ascii::to_lower(entry), line.number);
  if (!fresh) {
    findings.error(file.shown, line.number, column,
                   "the entry name " + quoted(entry) + " is already used on line " +
                       std::to_string(where->second));
    ok = false;
  }
  // The entries follow the titles of the same section in the same order.
  std::size_t index = 0;
  // Adds up the articles of the sections before this one. With counts of 3 and 5 for sections 1
  // and 2, the second name of section 3 (a = 1) belongs to index 3 + 5 + 1 = 9.
  for (int earlier = 1; earlier < s; ++earlier)
    index += static_cast<std::size_t>(issue.counts[static_cast<std::size_t>(earlier)]);
  index += a;
  // The counts and the titles really read can differ when a title line was short or long. This
  // test then keeps the name from going past the end of the vector or to an article of another
  // section.
  if (index < articles.size() && articles[index].section == s) {
    articles[index].entry = entry;
    articles[index].entry_line = line.number;
    articles[index].entry_column = column;
  }
  return ok;
}

// The titles (kind 0) or the entry names (kind 1) of section s, from its line of the table;
// false when the line or one of them is wrong (said).
bool read_section_line(const Issue& issue, const SourceFile& file, const SourceLine& line, int s,
                       int kind, std::map<std::string, int>& seen_entries,
                       std::vector<TocArticle>& articles, Findings& findings) {
  const int want = issue.counts[static_cast<std::size_t>(s)];
  const std::string what = kind == 0 ? "title" : "entry name";
  std::vector<Item> items;
  std::string why;
  std::size_t at = 0;
  if (!split_items(line, false, items, why, at)) {
    findings.error(file.shown, line.number, line.column(at),
                   "the " + what + " line is malformed: " + why);
    return false;
  }
  bool ok = true;
  // A wrong number of items fails the table but does not end the line: the items it does hold are
  // still checked.
  if (static_cast<int>(items.size()) != want) {
    findings.error(file.shown, line.number, 0,
                   "section " + std::to_string(s) + " has " + std::to_string(want) +
                       " articles but this line holds " + std::to_string(items.size()) + " " +
                       what + "s");
    ok = false;
  }
  for (std::size_t a = 0; a < items.size(); ++a) {
    const Item& item = items[a];
    // An item without quotes is reported and then read like the others, so that its further faults
    // show in the same run.
    if (!item.quoted) {
      findings.error(file.shown, line.number, line.column(item.first),
                     what + " " + to_utf8(item.text) + " is not in double quotes");
      ok = false;
    }
    if (kind == 0) {
      if (!read_title(file, line, item, s, a, articles, findings)) ok = false;
    } else {
      if (!read_entry(issue, file, line, item, s, a, seen_entries, articles, findings)) ok = false;
    }
  }
  return ok;
}

// Reads the table by position. Without exactly 15 data lines, or without good counts, no line
// could be matched to its section, so it returns early and leaves the issue's articles and toc_ok
// untouched.
void read_toc(Issue& issue, Findings& findings) {
  const SourceFile file = read_source(issue.path("toc.txt"), issue.shown("toc.txt"), findings);
  if (!file.read) return;
  const std::vector<const SourceLine*> lines = data_lines(file);
  if (lines.size() != 15) {
    findings.error(file.shown, last_line(file), 0,
                   "the table of contents has " + std::to_string(lines.size()) +
                       " lines; it needs 15 (the counts, 7 title lines, 7 lines of entry names)");
    return;
  }
  if (!read_counts(issue, file, *lines[0], findings)) return;

  bool ok = true;
  std::map<std::string, int> seen_entries;  // lower case -> line
  std::vector<TocArticle> articles;
  // Titles come before entry names within each section, as read_entry fills in articles that
  // read_title has already added.
  for (int s = 1; s <= section_count; ++s)
    for (int kind = 0; kind < 2; ++kind) {  // 0 titles, 1 entry names
      // Section s has its titles on lines[s] and its entry names on lines[s + 7]: for section 3
      // these are lines[3] and lines[10], and section 7 ends the table at lines[14].
      const SourceLine& line = *lines[static_cast<std::size_t>(s + (kind == 0 ? 0 : 7))];
      if (!read_section_line(issue, file, line, s, kind, seen_entries, articles, findings))
        ok = false;
    }
  // The articles are handed over even when the table has faults, so that the later checks can
  // still look at them; toc_ok tells the two cases apart. What title_bytes and ascii_text report
  // goes to the findings alone and does not clear toc_ok.
  issue.articles = std::move(articles);
  issue.toc_ok = ok;
}

// Fills the two song titles and the caption. Each is looked up by itself, so a missing one is
// reported and the others are still read.
void read_texts(Issue& issue, Findings& findings) {
  const SourceFile file = read_source(issue.path("texts.txt"), issue.shown("texts.txt"), findings);
  if (!file.read) return;
  const auto statements =
      read_statements(file, findings, {"song_title_1", "song_title_2", "caption"},
                      "song_title_1, song_title_2 and caption");
  for (int song = 1; song <= 2; ++song) {
    const std::string name = "song_title_" + std::to_string(song);
    const std::size_t width = song_title_widths[song];
    const auto it = statements.find(name);
    if (it == statements.end()) {
      findings.error(file.shown, last_line(file), 0,
                     "no " + name + ": the now-playing box shows it");
      continue;
    }
    const Statement& s = it->second;
    const Item& item = s.items[1];
    std::string title = ascii_text(*s.line, item.text_first, item.text_end, file.shown,
                                   "a song title holds", findings);
    if (title.size() > width)
      findings.error(file.shown, s.line->number, s.line->column(item.first),
                     name + " is " + std::to_string(title.size()) +
                         " characters; the now-playing box holds " + std::to_string(width));
    // Makes the title exactly as wide as its box: one that is 4 characters short gets 4 spaces at
    // its end, and one that was too long, already reported, is cut.
    title.resize(width, ' ');
    issue.song_titles[static_cast<std::size_t>(song)] = title;
  }
  const auto it = statements.find("caption");
  if (it == statements.end()) {
    findings.error(file.shown, last_line(file), 0, "no caption: the reader prints it when it ends");
  } else {
    const Statement& s = it->second;
    const Item& item = s.items[1];
    issue.caption = ascii_text(*s.line, item.text_first, item.text_end, file.shown,
                               "the caption holds", findings);
    // Unlike the song titles the caption is kept as written, neither padded nor cut.
    if (issue.caption.empty() || issue.caption.size() > max_caption_chars)
      findings.error(file.shown, s.line->number, s.line->column(item.first),
                     "the caption must be 1..79 characters (one line of the text screen)");
  }
}

// menu_drawn says whether the tools draw the section menu. Only then is the length of a name
// looked at, and it gives a warning rather than an error because the limit is approximate: 14
// characters pass, 15 are warned about.
void read_sections(Issue& issue, bool menu_drawn, Findings& findings) {
  const SourceFile file =
      read_source(issue.path("sections.txt"), issue.shown("sections.txt"), findings);
  if (!file.read) return;
  const std::vector<const SourceLine*> lines = data_lines(file);
  if (lines.size() != 1) {
    // With too many lines the finding points at the second, the first one not wanted; with none,
    // at the end of the file.
    findings.error(
        file.shown, lines.empty() ? last_line(file) : lines[1]->number, 0,
        "one line of the seven sections' names is wanted, quoted and separated by commas");
    return;
  }
  std::vector<Item> items;
  std::string why;
  std::size_t at = 0;
  const SourceLine& line = *lines[0];
  if (!split_items(line, false, items, why, at)) {
    findings.error(file.shown, line.number, line.column(at), "the line is malformed: " + why);
    return;
  }
  if (items.size() != section_count) {
    findings.error(file.shown, line.number, 0,
                   "seven sections' names are wanted, there are " + std::to_string(items.size()));
    return;
  }
  for (std::size_t s = 0; s < items.size(); ++s) {
    const Item& item = items[s];
    // The tests form one chain, so a name gets at most one finding, and the length is looked at
    // only for a name that is otherwise in order.
    if (!item.quoted || item.text.empty())
      findings.error(file.shown, line.number, line.column(item.first),
                     "a section's name is a text in double quotes");
    else if (item.text.find(U'\\') != std::u32string::npos)
      findings.error(file.shown, line.number, line.column(item.first),
                     "a section's name cannot hold a backslash");
    else if (menu_drawn && item.text.size() > menu_label_chars)
      findings.warn(file.shown, line.number, line.column(item.first),
                    "the name is " + std::to_string(item.text.size()) +
                        " characters; the drawn section menu's band holds about " +
                        std::to_string(menu_label_chars));
    // Stored whatever was found. The index starts at 0 here, so section 1 is section_names[0],
    // while issue.counts has it at 1.
    issue.section_names[s] = to_utf8(item.text);
  }
}

// Expects a name already in lower case, which is how COVER.PNG passes. Something must stand before
// the extension: a file called just .png does not count.
bool has_extension(const std::string& lower_name, const char* extension) {
  const std::string ext = extension;
  return lower_name.size() > ext.size() &&
         lower_name.compare(lower_name.size() - ext.size(), ext.size(), ext) == 0;
}

// Makes a PictureFile of each file in pictures/ that can become an entry. A file of another kind
// is only a warning; one whose name cannot be an entry, that the tools cannot draw or that clashes
// with another is an error. None of these gets into issue.pictures.
void list_pictures(Issue& issue, Findings& findings) {
  const fs::path folder = issue.path("pictures");
  std::error_code ec;
  if (!fs::exists(folder, ec)) return;  // every picture drawn
  std::vector<std::string> names;
  // A failure of the listing lands in ec, which ends the loop and is reported at the end of the
  // function; the names got before it are still checked. The type test has an error code of its
  // own, so trouble with one file does not end the listing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Anything but a folder: a FIFO or a device named like a picture is said to be none, not passed
    // over.
    std::error_code type_error;
    if (!it->is_directory(type_error)) names.push_back(it->path().filename().string());
  }
  // A directory gives its names in no set order. Sorting makes the order of the findings, and
  // which of two clashing files is kept, the same on every run.
  std::sort(names.begin(), names.end());
  const std::vector<std::string>& drawn = pictures::drawn_names();
  std::map<std::string, std::string> by_entry;  // entry -> file
  for (const std::string& name : names) {
    const std::string lower = ascii::to_lower(name);
    const std::string shown = issue.shown("pictures/" + name);
    PictureFile p;
    p.file = name;
    std::string stem;
    if (has_extension(lower, ".png"))
      p.kind = PictureKind::png, stem = name.substr(0, name.size() - 4);
    else if (has_extension(lower, ".pcx"))
      p.kind = PictureKind::pcx, stem = name.substr(0, name.size() - 4);
    else if (has_extension(lower, ".draw"))
      p.kind = PictureKind::drawn, stem = name.substr(0, name.size() - 5);
    else {
      findings.warn(shown, 0, 0,
                    "not a picture the build takes (a .png or .pcx file, or NAME.draw): left out");
      continue;
    }
    // is_dos_name alone would accept a stem such as A.B, a base with an extension, and the entry
    // would then be A.B.PCX with two points; hence the separate test for a point.
    if (stem.size() > 8 || !is_dos_name(stem) || stem.find('.') != std::string::npos) {
      findings.error(shown, 0, 0,
                     "the picture becomes the entry " + ascii::to_upper(stem) +
                         ".PCX, so its name before the extension must be a DOS name of 1 to 8 "
                         "letters, digits or "
                         "!#$%&'()-@^_`{}~");
      continue;
    }
    p.entry = ascii::to_upper(stem) + ".PCX";
    // A .draw file is matched by the entry it stands for: cover.draw passes only if COVER.PCX is
    // among the names the tools draw.
    if (p.kind == PictureKind::drawn &&
        std::find(drawn.begin(), drawn.end(), p.entry) == drawn.end()) {
      std::string list;
      // Drops the last 4 characters, the .PCX, so that the message lists the names as they are
      // written before .draw.
      for (const std::string& d : drawn)
        list += (list.empty() ? "" : ", ") + ascii::to_lower(d.substr(0, d.size() - 4));
      findings.error(shown, 0, 0,
                     "the tools draw no picture " + ascii::to_lower(stem) + " (they draw " + list +
                         ")");
      continue;
    }
    // Different files can make one entry: fox.pcx and fox.png both become FOX.PCX. The first in
    // sorted order, here fox.pcx, is kept and the other is reported. The test comes after the
    // others, so a rejected file does not hold a name.
    if (const auto [where, fresh] = by_entry.emplace(p.entry, name); !fresh) {
      findings.error(shown, 0, 0,
                     "pictures/" + where->second + " becomes the entry " + p.entry +
                         " too: keep one of them");
      continue;
    }
    issue.pictures.push_back(std::move(p));
  }
  if (ec) findings.error(issue.shown("pictures"), 0, 0, "cannot be listed: " + ec.message());
}

}  // namespace

// Only the name asked for is put in upper case, so the entries of the table must be in upper case
// themselves. Returns null for a name that is not in the table.
const ReaderPicture* reader_picture(std::string_view entry) {
  for (const ReaderPicture& p : reader_pictures)
    if (ascii::to_upper(entry) == p.entry) return &p;
  return nullptr;
}

// Gives the name that findings show for a source. The folders issues/2 and issues/2/ both give
// issues/2/toc.txt, while an empty folder or a single point gives just toc.txt.
std::string Issue::shown(const std::string& relative) const {
  if (shown_folder.empty() || shown_folder == ".") return relative;
  return shown_folder + (shown_folder.back() == '/' ? "" : "/") + relative;
}

// Null when no article has the entry. The pointer goes into articles, so it holds only while that
// vector is left unchanged.
const TocArticle* Issue::find_article(std::string_view entry) const {
  const std::string key = ascii::to_lower(entry);
  for (const TocArticle& a : articles)
    if (ascii::to_lower(a.entry) == key) return &a;
  return nullptr;
}

// Accepts a file's own name or the entry it becomes: fox.png is found as fox.png and as FOX.PCX.
// Null when neither fits.
const PictureFile* Issue::find_picture(std::string_view file_or_entry) const {
  const std::string key = ascii::to_lower(file_or_entry);
  for (const PictureFile& p : pictures)
    if (ascii::to_lower(p.file) == key ||
        (p.kind != PictureKind::drawn && ascii::to_lower(p.entry) == key))
      return &p;
  // A drawn picture is found by its entry only here, after the files' names and the entries made
  // from .png and .pcx files have been tried.
  for (const PictureFile& p : pictures)
    if (ascii::to_lower(p.entry) == key) return &p;
  return nullptr;
}

// The set sorts the names and drops repeats: a file in pictures/ for one of the reader's own
// pictures has the same entry and is listed once. Articles need the upper case because toc.txt may
// write them in any case; list_pictures has already done this for the pictures.
std::vector<std::string> Issue::entry_names() const {
  std::set<std::string> names = {font_entry, sound_driver_entry};
  for (const MusicChoice& m : music) names.insert(m.entry);
  for (const ReaderPicture& p : reader_pictures) names.insert(p.entry);
  for (const PictureFile& p : pictures) names.insert(p.entry);
  for (const TocArticle& a : articles) names.insert(ascii::to_upper(a.entry));
  return {names.begin(), names.end()};
}

// Returns an Issue in every case. When the folder is not one, it holds just the two names of the
// folder, and the single error says why.
Issue read_issue(const fs::path& folder, const std::string& shown_folder, Findings& findings) {
  Issue issue;
  issue.folder = folder;
  issue.shown_folder = shown_folder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    findings.error(shown_folder, 0, 0, "not a folder of an issue's sources");
    return issue;
  }
  read_issue_file(issue, findings);
  read_toc(issue, findings);
  read_texts(issue, findings);
  list_pictures(issue, findings);
  // The menu counts as drawn unless a .png or .pcx file gives QUIN2-4.PCX; a .draw file for it
  // changes nothing. This reads issue.pictures, so list_pictures must have run.
  const bool menu_drawn =
      std::none_of(issue.pictures.begin(), issue.pictures.end(), [](const PictureFile& p) {
        return p.entry == "QUIN2-4.PCX" && p.kind != PictureKind::drawn;
      });
  read_sections(issue, menu_drawn, findings);
  // An article and a picture of one name would be two entries of that name.
  for (const PictureFile& p : issue.pictures)
    if (const TocArticle* a = issue.find_article(p.entry))
      findings.error(issue.shown("pictures/" + p.file), 0, 0,
                     "it becomes the entry " + p.entry + ", which is also the article " + a->entry +
                         " of toc.txt line " + std::to_string(a->entry_line));
  for (const TocArticle& a : issue.articles) {
    // Upper case is the form in which entries are stored and the reserved names are compared, so
    // an article cannot slip past by its case.
    const std::string stored = ascii::to_upper(a.entry);
    // Covers the title font, the sound driver, the reader's pictures, the music and the name of
    // the issue file itself. Only articles are tested against these: a picture may well have the
    // entry of one of the reader's pictures.
    const bool reserved = stored == font_entry || stored == sound_driver_entry ||
                          reader_picture(stored) != nullptr ||
                          std::any_of(issue.music.begin(), issue.music.end(),
                                      [&](const MusicChoice& m) { return stored == m.entry; }) ||
                          stored == ascii::to_upper(archive_format::issue_file_name);
    if (reserved)
      findings.error(issue.shown("toc.txt"), a.entry_line, a.entry_column,
                     "the entry name " + quoted(a.entry) +
                         " is one the reader uses for something else");
  }
  return issue;
}

bool is_dos_name(std::string_view name) {
  // A plain name (the one rule of formats/archive_format.h) of the 8.3 shape: a base of 1 to 8
  // characters, then optionally a point and an extension of 1 to 3, no other point.
  if (!archive_format::is_plain_name(name)) return false;
  // Without a point find gives npos, and substr(0, npos) then takes the whole name as the base.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  // NAME. fails for its empty extension. A.B.C splits into A and B.C, which is 3 characters long
  // and so passes the length test; only the search for another point refuses it.
  if (dot != std::string_view::npos &&
      (ext.empty() || ext.size() > 3 || ext.find('.') != std::string_view::npos))
    return false;
  return true;
}

// Spells out 0 to 99 and gives any other number in digits. 0 is "no", to be followed by a noun, as
// in "no articles".
std::string count_in_words(int count) {
  static const char* const ones[] = {"no",      "one",     "two",       "three",    "four",
                                     "five",    "six",     "seven",     "eight",    "nine",
                                     "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                     "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  // The first two places are empty because counts below 20 have already been answered from ones.
  static const char* const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                     "fifty", "sixty", "seventy", "eighty", "ninety"};
  if (count < 0 || count > 99) return std::to_string(count);
  if (count < 20) return ones[count];
  // 31 takes tens[3], "thirty", and adds "-" and ones[1] to give "thirty-one"; 40 leaves no
  // remainder and stays "forty", without a "-no" after it.
  std::string out = tens[count / 10];
  if (count % 10 != 0) out += std::string("-") + ones[count % 10];
  return out;
}

}  // namespace issue
