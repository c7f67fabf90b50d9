// The issue's content checker. The rules are the reader's: a table of contents of 15 lines
// (seven counts, seven title lines, seven entry lines), song titles of 23 and 20 characters,
// articles of at most 540 text lines of at most 80 ASCII characters and at most 10 link
// records, whose links name articles of the table or PCX pictures of at most 320x200 in the
// staged issue. Articles are read as the reader reads them, by the article format
// (formats/article_format.h); the checker is stricter than the reader about each record.
#include "content_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "formats/archive_format.h"
#include "formats/ascii_case.h"
#include "formats/article_format.h"

namespace content {
namespace fs = std::filesystem;

namespace {

constexpr int sections = 7;
constexpr int max_articles = 11;        // rows of the article list
// Tested before the pixel width, and the only limit on a title's length when HEAD.FNT can't be
// read.
constexpr std::size_t max_title_chars = 50;
// The list row: a title starts at x 30; its mark ends at the title's right edge + 10, and the
// row is cleared from x 10 to 560, so the title may be at most 560 - 10 - 30 = 520 pixels.
constexpr int title_x = 30;
constexpr int row_right = 560;
constexpr int max_picture_w = 320;      // the 320x200 picture mode
constexpr int max_picture_h = 200;

struct Sink {
    std::vector<Finding> list;
    void error(const fs::path& file, int line, std::string msg) {
        list.push_back({file.string(), line, std::move(msg), false});
    }
    void warn(const fs::path& file, int line, std::string msg) {
        list.push_back({file.string(), line, std::move(msg), true});
    }
};

// The quotes are stripped from text, so quoted is what tells 5 from "5": a count must be bare,
// while titles and entry names must be quoted.
struct Item {          // one item of a table-of-contents line
    std::string text;
    bool quoted = false;
};

// The parsed table of contents. ok stays false until every check of the table has passed, and an
// early return leaves the rest partly filled, so counts and entries are to be used only when ok is
// true. Slot 0 of each array is unused, which lets a section number index them directly.
struct Toc {
    bool ok = false;
    std::array<int, sections + 1> counts{};                       // index 1..7
    std::array<std::vector<std::string>, sections + 1> titles;
    std::array<std::vector<std::string>, sections + 1> entries;
    std::array<int, sections + 1> entry_line{};                   // physical line per section
};

// Reads a whole file as bytes; false when it cannot be opened.
bool read_bytes(const fs::path& p, std::string& out) {
    // Binary mode keeps each byte as stored, so carriage returns can be reported and the offsets
    // into fonts and pictures hold on every platform.
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Splits bytes into lines at LF; a final LF ends the last line and opens no new one.
std::vector<std::string> split_lines(const std::string& bytes) {
    // Empty lines are kept, so an index plus 1 is the physical line number that findings report:
    // "a\n\nb\n" gives "a", "" and "b". Empty input gives no lines at all.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Turns an entry name of the table into the name of its source file, and into the key under which
// duplicates are found.
std::string lower(std::string s) { return ascii::to_lower(s); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Drops blanks at both ends, and at the right end carriage returns too, so a line ending in CR LF
// reads like one ending in LF. A string of nothing but blanks becomes empty.
std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && (is_blank(s[b - 1]) || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// A DOS file name: 1..8 name characters, optionally a point and 1..3 more.
bool is_dos_name(const std::string& name) {
    static const std::string extra = "!#$%&'()-@^_`{}~";
    // The split is at the first point, and a point is not among the allowed characters, so a
    // second one fails: A.B.C gives the extension "B.C", which is short enough but holds a point.
    // A trailing point fails for its empty extension. Slashes are not allowed either, so a name
    // that passes holds no path.
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
    for (const std::string* part : {&base, &ext})
        for (char c : *part) {
            bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      extra.find(c) != std::string::npos;
            if (!ok) return false;
        }
    return true;
}

// Splits a table-of-contents line into its comma-separated items; false with a reason when an
// item is malformed (an unclosed quote, text after a closing quote, an empty item).
bool parse_items(const std::string& line, std::vector<Item>& items, std::string& why) {
    items.clear();
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i])) ++i;
        Item item;
        if (i < line.size() && line[i] == '"') {
            // A comma between quotes belongs to the item: the search runs to the closing quote, so
            // "Cats, dogs", "Birds" is two items. There is no escape for a quote inside an item.
            // An empty pair of quotes passes here and is left to the caller to judge.
            std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                why = "unclosed quote";
                return false;
            }
            item.text = line.substr(i + 1, close - i - 1);
            item.quoted = true;
            i = close + 1;
            while (i < line.size() && is_blank(line[i])) ++i;
        } else {
            std::size_t end = line.find(',', i);
            if (end == std::string::npos) end = line.size();
            item.text = trim(line.substr(i, end - i));
            i = end;
            // This also catches a trailing comma: after "1,2," the loop comes round once more at
            // the end of the line and finds nothing. An empty line fails the same way.
            if (item.text.empty()) {
                why = "empty item";
                return false;
            }
        }
        items.push_back(item);
        if (i >= line.size()) return true;
        // An unquoted item stops at a comma or at the end of the line, so only a quoted one can
        // get here with something else behind it.
        if (line[i] != ',') {
            why = "text after the closing quote of item " + std::to_string(items.size());
            return false;
        }
        ++i;
    }
}

// A small decimal integer: digits only, at most 5 of them.
bool parse_count(const std::string& s, int& value) {
    // The limit of five digits keeps the result at 99999 or less, so the sum below can't overflow
    // an int. Leading zeros count as digits: 00012 is 12, but 000012 is refused.
    if (s.empty() || s.size() > 5) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The proportional font's glyph widths by character code, from HEAD.FNT: the marker "M", the
// height minus 1, the glyph count at byte 3, glyph records from byte 1068 on (code, width
// minus 1, pixels). A character without a glyph is drawn with glyph 0, as the reader does.
bool read_font_widths(const fs::path& p, std::array<int, 256>& widths) {
    std::string b;
    if (!read_bytes(p, b) || b.size() < 1068 || b[0] != 'M') return false;
    // Height and widths are stored minus 1, so a byte of 0 means 1 and no glyph has a size of
    // zero.
    const std::size_t h = static_cast<unsigned char>(b[1]) + 1u;
    const int count = static_cast<unsigned char>(b[3]);
    if (count == 0) return false;
    // -1 marks a code that no glyph has claimed yet; it can't be a width, since widths start at 1.
    std::array<int, 256> found{};
    found.fill(-1);
    int first = -1;
    std::size_t pos = 1068;
    for (int g = 0; g < count; ++g) {
        if (pos + 2 > b.size()) return false;
        const auto code = static_cast<unsigned char>(b[pos]);
        const std::size_t w = static_cast<unsigned char>(b[pos + 1]) + 1u;
        // A record is two bytes and then one byte per pixel. With a width byte of 7 and a height
        // byte of 15, the glyph is 8 x 16 and the next record starts 2 + 128 = 130 bytes on. The
        // position is tested before the two header bytes are read and again after the pixels, so a
        // truncated font is refused.
        pos += 2 + w * h;
        if (pos > b.size()) return false;
        if (g == 0) first = static_cast<int>(w);
        // When two glyphs carry the same code, the first one counts.
        if (found[code] < 0) found[code] = static_cast<int>(w);
    }
    // widths is filled only once the whole font has been read, so a caller sees no half-read
    // table.
    for (std::size_t c = 0; c < 256; ++c) widths[c] = found[c] < 0 ? first : found[c];
    return true;
}

// Checks the table from the top down: the number of lines, then the counts, then the title and
// entry lines against those counts. A fault that leaves later checks nothing to measure against
// returns at once; others only clear ok, so that one run reports as many problems as it can.
Toc check_toc(const fs::path& path, const fs::path& stage_dir, Sink& sink) {
    Toc toc;
    std::string bytes;
    if (!read_bytes(path, bytes)) {
        sink.error(path, 0, "cannot read the table of contents");
        return toc;
    }
    std::vector<std::string> raw = split_lines(bytes);
    // Blank lines and lines starting with # are dropped, so a position in this list says what a
    // line is for, while the stored number still leads the reader of a message to the right place
    // in the file.
    std::vector<std::pair<int, std::string>> lines;   // (physical line, text)
    for (std::size_t n = 0; n < raw.size(); ++n) {
        std::string t = trim(raw[n]);
        if (t.empty() || t[0] == '#') continue;
        lines.emplace_back(static_cast<int>(n + 1), t);
    }
    // From here on lines is indexed without further tests: 0 for the counts, 1..7 for titles,
    // 8..14 for entry names.
    if (lines.size() != 15) {
        sink.error(path, static_cast<int>(raw.size()),
                   "the table of contents has " + std::to_string(lines.size()) +
                       " lines; it needs 15 (counts, 7 title lines, 7 entry lines)");
        return toc;
    }

    bool ok = true;
    std::vector<Item> items;
    std::string why;
    // Line 1: the seven article counts.
    const int count_line = lines[0].first;
    if (!parse_items(lines[0].second, items, why)) {
        sink.error(path, count_line, "malformed counts line: " + why);
        return toc;
    }
    if (items.size() != sections) {
        sink.error(path, count_line, "the counts line has " + std::to_string(items.size()) +
                                         " items; it needs one per section, 7");
        return toc;
    }
    for (int s = 1; s <= sections; ++s) {
        const Item& it = items[static_cast<std::size_t>(s - 1)];
        int v = 0;
        if (it.quoted || !parse_count(it.text, v)) {
            sink.error(path, count_line, "count of section " + std::to_string(s) +
                                             " is not a number: " + it.text);
            ok = false;
        } else if (v < 1 || v > max_articles) {
            sink.error(path, count_line, "count of section " + std::to_string(s) + " is " +
                                             std::to_string(v) + "; it must be 1..11");
            ok = false;
        }
        toc.counts[static_cast<std::size_t>(s)] = v;
    }
    // Put off until all seven counts are looked at, so that each bad one is reported. The lines
    // below are compared with the counts and would only give misleading messages if one were
    // wrong.
    if (!ok) return toc;

    std::array<int, 256> widths{};
    // A font that can't be read is no error here: measured is then false and titles are held to
    // the character limit alone.
    const bool measured = read_font_widths(stage_dir / "HEAD.FNT", widths);
    std::map<std::string, int> seen_entries;   // lower-case name -> physical line

    for (int s = 1; s <= sections; ++s) {
        const auto si = static_cast<std::size_t>(s);
        const int want = toc.counts[si];
        for (int kind = 0; kind < 2; ++kind) {   // 0 titles, 1 entry names
            // Titles of section s are at index s and its entry names at s + 7: for section 3,
            // indexes 3 and 10.
            const auto& [line_no, text] = lines[si + (kind == 0 ? 0u : 7u)];
            const std::string what = kind == 0 ? "title" : "entry name";
            if (!parse_items(text, items, why)) {
                sink.error(path, line_no, "malformed " + what + " line: " + why);
                ok = false;
                continue;
            }
            // A wrong number of items clears ok but does not skip the line, so its items are still
            // checked one by one.
            if (static_cast<int>(items.size()) != want) {
                sink.error(path, line_no,
                           "section " + std::to_string(s) + " has " + std::to_string(want) +
                               " articles but this line holds " + std::to_string(items.size()) +
                               " " + what + "s");
                ok = false;
            }
            std::vector<std::string> values;
            for (const Item& it : items) {
                if (!it.quoted) {
                    sink.error(path, line_no, what + " " + it.text + " is not in double quotes");
                    ok = false;
                }
                values.push_back(it.text);
                if (kind == 0) {
                    if (it.text.empty()) {
                        sink.error(path, line_no, "empty title");
                        ok = false;
                    } else if (it.text.size() > max_title_chars) {
                        sink.error(path, line_no, "title \"" + it.text + "\" is " +
                                                      std::to_string(it.text.size()) +
                                                      " characters; a list row holds about 50");
                        ok = false;
                    } else if (measured) {
                        int w = 0;
                        for (char c : it.text) w += widths[static_cast<unsigned char>(c)];
                        // The same sum as at the constants: a title of 520 pixels gives 30 + 520 +
                        // 10 = 560 and fits, one of 521 does not.
                        if (title_x + w + 10 > row_right) {
                            sink.error(path, line_no,
                                       "title \"" + it.text + "\" is " + std::to_string(w) +
                                           " pixels wide in HEAD.FNT; a list row holds " +
                                           std::to_string(row_right - 10 - title_x));
                            ok = false;
                        }
                    }
                } else {
                    if (!is_dos_name(it.text)) {
                        sink.error(path, line_no,
                                   "entry name \"" + it.text +
                                       "\" is not a DOS file name (8 characters, a point, 3)");
                        ok = false;
                    }
                    // One map serves all sections, since all articles lie in one folder. Keys are
                    // lower case, so INTRO.TXT and intro.txt clash: both would be read from the
                    // same source file. emplace leaves an existing entry alone, so the message
                    // names the line of the first use.
                    auto [where, fresh] = seen_entries.emplace(lower(it.text), line_no);
                    if (!fresh) {
                        sink.error(path, line_no, "entry name \"" + it.text +
                                                      "\" is already used on line " +
                                                      std::to_string(where->second));
                        ok = false;
                    }
                }
            }
            if (kind == 0) {
                toc.titles[si] = values;
            } else {
                toc.entries[si] = values;
                toc.entry_line[si] = line_no;
            }
        }
    }
    toc.ok = ok;
    return toc;
}

// Works in two passes: each line is read into a map by name, then the required names are looked up
// there. Other names are accepted without a finding, and when a name is given twice the later line
// replaces the earlier.
void check_texts(const fs::path& path, Sink& sink) {
    std::string bytes;
    if (!read_bytes(path, bytes)) {
        sink.error(path, 0, "cannot read the texts file");
        return;
    }
    std::vector<std::string> raw = split_lines(bytes);
    std::map<std::string, std::pair<int, std::string>> named;
    for (std::size_t n = 0; n < raw.size(); ++n) {
        const int line_no = static_cast<int>(n + 1);
        std::string t = trim(raw[n]);
        if (t.empty() || t[0] == '#') continue;
        std::size_t sp = t.find(' ');
        // The length test asks for a space and two separate quotes. Without it a lone quote would
        // pass as both the opening and the closing one, and the length computed below would wrap
        // round. The shortest line that passes has an empty text, as in caption "".
        if (sp == std::string::npos || t.size() < sp + 3 || t[sp + 1] != '"' || t.back() != '"') {
            sink.error(path, line_no, "a line must read: name \"text\"");
            continue;
        }
        std::string text = t.substr(sp + 2, t.size() - sp - 3);
        // One finding per line is enough, so the scan stops at the first such byte. The text is
        // stored all the same; otherwise the name would be reported as absent too.
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
                sink.error(path, line_no, "text holds a byte that is not printable ASCII");
                break;
            }
        named[t.substr(0, sp)] = {line_no, text};
    }
    // A name that is absent has no line of its own, so its finding points at the end of the file.
    const int last = static_cast<int>(raw.size());
    const std::pair<const char*, std::size_t> songs[] = {{"song_title_1", 23}, {"song_title_2", 20}};
    for (const auto& [name, len] : songs) {
        auto it = named.find(name);
        if (it == named.end()) {
            sink.error(path, last, std::string("no ") + name);
        } else if (it->second.second.size() != len) {
            // The length must match exactly; a shorter title is refused as well as a longer one.
            sink.error(path, it->second.first,
                       std::string(name) + " is " + std::to_string(it->second.second.size()) +
                           " characters; it must be " + std::to_string(len));
        }
    }
    auto cap = named.find("caption");
    if (cap == named.end()) {
        sink.error(path, last, "no caption");
    } else if (cap->second.second.empty() || cap->second.second.size() > 79) {
        sink.error(path, cap->second.first, "the caption must be 1..79 characters (one text-screen line)");
    }
}

// A record field: blanks, an optional sign, 1..5 digits, then only blanks.
bool parse_field(const std::string& s, int& value) {
    std::string t = trim(s);
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t.erase(0, 1);
    }
    // The sign is already off, so the range is -32767..32767. A second sign, or a blank between
    // sign and digits, fails in parse_count.
    if (!parse_count(t, value) || value > 32767) return false;
    if (neg) value = -value;
    return true;
}

