// The table of contents, carried by the program itself: seven sections, the number of
// articles in each, every article's title and the archive entry that holds its text.
#pragma once

// Fills section_counts, article_entries and article_titles from the compiled-in lines.
void read_table_of_contents();
