#include "platform/hosts/observers/deep_link.h"

#include <algorithm>
#include <iterator>

#include "issue_texts.inc"
#include "platform/hosts/observers/browser_screen.h"

namespace machine {
namespace {

// The viewer's geometry, as its scroll keys move it: lines 15 pixels apart, Down 5 pixels,
// PgDn 300. Line L's rows at view offset v (as a move down places it) are top_at_zero(L) - v and
// the line_pitch - 1 below: whole in the article area when 15L - 316 <= v <= 15L - 1.
int top_at_zero(int line) { return first_line_top + (line - 1) * line_pitch; }

// A number of any length: one past every place of an issue stands for all larger ones.
constexpr int beyond_every_place = 1000000;

bool read_number(std::string_view digits, int& value) {
  if (digits.empty()) return false;
  value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = std::min(value * 10 + (c - '0'), beyond_every_place);
  }
  return value >= 1;
}

}  // namespace

std::optional<Place> parse_place(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  int numbers[3] = {0, 0, 0};
  int count = 0;
  for (;;) {
    const std::size_t slash = text.find('/');
    if (count == 3 || !read_number(text.substr(0, slash), numbers[count])) return std::nullopt;
    ++count;
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  return Place{numbers[0], numbers[1], numbers[2]};
}

std::vector<std::string> place_key_names(const Place& place,
                                         const std::vector<int>& section_counts) {
  // The section keys are the digits 1 to 7.
  if (place.section < 1 || place.section > static_cast<int>(section_counts.size()) ||
      place.section > 9)
    return {};
  const int count = section_counts[static_cast<std::size_t>(place.section - 1)];
  if (place.article < 0 || place.article > count || (place.article == 0 && place.line != 0))
    return {};
  std::vector<std::string> names{std::to_string(place.section)};
  if (place.article == 0) return names;
  if (count > 1) {
    for (int i = 1; i < place.article; ++i) names.emplace_back("Down");
    names.emplace_back("Enter");
  }
  if (place.line > 1) {
    // The line at the top of the area: pages first, then steps. A page that the article's end
    // refuses leaves less than a page to go, which the steps that follow still cover. No article
    // holds more lines than the viewer stores: a line past them is reached as its last.
    const int line = std::min(place.line, browser_screen::max_lines);
    const int offset = (line - 1) * line_pitch;
    for (int i = 0; i < offset / page_pixels; ++i) names.emplace_back("PgDn");
    for (int i = 0; i < offset % page_pixels / step_pixels; ++i) names.emplace_back("Down");
  }
  return names;
}

std::vector<std::string> line_key_names(int view_offset, int line) {
  std::vector<std::string> names;
  const int at_top = (line - 1) * line_pitch;
  // Whole in the area when at_bottom <= v <= last_whole.
  const int at_bottom = top_at_zero(line) + line_pitch - 1 - article_area_bottom;
  const int last_whole = top_at_zero(line) - article_area_top;
  const bool above = view_offset > last_whole;
  for (int v = view_offset; above && v > at_top;) {
    const bool page = v - at_top >= page_pixels;
    names.emplace_back(page ? "PgUp" : "Up");
    v -= page ? page_pixels : step_pixels;
  }
  for (int v = view_offset; v < at_bottom;) {
    const bool page = at_bottom - v >= page_pixels;
    names.emplace_back(page ? "PgDn" : "Down");
    v += page ? page_pixels : step_pixels;
  }
  return names;
}

std::string place_text(const Place& place) {
  std::string text = std::to_string(place.section);
  if (place.article > 0) text += "/" + std::to_string(place.article);
  if (place.line > 0) text += "/" + std::to_string(place.line);
  return text;
}

std::vector<int> issue_section_counts() {
  return std::vector<int>(std::begin(issue_article_counts), std::end(issue_article_counts));
}

}  // namespace machine