// Whether the record is written as the format has it, strictly: "line,section,article,picture"
// with decimal numbers and a picture name whose quotes are closed. False with a reason when it
// is not (the reader would read it all the same, as best it can).
bool well_formed_record(const std::string& text, std::string& why) {
    // Each comma is searched for only when the one before it was found, so c3 alone tells whether
    // there are three. For 12,2,5, they are at 2, 4 and 6.
    std::size_t c1 = text.find(','), c2 = std::string::npos, c3 = std::string::npos;
    if (c1 != std::string::npos) c2 = text.find(',', c1 + 1);
    if (c2 != std::string::npos) c3 = text.find(',', c2 + 1);
    if (c3 == std::string::npos) {
        why = "it needs four fields: line,section,article,picture";
        return false;
    }
    const char* names[] = {"line", "section", "article"};
    const std::string fields[] = {text.substr(0, c1), text.substr(c1 + 1, c2 - c1 - 1),
                                  text.substr(c2 + 1, c3 - c2 - 1)};
    for (int i = 0; i < 3; ++i)
        if (int value = 0; !parse_field(fields[i], value)) {
            why = std::string("the ") + names[i] + " field \"" + fields[i] +
                  "\" is not a decimal integer";
            return false;
        }
    // The fourth field is everything after the third comma, further commas included. A blank or
    // unquoted name passes here; whether a picture link needs a name is judged later, once the
    // link's kind is known. The length test keeps a single quote at the very end from closing
    // itself.
    const std::size_t name = text.find_first_not_of(' ', c3 + 1);
    if (name != std::string::npos && text[name] == '"' &&
        (name + 1 == text.size() || text.back() != '"')) {
        why = "the picture name has an unclosed quote";
        return false;
    }
    return true;
}

