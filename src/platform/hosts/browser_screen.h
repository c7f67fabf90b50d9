// The reader's browser screen (640x480) as the hosts see it from outside: the places where it
// draws what the hosts look for, to follow where the reader is (place_watch.h, view_offset_watch.h)
// and to move it by its own keys and clicks (deep_link.h, page_input.h, the web host's picture
// buttons). The program has its own; these follow what it draws. Platform-internal.
#pragma once

namespace machine::browser_screen {

// The article area: x 0..639, rows 131..460; the lines of an article are 15 rows apart, drawn
// from x 4, 21 of them a page; the viewer stores at most 540. A step of the scroll keys is 5
// rows, a page 300.
inline constexpr int area_left = 0, area_top = 131, area_right = 639, area_bottom = 460;
inline constexpr int line_left = 4;
inline constexpr int line_pitch = 15;
inline constexpr int page_lines = 21;
inline constexpr int max_lines = 540;
inline constexpr int step_pixels = 5;
inline constexpr int page_pixels = 300;

// A click in the article area goes to line v / 15 + (y - 125) / 15 (v the view offset).
inline constexpr int click_line_origin = 125;

// The bottom bar's scroll marker: its row, and the x it stands at for offset 0 and how far it
// travels.
inline constexpr int marker_y = 469;
inline constexpr int marker_left = 51;
inline constexpr int marker_track = 508;

// The section menu: seven bands of 17 rows from the top, from x 481 on.
inline constexpr int menu_left = 481;
inline constexpr int band_rows = 17;
inline constexpr int band_count = 7;

// The link face's colours, whose pixels under the pointer make it a link.
inline constexpr int link_colour_first = 32, link_colour_last = 48;

}  // namespace machine::browser_screen
