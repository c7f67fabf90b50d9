/*
 * Reads text sources into lines of Unicode characters that remember their columns in the file, and
 * cuts and converts those lines for the code that parses them. source_from_bytes splits the bytes
 * and decode_line decodes each line, putting U+FFFD where it meets a bad byte or control
 * character; ascii_text and title_bytes later pass over that mark, so that nothing is reported
 * twice. In a SourceLine, text and columns run in parallel, and whatever adds to one must add to
 * the other. Problems go to the findings while reading goes on, so one run can show several.
 */
#include "source_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <system_error>

#include "formats/cp437.h"
#include "issue_files.h"

namespace issue {
namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr int tab_width = 8;

// Latin-1's letters U+00C0..U+00FF: the ASCII each stands for, and the combining accent that
// makes it from its base letter (0 for none).
struct Latin1Letter {
  const char* ascii;
  char32_t accent;
};
// Indexed by the code point less 0xC0, so the order matters: U+00E9 is entry 41, {"e", 0x301}.
// composed searches the same table the other way round.
constexpr std::array<Latin1Letter, 64> latin1 = {{
    {"A", 0x300}, {"A", 0x301}, {"A", 0x302}, {"A", 0x303}, {"A", 0x308}, {"A", 0x30A},
    {"AE", 0},    {"C", 0x327}, {"E", 0x300}, {"E", 0x301}, {"E", 0x302}, {"E", 0x308},
    {"I", 0x300}, {"I", 0x301}, {"I", 0x302}, {"I", 0x308}, {"D", 0},     {"N", 0x303},
    {"O", 0x300}, {"O", 0x301}, {"O", 0x302}, {"O", 0x303}, {"O", 0x308}, {"x", 0},
    {"O", 0},     {"U", 0x300}, {"U", 0x301}, {"U", 0x302}, {"U", 0x308}, {"Y", 0x301},
    {"TH", 0},    {"ss", 0},    {"a", 0x300}, {"a", 0x301}, {"a", 0x302}, {"a", 0x303},
    {"a", 0x308}, {"a", 0x30A}, {"ae", 0},    {"c", 0x327}, {"e", 0x300}, {"e", 0x301},
    {"e", 0x302}, {"e", 0x308}, {"i", 0x300}, {"i", 0x301}, {"i", 0x302}, {"i", 0x308},
    {"d", 0},     {"n", 0x303}, {"o", 0x300}, {"o", 0x301}, {"o", 0x302}, {"o", 0x303},
    {"o", 0x308}, {"/", 0},     {"o", 0},     {"u", 0x300}, {"u", 0x301}, {"u", 0x302},
    {"u", 0x308}, {"y", 0x301}, {"th", 0},    {"y", 0x308},
}};

// Latin Extended-A, U+0100..U+017F: the ASCII of each letter.
constexpr std::array<const char*, 128> latin_extended_a = {
    "A", "a", "A",  "a",  "A", "a", "C", "c", "C", "c",  "C", "c", "C", "c", "D", "d",  // 0100
    "D", "d", "E",  "e",  "E", "e", "E", "e", "E", "e",  "E", "e", "G", "g", "G", "g",  // 0110
    "G", "g", "G",  "g",  "H", "h", "H", "h", "I", "i",  "I", "i", "I", "i", "I", "i",  // 0120
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L",  "l", "L", "l", "L", "l", "L",  // 0130
    "l", "L", "l",  "N",  "n", "N", "n", "N", "n", "'n", "N", "n", "O", "o", "O", "o",  // 0140
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r",  "S", "s", "S", "s", "S", "s",  // 0150
    "S", "s", "T",  "t",  "T", "t", "T", "t", "U", "u",  "U", "u", "U", "u", "U", "u",  // 0160
    "U", "u", "U",  "u",  "W", "w", "Y", "y", "Y", "Z",  "z", "Z", "z", "Z", "z", "s",  // 0170
};

struct Other {
  char32_t c;
  const char* ascii;
};
constexpr Other others[] = {
    {0x00A0, " "},   {0x00A1, "!"},   {0x00A2, "c"},    {0x00A9, "(c)"}, {0x00AB, "\""},
    {0x00AD, "-"},   {0x00AE, "(R)"}, {0x00B1, "+/-"},  {0x00B2, "2"},   {0x00B3, "3"},
    {0x00B4, "'"},   {0x00B5, "u"},   {0x00B7, "."},    {0x00B9, "1"},   {0x00BB, "\""},
    {0x00BC, "1/4"}, {0x00BD, "1/2"}, {0x00BE, "3/4"},  {0x00BF, "?"},   {0x02C6, "^"},
    {0x02DC, "~"},   {0x2010, "-"},   {0x2011, "-"},    {0x2012, "-"},   {0x2013, "-"},
    {0x2014, "--"},  {0x2015, "--"},  {0x2018, "'"},    {0x2019, "'"},   {0x201A, "'"},
    {0x201B, "'"},   {0x201C, "\""},  {0x201D, "\""},   {0x201E, "\""},  {0x201F, "\""},
    {0x2022, "*"},   {0x2026, "..."}, {0x2032, "'"},    {0x2033, "\""},  {0x2039, "'"},
    {0x203A, "'"},   {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x2190, "<-"},  {0x2192, "->"},
    {0x2212, "-"},   {0x2215, "/"},   {0x2219, "."},    {0x2260, "!="},  {0x2264, "<="},
    {0x2265, ">="},  {0x00D7, "x"},   {0x00F7, "/"},    {0x3000, " "},
};

bool is_combining_accent(char32_t c) { return c >= 0x300 && c <= 0x36F; }

// The Latin-1 letter made of the base and the accent, or 0.
char32_t composed(char32_t base, char32_t accent) {
  // Entries of two letters are passed over by the test for the terminator. The base 'e' with
  // U+0301 matches entry 41 and gives 0xC0 + 41 = U+00E9; a pair without a Latin-1 letter gives 0.
  for (std::size_t i = 0; i < latin1.size(); ++i)
    if (latin1[i].accent == accent && latin1[i].ascii[1] == '\0' &&
        static_cast<char32_t>(static_cast<unsigned char>(latin1[i].ascii[0])) == base)
      return static_cast<char32_t>(0xC0 + i);
  return 0;
}

// Decodes one UTF-8 sequence at bytes[at]; the character and its length, or 0 when the bytes
// there are not UTF-8 (over-long forms and surrogates included).
std::size_t decode_one(std::string_view bytes, std::size_t at, char32_t& c) {
  // The caller must see to it that at lies inside bytes.
  const auto b0 = static_cast<unsigned char>(bytes[at]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0, least = 0;
  // The lead byte gives the length and the top bits; least is the smallest value that needs that
  // length. C0 80 decodes to 0, below 0x80, and is refused as over-long.
  if ((b0 & 0xE0) == 0xC0) length = 2, value = b0 & 0x1F, least = 0x80;
  else if ((b0 & 0xF0) == 0xE0) length = 3, value = b0 & 0x0F, least = 0x800;
  else if ((b0 & 0xF8) == 0xF0) length = 4, value = b0 & 0x07, least = 0x10000;
  else return 0;
  if (at + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[at + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  c = value;
  return length;
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The line's characters from one line of the file's bytes.
SourceLine decode_line(std::string_view bytes, int number, const std::string& shown,
                       Findings& findings, bool keep_tabs) {
  SourceLine line;
  line.number = number;
  // One finding a line is enough for bad bytes and control characters together; the later ones are
  // still replaced.
  bool reported = false;
  // Counts characters of the file from 1, with a byte that is not UTF-8 as one. It drifts from the
  // index in text where a tab widens or an accent is joined.
  int file_column = 0;
  int display_column = 0;  // characters of text so far
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    std::size_t length = decode_one(bytes, at, c);
    ++file_column;
    if (length == 0) {
      if (!reported)
        findings.error(shown, number, file_column,
                       "the byte 0x" + hex(static_cast<unsigned char>(bytes[at]), 2) +
                           " is not UTF-8: save the file as UTF-8");
      reported = true;
      c = replacement;
      // Stepping over a single byte keeps the loop moving and lets decoding fall into step at the
      // next good sequence.
      length = 1;
    }
    at += length;
    if (c == '\t' && !keep_tabs) {
      // Runs at least once, so a tab after 3 characters gives 5 blanks and one after 8 gives 8
      // more. All of them carry the tab's own column.
      do {
        line.text.push_back(U' ');
        line.columns.push_back(file_column);
        ++display_column;
      } while (display_column % tab_width != 0);
      continue;
    }
    if ((c < 0x20 && c != U'\t') || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      if (!reported)
        findings.error(shown, number, file_column,
                       "the control character U+" + hex(static_cast<unsigned>(c), 4) +
                           " cannot stand in a source");
      reported = true;
      c = replacement;
    }
    // An accent typed after its letter is folded into it, and the result keeps the letter's
    // column. One at the start of a line, or without a Latin-1 letter, stays as a character of its
    // own.
    if (is_combining_accent(c) && !line.text.empty()) {
      if (const char32_t joined = composed(line.text.back(), c); joined != 0) {
        line.text.back() = joined;
        continue;
      }
    }
    line.text.push_back(c);
    line.columns.push_back(file_column);
    ++display_column;
  }
  return line;
}

}  // namespace

// A line of 0 means the finding concerns the whole file, and then the column is dropped as well.
std::string format_finding(const Finding& f) {
  std::string out = f.file;
  if (f.line > 0) out += ":" + std::to_string(f.line);
  if (f.line > 0 && f.column > 0) out += ":" + std::to_string(f.column);
  return out + ": " + (f.warning ? "warning: " : "") + f.message;
}

bool has_errors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return !f.warning; });
}