// Each byte goes through unsigned char because a plain char may be signed, and 0x80 or above would
// then spread ones into the high byte. Bytes 0x40 0x01 give 320. The caller makes sure that at + 1
// lies within b.
std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

// A picture the reader can show: PCX version 5, run-length encoded, 8 bits per pixel, a
// 256-colour palette at its end (marker 12, then 768 bytes), at most 320x200.
void check_picture(const fs::path& article, int line_no, const std::string& name,
                   const fs::path& stage_dir, Sink& sink) {
    // Staged under its stored name, the name the reader looks the entry up by.
    const std::string entry = archive_format::lookup_key(name);
    std::string b;
    if (!read_bytes(stage_dir / entry, b)) {
        sink.error(article, line_no, "picture link to \"" + name + "\": the issue has no entry " +
                                         entry + " (looked in " + stage_dir.string() + ")");
        return;
    }
    // 128 bytes of header, the marker and 768 of palette make 897, the least a picture can have.
    // The length is tested first, as the header reads here and below and the look back for the
    // marker rely on it.
    if (b.size() < 128 + 769 || b[0] != 0x0A || b[1] != 5 || b[2] != 1 || b[3] != 8) {
        sink.error(article, line_no, "picture \"" + name +
                                         "\" is not a run-length encoded 8-bit PCX version 5 file");
        return;
    }
    if (b[b.size() - 769] != 0x0C) {
        sink.error(article, line_no, "picture \"" + name + "\" has no 256-colour palette at its end");
        return;
    }
    // The header holds the first and last column and row, both included: 0 and 319 make a width of
    // 320. The subtraction is done in int, so corners in the wrong order give a size below 1,
    // which the next test refuses, instead of a huge one.
    const int w = le16(b, 8) - le16(b, 4) + 1;
    const int h = le16(b, 10) - le16(b, 6) + 1;
    if (w < 1 || h < 1 || w > max_picture_w || h > max_picture_h) {
        sink.error(article, line_no, "picture \"" + name + "\" is " + std::to_string(w) + "x" +
                                         std::to_string(h) + "; a linked picture is at most 320x200");
    }
}

