// The article list of the current section: its titles one above the other, centred in the
// article area, the chosen one marked by a bar with rounded ends.
#pragma once

#include <cstdint>

// The list's origin list_top for n titles: 270 - 15 n, so that the list is centred in the area.
std::int16_t list_top_for(std::int16_t n);
// Clears the article area, writes the titles of current_section with the proportional font and
// marks row current_article. The browser is in list mode afterwards.
void show_article_list();
// Marks row k: the row's box ANDed with colour 254 (the background turns to 254, the title's
// pixels lose their lowest bit) and a filled ellipse of 254 at each end.
void highlight_title(std::int16_t k);
// Takes the mark off row k: the row cleared to the background and its title written again.
void unhighlight_title(std::int16_t k);
