// Places of the issue named from outside the program (the web page's address, the command
// line's --open): a section's list "S", an article "S/A", a line of an article "S/A/L", and the
// keys a reader would type to get there. The keys are typed for the reader by the keyboard
// (type_for_reader in machine.h), so the program does exactly what it does for a person.
// Platform-internal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

struct Place {
  int section = 0;
  int article = 0;  // 0: the section itself (its list, or its one article)
  int line = 0;     // 0: the article from its start
};

// "S", "S/A" or "S/A/L" in decimal (a leading '#' allowed, no blanks, each number at least 1,
// of any length: one too large for any issue stands at 1000000, a place none has); nullopt for
// anything else.
std::optional<Place> parse_place(std::string_view text);

// The keys a reader types to reach the place, given the article counts of the sections (1, 2,
// ...): the section key; then, for an article of a section of several, Down until its row is
// marked and Enter (a section of one article opens it when chosen); then, for a line, PgDn and
// Down until that line is in view. Names as the input scripts write them; none when the table
// lacks the place. Whether an article has the line is the article's business: the scroll keys
// stop at its end, as they do for a person.
std::vector<std::string> place_key_names(const Place& place,
                                         const std::vector<int>& section_counts);

// The keys that bring line L of the open article whole into the article area from view offset v
// (view_offset_watch.h) with the fewest moves: none when it is whole there; PgUp and Up until it
// stands at the top when it lies above, PgDn and Down until it stands at the bottom when it lies
// below. The scroll keys stop at the article's ends, as they do for a person.
std::vector<std::string> line_key_names(int view_offset, int line);

// "S", "S/A" or "S/A/L", as parse_place reads it.
std::string place_text(const Place& place);

// The article counts of the sections of the table of contents the program carries.
std::vector<int> issue_section_counts();

}  // namespace machine