// Checks an article in two passes. The first feeds each line to the reader in order and judges it
// by the role it is given; the second checks the links the reader stored. toc must have passed its
// own checks, since links are measured against its counts.
void check_article(const fs::path& path, const Toc& toc, const fs::path& stage_dir, Sink& sink) {
    namespace format = article_format;
    std::string bytes;
    if (!read_bytes(path, bytes)) {
        sink.error(path, 0, "cannot read the article");
        return;
    }
    if (bytes.empty()) {
        sink.error(path, 1, "the article is empty; it needs at least one line");
        return;
    }
    // The lines as the reader takes them, and as the file holds them (a CR before the LF kept),
    // one for one.
    const std::vector<std::string> lines = format::split_lines(bytes);
    const std::vector<std::string> raw_lines = split_lines(bytes);
    format::ArticleReader reader;
    std::vector<int> record_lines;   // the physical line of each record the reader stored
    std::vector<bool> well_formed;   // and whether it passed the strict reading
    bool reported_lines = false, reported_records = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int line_no = static_cast<int>(n + 1);
        const std::string& l = lines[n];
        // The raw line is scanned because the carriage return must still be there to be found.
        // Each branch leaves the loop, so a line gives at most one finding about its bytes, for
        // the first bad one.
        for (char ch : raw_lines[n]) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '\t') {
                sink.error(path, line_no, "a tab; the reader shows it as one odd glyph, use spaces");
                break;
            }
            if (c == '\r') {
                sink.error(path, line_no, "a carriage return; sources use LF line ends");
                break;
            }
            if (c < 0x20 || c > 0x7e) {
                std::ostringstream hex;
                hex << std::hex << static_cast<int>(c);
                sink.error(path, line_no, "a byte that is not printable ASCII (0x" + hex.str() + ")");
                break;
            }
        }
        // The role of a line depends on those before it, a record being the line after a marker,
        // so each line must be handed over once and in order, even when it already has a finding.
        const format::LineRole role = reader.take_line(l);
        switch (role) {
        case format::LineRole::marker:
            if (n + 1 >= lines.size())
                sink.error(path, line_no, "\"**LINK\" without a record line after it");
            break;
        case format::LineRole::record:
        case format::LineRole::record_left_out: {
            std::string why;
            const bool ok = well_formed_record(l, why);
            if (!ok) sink.error(path, line_no, "malformed link record: " + why);
            if (role == format::LineRole::record) {
                // These two lists grow together, one element for each record the reader reports as
                // stored, so a slot in article.links finds its line number and its verdict at the
                // same index.
                record_lines.push_back(line_no);
                // A record left out is put down to the limit only when the reader's list is full
                // and the line does read as a link. The finding is given once, not for each record
                // beyond the tenth.
                well_formed.push_back(ok);
            } else if (format::LinkRecord link; reader.article().links.size() == format::max_link_records &&
                                                format::read_link_record(l, link) && !reported_records) {
                sink.error(path, line_no, "more than 10 link records; the reader holds 10");
                reported_records = true;
            }
            break;
        }
        case format::LineRole::text_left_out:
            if (!reported_lines)
                sink.error(path, line_no, "more than 540 text lines; the reader holds 540");
            reported_lines = true;
            // A line beyond the limit is still checked for its length and its highlight marks like
            // any other; only the message about the limit is given once.
            [[fallthrough]];
        case format::LineRole::text:
            if (l.size() > format::line_width)
                sink.error(path, line_no, "the line is " + std::to_string(l.size()) +
                                              " characters; the reader shows 80");
            if (std::count(l.begin(), l.end(), format::face_switch) % 2 != 0)
                sink.warn(path, line_no, "an unpaired '^': the highlight runs to the end of the line");
            break;
        }
    }
    const format::Article& article = reader.article();
    // Links wait until the whole text is read, because only then is the number of text lines known
    // and a record may name a line that comes after it.
    const int count = static_cast<int>(article.lines.size());
    for (std::size_t slot = 0; slot < article.links.size(); ++slot) {
        // The record has had its finding already; checking values from a reading known to be
        // doubtful would only add noise.
        if (!well_formed[slot]) continue;
        const format::LinkRecord& r = article.links[slot];
        const int file_line = record_lines[slot];
        if (r.line < 1 || r.line > count) {
            sink.error(path, file_line, "the link names text line " + std::to_string(r.line) +
                                            "; the article has text lines 1.." +
                                            std::to_string(count));
            // A line outside the text can't be searched for marked words, so this record is done.
            // A line without marked words, by contrast, does not end the checks, and the link's
            // target is still looked at below.
            continue;
        }
        if (format::linked_runs(article, static_cast<std::size_t>(r.line)).empty())
            sink.error(path, file_line, "text line " + std::to_string(r.line) +
                                            " holds no '^' marked word to click");
        if (r.opens_article()) {
            // The section is compared with 7 before it is used as an index, so a number above that
            // never reads past the end of counts. If section 2 has 5 articles, a link to 2,5 is
            // known and one to 2,6 is not.
            const bool known = r.section <= sections && r.article >= 1 &&
                               r.article <= toc.counts[static_cast<std::size_t>(r.section)];
            if (!known)
                sink.error(path, file_line, "a link to section " + std::to_string(r.section) +
                                                ", article " + std::to_string(r.article) +
                                                ": the table of contents has no such article");
        } else if (r.picture.empty()) {
            sink.error(path, file_line, "a picture link without a picture name");
        } else if (!is_dos_name(r.picture)) {
            sink.error(path, file_line, "picture name \"" + r.picture + "\" is not a DOS file name");
        } else {
            // Only a name that passed is_dos_name is looked up, so it can't hold a folder or a
            // step up out of stage_dir.
            check_picture(path, file_line, r.picture, stage_dir, sink);
        }
    }
}

}  // namespace

