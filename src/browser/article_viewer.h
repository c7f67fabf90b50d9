// The article viewer: one article of the issue as a column of fixed-font lines in the article
// area (0,131)-(639,460), scrolled by pixels, with links to other articles and to pictures.
//
// An article is a text file of text lines and link records, and '^' in a text line switches the
// fixed font between its faces; its rules, and the bounds for a file that breaks them, are the
// article format's (formats/article_format.h).
#pragma once

#include <cstdint>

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
