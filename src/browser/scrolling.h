// Moving the open article: 5-pixel steps and 300-pixel pages on the arrow and page keys and on
// the bottom bar's arrows, a jump to a place of the bar's track, the scroll marker, and the
// link click. All of them work on the viewer's state (article_viewer.h).
//
// Bottom bar (0,469)-(639,479): up arrow x 1..49, track x 69..569, down arrow x 591..639, all
// in rows 471..478; the marker is a 24x11 sprite at (scroll_marker_x(), 469).
#pragma once

#include <cstdint>

// x of the scroll marker: view_offset / scroll_range * 508 + 51, rounded, so 51 at the top
// and 559 where the last line touches the bottom of the area.
std::int16_t scroll_marker_x();

// A left click on the bottom bar at (mouse_x, mouse_y) in viewer mode. True when an arrow
// scrolled (the pass goes on at the redraw point); the track's jump and every other place
// give false.
bool bar_click();

// A left click on a link colour: the link records of the text line under mouse_y are followed
// in slot order, every picture of the line shown, until one opens an article. True when an
// article was opened.
bool link_click();

// Up, Down, PgUp and PgDn (last_key) in viewer mode.
void viewer_key();
