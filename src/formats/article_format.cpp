/*
 * Turns an article's bytes into padded text lines and link records, then works out the faces,
 * characters and link words of a stored line. The lines must reach ArticleReader in file order,
 * because a marker decides how the line after it is read. The face and character functions start a
 * new FaceSwitch for each text and give one element per byte, so an index means the same column in
 * both. linked_runs brings the two halves together by matching a line's marked runs with the
 * records that name it.
 */
#include "formats/article_format.h"

#include <algorithm>

#include "formats/cp437.h"

namespace article_format {
namespace {

std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Blanks, an optional sign, digits; the rest of the field is not looked at.
std::int16_t number_field(std::string_view field) {
  std::size_t at = field.find_first_not_of(' ');
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (field[at] == '+' || field[at] == '-') negative = field[at++] == '-';
  long value = 0;
  // The cap at every digit keeps a long row of digits from overflowing. It is 32768, not 32767, so
  // that -32768 can still be reached: 99999 ends as 32767 and -99999 as -32768.
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
    value = std::min(value * 10 + (field[at] - '0'), 32768L);
  if (negative) value = -value;
  return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
}

std::string picture_field(std::string_view field) {
  field = trim_blanks(field);
  if (!field.empty() && field.front() == '"') {
    field.remove_prefix(1);
    // Without a closing quote find gives npos, and substr then takes the rest. Blanks inside the
    // quotes stay.
    field = field.substr(0, field.find('"'));
  }
  return std::string(field);
}

}  // namespace

LineRole ArticleReader::take_line(std::string_view line) {
  // Tested before the marker, so a second "**LINK" directly after the first is used up as a
  // record, left out for want of commas, and the line after it is text again.
  if (record_next_) {
    record_next_ = false;
    LinkRecord link;
    if (article_.links.size() >= max_link_records || !read_link_record(line, link))
      return LineRole::record_left_out;
    article_.links.push_back(std::move(link));
    return LineRole::record;
  }
  if (line == link_marker) {
    record_next_ = true;
    return LineRole::marker;
  }
  if (article_.lines.size() >= max_text_lines) return LineRole::text_left_out;
  article_.lines.push_back(stored_line(line));
  return LineRole::text;
}

std::vector<std::string> split_lines(std::string_view file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The body runs once even for an empty file, which gives its one empty line. The test at the end
  // keeps a final LF from adding a line: "a\n" gives one line, "a\n\n" two.
  do {
    std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(file.substr(start));
      break;
    }
    std::string_view line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  } while (start < file.size());
  return lines;
}

Article read_article(std::string_view file) {
  ArticleReader reader;
  for (const std::string& line : split_lines(file)) reader.take_line(line);
  return reader.article();
}

std::string stored_line(std::string_view text) {
  std::string line(text.substr(0, line_width));
  line.resize(line_width, ' ');
  return line;
}

bool read_link_record(std::string_view record, LinkRecord& link) {
  const std::size_t first = record.find(',');
  // A missing comma is passed on as npos, since searching from npos + 1 would start again at 0.
  // One test of the third comma then covers all, before link is changed.
  const std::size_t second = first == std::string_view::npos ? first : record.find(',', first + 1);
  const std::size_t third =
      second == std::string_view::npos ? second : record.find(',', second + 1);
  if (third == std::string_view::npos) return false;
  link.line = number_field(record.substr(0, first));
  link.section = number_field(record.substr(first + 1, second - first - 1));
  link.article = number_field(record.substr(second + 1, third - second - 1));
  link.picture = picture_field(record.substr(third + 1));
  return true;
}

// The face returned for a '^' is normal both times; only the characters between get the link face.
// "a^b^c" gives normal, normal, link, normal as a blank, normal.
Cell FaceSwitch::next(char character) {
  if (character != face_switch) return {face_, false};
  if (face_ == Face::link) {
    face_ = Face::normal;
    return {Face::normal, true};
  }
  face_ = Face::link;
  return {Face::normal, false};
}

std::vector<Face> line_faces(std::string_view text) {
  std::vector<Face> faces;
  faces.reserve(text.size());
  FaceSwitch writer;
  for (const char c : text) faces.push_back(writer.next(c).face);
  return faces;
}

std::u32string line_characters(std::string_view text) {
  std::u32string characters;
  characters.reserve(text.size());
  FaceSwitch writer;
  for (const char c : text)
    characters += writer.next(c).blank ? U' ' : cp437::to_unicode(static_cast<std::uint8_t>(c));
  return characters;
}

std::string line_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : line_characters(text)) cp437::append_utf8(out, c);
  return out;
}

std::vector<LinkedRun> linked_runs(const Article& article, std::size_t n) {
  std::vector<LinkedRun> runs;
  if (n < 1 || n > article.lines.size()) return runs;
  const std::string& text = article.lines[n - 1];
  const std::vector<Face> faces = line_faces(text);
  for (std::size_t at = 0; at < faces.size();) {
    if (faces[at] != Face::link) {
      ++at;
      continue;
    }
    std::size_t end = at;
    bool words = false;
    // A '^' that is never closed makes the run reach column 80, padding included. A run of blanks
    // alone is dropped, so it takes no rank in the matching below.
    for (; end < faces.size() && faces[end] == Face::link; ++end) words = words || text[end] != ' ';
    if (words) runs.push_back({at, end - at, {}});
    at = end;
  }
  std::vector<std::size_t> slots;
  // The sign is tested before the cast, which would turn a negative line into a huge number.
  for (std::size_t i = 0; i < article.links.size(); ++i)
    if (article.links[i].line >= 0 && static_cast<std::size_t>(article.links[i].line) == n)
      slots.push_back(i);
  // With slots 0 and 3, two runs get 0 and 3 in turn, while three runs get both slots each.
  for (std::size_t r = 0; r < runs.size(); ++r)
    runs[r].slots = runs.size() == slots.size() ? std::vector<std::size_t>{slots[r]} : slots;
  return runs;
}

}  // namespace article_format