// An index past the text gives the column after the last character, or 1 on an empty line, so a
// finding can point at something lacking at the end.
int SourceLine::column(std::size_t i) const {
  if (i < columns.size()) return columns[i];
  return columns.empty() ? 1 : columns.back() + 1;
}

SourceFile source_from_bytes(std::string_view bytes, const std::string& shown, Findings& findings,
                             bool keep_tabs) {
  SourceFile file;
  file.shown = shown;
  file.read = true;
  // The byte order mark goes before anything is counted, or it would shift the columns of the
  // first line.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  file.ends_with_newline = !bytes.empty() && bytes.back() == '\n';
  int number = 0;
  // A final newline starts no further line: "a\nb" and "a\nb\n" both give two lines, told apart by
  // ends_with_newline. Empty input gives none.
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    // Without this, the carriage return of a CRLF ending would be reported as a control character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    file.lines.push_back(decode_line(line, ++number, shown, findings, keep_tabs));
    start = end + 1;
  }
  return file;
}

SourceFile read_source(const std::filesystem::path& path, const std::string& shown,
                       Findings& findings, bool keep_tabs, std::size_t max_bytes) {
  std::error_code ec;
  std::string bytes, why;
  if (!read_source_file(path, max_bytes, bytes, why)) {
    SourceFile unread;
    unread.shown = shown;
    // The error_code form of exists does not throw, and serves only to choose the wording.
    findings.error(shown, 0, 0, std::filesystem::exists(path, ec) ? why : "no such file");
    return unread;
  }
  return source_from_bytes(bytes, shown, findings, keep_tabs);
}

