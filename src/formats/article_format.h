// The article format: how an article of the issue is read, in one place. The article viewer
// fills its line store and link table through it, the tools (the content checker, the
// tour, the static edition of quintral-dat) read articles with it, and so does the web page's
// text (below). Pure C++, no I/O: lines in, the article out.
//
// An article is a text file of lines ending in CR LF or LF (the last may have none). Every line
// is a text line except one that is exactly "**LINK": the line after it is a link record of
// four fields separated by commas: the number of the text line that carries the link's words
// (text lines counted from 1, records not counted), a section and an article (a section above
// 0 opens that article), and a picture entry (shown when the section is 0 or less), which runs
// from the third comma to the end of the line and may be written in double quotes. Inside a
// text line, '^' switches the fixed font between its two faces; link words are marked that way.
//
// An article is outside input, so whatever a file holds is bounded here:
// - a text line is padded with blanks or cut after its 80th character and kept byte for byte,
//   '^' markers included;
// - text lines past the 540th are left out (the link records after them are still read);
// - link records past the tenth are left out, and so is a record with fewer than three commas
//   (also the empty record of a "**LINK" that is the file's last line);
// - a number field is read as blanks, an optional sign and digits, up to the first other
//   character; without digits it is 0, and a value beyond 16 bits stands at the nearest bound;
// - a picture name loses the blanks before and after it (a DOS name holds none); a quoted name
//   is taken up to its closing quote, or to the end when there is none;
// - an empty file is one blank line.
// Records that name no text line or an article the table of contents lacks are kept as read;
// what they lead to is for their user to decide (the viewer's click does nothing with them).
//
// The text form. The viewer draws a line with the two-face writer: a '^' that opens a marked
// run is drawn as itself in the normal face, the characters after it in the link face, and the
// '^' that closes the run as a blank of the normal face; every line starts in the normal face.
// The fixed faces hold glyphs for the bytes 32..127 only, and the writer draws every other byte
// as the blank. The text form of a line keeps the screen's columns and faces, cell for cell:
// the closing '^' is a blank there too, and every other byte is the character that code page
// 437 gives it (formats/cp437.h). So a byte outside 32..127, a blank on the screen, is in the
// text the character the article's author typed (an accent, a box-drawing line); 127, which the
// issue's faces draw as an empty box, is the PC's house, U+2302.
//
// The web page's text (platform/hosts/observers/issue_text.h): each entry's bytes, found as the
// reader finds an entry, go to read_article, and then each stored line gives line_text (its
// characters), line_faces (the face of each) and linked_runs (its link words with the link
// records they lead to).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace article_format {

inline constexpr std::size_t line_width = 80;        // characters of a stored line
inline constexpr std::size_t max_text_lines = 540;   // lines of the viewer's line store
inline constexpr std::size_t max_link_records = 10;  // slots of the viewer's link table
inline constexpr std::string_view link_marker = "**LINK";
inline constexpr char face_switch = '^';

struct LinkRecord {
  std::int16_t line = 0;     // the text line (1-based) that carries the link's words
  std::int16_t section = 0;  // above 0: the link opens (section, article)
  std::int16_t article = 0;
  std::string picture;  // section 0 or less: the picture entry the link shows
  bool opens_article() const { return section > 0; }
  bool operator==(const LinkRecord&) const = default;
};

struct Article {
  std::vector<std::string> lines;  // text lines 1..n at index 0..n-1, each 80 bytes
  std::vector<LinkRecord> links;   // the link table's slots 1..n at index 0..n-1
};

// What a line of the file was to the reader.
enum class LineRole {
  text,             // a text line, stored
  text_left_out,    // a text line past the 540th
  marker,           // "**LINK": the next line is a record
  record,           // a record, stored in the next slot
  record_left_out,  // a record with fewer than three commas, or past the tenth
};

// Reads an article line by line, as a file is read: the viewer hands it each line that the
// DOS services' line input gives, the tools the lines of split_lines.
class ArticleReader {
 public:
  // Takes the next line of the file, without its line end.
  LineRole take_line(std::string_view line);
  // True after a "**LINK" line: the next line taken is its record.
  bool record_next() const { return record_next_; }
  const Article& article() const { return article_; }

 private:
  Article article_;
  bool record_next_ = false;
};

// The file's lines as the DOS services' line input gives them: a line ends at LF, and a CR
// right before the LF is part of the line end; a last line without LF is a line when it holds
// anything. An empty file is one empty line (the viewer always reads a first line).
std::vector<std::string> split_lines(std::string_view file);

// The whole article of a file's bytes.
Article read_article(std::string_view file);

// The line as the store holds it: padded with blanks or cut to 80 characters.
std::string stored_line(std::string_view text);

// Reads a link record (the line after "**LINK", without its line end); false when it is not a
// link (fewer than three commas).
bool read_link_record(std::string_view record, LinkRecord& link);

// --- Faces ---------------------------------------------------------------------------------

enum class Face : std::uint8_t { normal, link };

// One character as the two-face writer draws it: in which face, and whether as the blank
// instead of itself (the '^' that closes a marked run).
struct Cell {
  Face face = Face::normal;
  bool blank = false;
};

// The writer's face switch over one text, character by character; a new one for every text.
class FaceSwitch {
 public:
  Cell next(char character);

 private:
  Face face_ = Face::normal;
};

// The face of each character of the text.
std::vector<Face> line_faces(std::string_view text);

// The text form of the text (see above): one character for each byte.
std::u32string line_characters(std::string_view text);

// The same in UTF-8.
std::string line_text(std::string_view text);

// A run of link words: characters first .. first + length - 1 of a line, drawn in the link face
// and holding at least one that is not blank, with the slots (0-based, into Article::links) of
// the records it leads to, in slot order.
struct LinkedRun {
  std::size_t first = 0;
  std::size_t length = 0;
  std::vector<std::size_t> slots;
};

// The link words of text line n (1-based) of the article. A click anywhere on a line follows
// every record that names the line, in slot order; as text, each run leads to the record of
// its rank when the line holds as many runs as records, and otherwise every run leads to all
// of them. A run that no record names has no slots: it is only highlighted.
std::vector<LinkedRun> linked_runs(const Article& article, std::size_t n);

}  // namespace article_format
