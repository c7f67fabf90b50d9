// The article viewer: one article of the issue as a column of fixed-font lines in the article
// area (0,131)-(639,460), scrolled by pixels, with links to other articles and to pictures.
//
// An article is a text file of lines ending in CR LF (the last may have none). Every line is a
// text line except one that is exactly "**LINK": the line after it is a link record, four
// fields separated by commas: the number of the text line that carries the link's words (text
// lines counted from 1, records not counted), a section and an article (a section above 0
// opens that article), and a picture entry (shown when the section is 0 or less), which runs
// from the third comma to the end of the line and may be written in double quotes. Inside a
// text line, '^' switches the fixed font between its faces; link words are marked that way.
#pragma once

#include <cstdint>
#include <string_view>

// The view state of the open article; it stays until the next article is opened.
extern std::int16_t line_count;    // text lines of the article, at most 540
extern std::int16_t link_count;    // link records read, at most 10
extern std::int16_t view_offset;   // pixels by which the article is scrolled up
extern std::int16_t scroll_range;  // (line_count - 21) * 15; negative for a short article

// Line 0 of the line store is the blank that the bar jump shows above the first line; it is
// written once, before the first article is opened.
void prepare_line_store();

// Opens article (current_section, current_article): blanks lines 1..500 and the link table,
// copies the article out of the archive, reads it into the line store and the link table and
// deletes its working file, then draws the first page. At the first opening of the run the
// display, all white from the intro, fades in to the interface palette.
void open_article();

// Draws line n of the store at (4, y), opaque, in 8-pixel glyph cells. A number outside the
// store (0..540) draws the blank line: the view never shows anything but the article.
void draw_article_line(int n, int y);

// Reads one link record into the next free slot of the link table (part of open_article; the
// record's line is given without its line end). A record with fewer than three commas is not a
// link and is left out, as is every record after the tenth.
void read_link_record(std::string_view record);
