// Outside text quoted in a message (a path, an option, a script line, an archive's entry name),
// made one safe line: what the reader, the hosts and every tool print goes through here. Pure
// C++, no I/O.
#pragma once

#include <string>
#include <string_view>

namespace safe_text {

// The text with every byte outside printable ASCII (0x20..0x7E) shown as \xNN (two upper-case
// hex digits): a control byte, DEL and every byte from 0x80 up, so that nothing quoted can move
// a terminal's cursor, start an escape sequence (0x1B, or 0x9B for a terminal that takes 8-bit
// controls) or break the line. Printable text is left as it is, so the result of printable() is
// its own printable().
std::string printable(std::string_view text);

// A name in double quotes: as printable(), with '"' and '\' also escaped by a backslash, so
// that the quoted text shows the name's bytes exactly.
std::string quoted(std::string_view name);

// Text as HTML text: '&', '<', '>' and '"' as their entities, so that it can stand in an
// element or a quoted attribute of the page and the plain pages; every other byte as it is.
std::string html(std::string_view text);

}  // namespace safe_text