// Does for a line read with keep_tabs what decode_line does otherwise: the length of the new text
// is the display column, and the blanks keep the tab's column.
SourceLine widen_tabs(const SourceLine& line) {
  SourceLine out;
  out.number = line.number;
  for (std::size_t i = 0; i < line.text.size(); ++i) {
    if (line.text[i] != U'\t') {
      out.text.push_back(line.text[i]);
      out.columns.push_back(line.column(i));
      continue;
    }
    do {
      out.text.push_back(U' ');
      out.columns.push_back(line.column(i));
    } while (out.text.size() % tab_width != 0);
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) { cp437::append_utf8(out, c); }

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

// Gives 'A' (U+0041), but the number alone for control characters, U+FFFD and combining accents,
// which would settle on the quote mark.
std::string describe(char32_t c) {
  std::string shown;
  if (c >= 0x20 && c != 0x7F && c != replacement && !is_combining_accent(c)) {
    shown = "'";
    append_utf8(shown, c);
    shown += "' ";
  }
  return shown + "(U+" + hex(static_cast<unsigned>(c), 4) + ")";
}

// An empty result means that no table has a form for the character; advice relies on that.
std::string nearest_ascii(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  if (c >= 0xC0 && c <= 0xFF) return latin1[c - 0xC0].ascii;
  if (c >= 0x100 && c <= 0x17F) return latin_extended_a[c - 0x100];
  for (const Other& o : others)
    if (o.c == c) return o.ascii;
  return "";
}

namespace {

std::string advice(char32_t c) {
  if (is_combining_accent(c)) return "leave the accent out";
  const std::string ascii = nearest_ascii(c);
  if (ascii.empty()) return "it has no ASCII form: leave it out";
  return "write \"" + ascii + "\" instead";
}

}  // namespace

// Takes the half-open range from..to, with to cut to the line's length. Refused characters are
// left out, so the result may be shorter than the range and only the findings tell.
std::string ascii_text(const SourceLine& line, std::size_t from, std::size_t to,
                       const std::string& file, const std::string& what, Findings& findings) {
  std::string out;
  for (std::size_t i = from; i < to && i < line.text.size(); ++i) {
    const char32_t c = line.text[i];
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    if (c == replacement) continue;  // already reported
    findings.error(file, line.number, line.column(i),
                   describe(c) + " is not printable ASCII, the only characters " + what + ": " +
                       advice(c));
  }
  return out;
}

std::string title_bytes(const SourceLine& line, std::size_t from, std::size_t to,
                        const std::string& file, Findings& findings) {
  std::string out;
  for (std::size_t i = from; i < to && i < line.text.size(); ++i) {
    const char32_t c = line.text[i];
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    std::uint8_t byte = 0;
    // The no-break space has a byte in code page 437 but looks like a plain blank, so it is
    // reported instead of kept.
    if (c != 0xA0 && cp437::upper_half_byte(c, byte)) {
      out += static_cast<char>(byte);
      continue;
    }
    if (c == replacement) continue;  // already reported
    findings.error(file, line.number, line.column(i),
                   describe(c) +
                       " is not a character the title font can draw (ASCII and the letters and "
                       "signs of code page 437): " +
                       advice(c));
  }
  return out;
}

// Items are split at commas or, with blanks_separate, at blanks; a comma is then refused, so "a,b"
// fails at index 1 as an empty item. On failure why and at say what and where, and items holds
// those found before it.
bool split_items(const SourceLine& line, bool blanks_separate, std::vector<Item>& items,
                 std::string& why, std::size_t& at) {
  items.clear();
  const std::u32string& t = line.text;
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < t.size() && t[i] == U' ') ++i;
  };
  while (true) {
    skip_blanks();
    if (i >= t.size()) {
      // In comma mode the end is reached here with items in hand only after a comma, so "a, " is
      // an error while a blank line is an empty list.
      if (!blanks_separate && !items.empty()) {
        why = "an empty item after the last comma";
        at = i;
        return false;
      }
      return true;
    }
    Item item;
    item.first = i;
    if (t[i] == U'"') {
      const std::size_t close = t.find(U'"', i + 1);
      if (close == std::u32string::npos) {
        why = "a quote that is not closed";
        at = i;
        return false;
      }
      // Quotes protect commas and blanks and allow an empty item; there is no way to write a quote
      // inside them.
      item.quoted = true;
      item.text_first = i + 1;
      item.text_end = close;
      i = close + 1;
    } else {
      std::size_t end = i;
      while (end < t.size() && t[end] != U',' && !(blanks_separate && t[end] == U' ')) ++end;
      // Blanks before a comma are trimmed but inner ones stay: "red fish , x" ends its first item
      // at index 8.
      std::size_t last = end;
      while (last > i && t[last - 1] == U' ') --last;
      item.text_first = i;
      item.text_end = last;
      i = end;
      if (last == item.text_first) {
        why = "an empty item";
        at = item.first;
        return false;
      }
    }
    item.text = t.substr(item.text_first, item.text_end - item.text_first);
    items.push_back(std::move(item));
    skip_blanks();
    if (i >= t.size()) return true;
    if (blanks_separate) {
      if (t[i - 1] != U' ' && t[i] == U'"') {
        why = "text right after a closing quote";
        at = i;
        return false;
      }
      continue;
    }
    // An unquoted item stops only at a comma or the end, so anything else here follows a quoted
    // one, as the b in "\"a\" b".
    if (t[i] != U',') {
      why = "text after the closing quote of item " + std::to_string(items.size());
      at = i;
      return false;
    }
    ++i;
  }
}

// The pointers lead into file.lines, so the file must outlive them and its lines must not be added
// to or removed. A # counts only as the first character that is not a blank; later ones are data.
std::vector<const SourceLine*> data_lines(const SourceFile& file) {
  std::vector<const SourceLine*> out;
  for (const SourceLine& l : file.lines) {
    const std::size_t first = l.text.find_first_not_of(U' ');
    if (first == std::u32string::npos || l.text[first] == U'#') continue;
    out.push_back(&l);
  }
  return out;
}

}  // namespace issue