// Gives file:line: message, with "warning: " before the message of a warning; an error carries no
// such word.
std::string format_finding(const Finding& f) {
    return f.file + ":" + std::to_string(f.line) + ": " + (f.warning ? "warning: " : "") + f.message;
}

bool has_errors(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return !f.warning; });
}

std::vector<Finding> check_issue(const fs::path& toc_path, const fs::path& texts,
                                 const fs::path& articles_dir, const fs::path& stage_dir) {
    // The table comes first because it says which articles exist and how many each section has.
    // The texts don't depend on it and are checked before the return below, so their findings
    // appear even when the table is bad.
    Sink sink;
    const Toc toc = check_toc(toc_path, stage_dir, sink);
    check_texts(texts, sink);
    if (!toc.ok) return sink.list;   // the articles are found through a valid table
    std::set<std::string> named;
    for (int s = 1; s <= sections; ++s) {
        const auto si = static_cast<std::size_t>(s);
        for (std::size_t a = 0; a < toc.entries[si].size(); ++a) {
            const std::string file = lower(toc.entries[si][a]);
            // Noted before the file is looked for, so the set holds all names of the table,
            // whether or not their files are there.
            named.insert(file);
            const fs::path p = articles_dir / file;
            // With an error code the test returns false instead of throwing, so a path that can't
            // be examined is reported as a missing article and the loop goes on.
            std::error_code ec;
            if (!fs::is_regular_file(p, ec)) {
                sink.error(toc_path, toc.entry_line[si],
                           "article " + std::to_string(a + 1) + " of section " +
                               std::to_string(s) + " (\"" + toc.entries[si][a] +
                               "\") is missing: no file " + p.string());
                continue;
            }
            check_article(p, toc, stage_dir, sink);
        }
    }
    std::error_code ec;
    std::vector<fs::path> strays;
    // File names are compared as they stand with the lower-case names of the set, so Intro.txt
    // counts as a stray even when the table names INTRO.TXT. A folder that can't be opened gives
    // an empty walk, not an exception.
    for (const auto& e : fs::directory_iterator(articles_dir, ec))
        if (e.is_regular_file() && !named.count(e.path().filename().string()))
            strays.push_back(e.path());
    // A folder is walked in no fixed order; sorting makes the report the same from run to run.
    std::sort(strays.begin(), strays.end());
    for (const fs::path& p : strays)
        sink.warn(p, 0, "not named by the table of contents; it is not shipped");
    return sink.list;
}

}  // namespace content
