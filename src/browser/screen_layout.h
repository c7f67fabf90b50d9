// The browser screen (640x480), its places and sizes, named once: what the browser draws where,
// where its clicks count, and how an article's lines lie and move in the article area.
// Rectangles are given by their inclusive corners. Everything the program does not draw is the
// interface picture.
//
// The program draws by these; the hosts that watch the screen and move the reader by its own
// keys and clicks (platform/hosts/observers/browser_screen.h), the deep links, the soak, the
// tour and the tests aim by them; the web page's scripts read them from screen_layout.js, which
// the build writes from this file (cmake/screen_layout.cmake). So every constant here is one line
// "inline constexpr int name = value;", its value an integer or a sum, difference, product or
// quotient of integers and of the names above it; the build refuses any other constexpr line.
#pragma once

// --- The screen --------------------------------------------------------------------------------

inline constexpr int screen_right = 639;
inline constexpr int screen_bottom = 479;

// --- The article area --------------------------------------------------------------------------

// The article's text or the article list, on the background colour. The clip window while the
// browser draws there.
inline constexpr int article_area_left = 0;
inline constexpr int article_area_top = 131;
inline constexpr int article_area_right = 639;
inline constexpr int article_area_bottom = 460;
inline constexpr int article_background = 255;

// An article's lines: drawn from the text column, one line pitch apart, a page of 21 on the
// first page. At view offset v line n has its top row at first_line_top + line_pitch (n - 1) - v
// on the first page and after a move down, one row lower after a move up or a jump; rows 131 to
// 144 of the first page stay background. A line is line_pitch rows high (the 8x15 glyphs).
inline constexpr int text_column = 4;
inline constexpr int line_pitch = 15;
inline constexpr int page_lines = 21;
inline constexpr int first_line_top = 145;

// The moves: a step of the arrows, a page of twenty line pitches, and the 24 lines a jump draws
// to cover the area.
inline constexpr int step_pixels = 5;
inline constexpr int page_steps = 20;
inline constexpr int page_pixels = page_steps * line_pitch;
inline constexpr int jump_lines = 24;

// A click in the article area goes to line v / 15 + (y - 125) / 15: rows coarser than the
// lines' placement (at v = 0 rows 140..154 give line 1, which lies in rows 145..159).
inline constexpr int click_line_origin = 125;

// The link face's colours and the first of the grey ramp: the pointer over one of them is the
// link pointer, and a left click there follows the links of its line.
inline constexpr int link_colour_first = 32;
inline constexpr int link_colour_last = 48;

// --- The bottom bar ----------------------------------------------------------------------------

// The scroll arrows and the track between them take clicks on rows 471..478.
inline constexpr int bottom_bar_left = 0;
inline constexpr int bottom_bar_top = 469;
inline constexpr int bottom_bar_right = 639;
inline constexpr int bottom_bar_bottom = 479;
inline constexpr int bar_click_top = 471;
inline constexpr int bar_click_bottom = 478;
inline constexpr int up_arrow_left = 1;
inline constexpr int up_arrow_right = 49;
inline constexpr int track_left = 69;
inline constexpr int track_right = 569;
inline constexpr int down_arrow_left = 591;
inline constexpr int down_arrow_right = 639;
// Where the pressed arrows' sprites go, on the bar's top row.
inline constexpr int up_pressed_x = 0;
inline constexpr int down_pressed_x = 580;

// The scroll marker, a 24x11 sprite on the bar's top row: at x 51 for view offset 0, and
// scroll_marker_travel further where the last line touches the bottom of the area (offset
// scroll_range). A click at x on the track jumps to (x - 63) / 508 of the range.
inline constexpr int scroll_marker_y = bottom_bar_top;
inline constexpr int scroll_marker_first_x = 51;
inline constexpr int scroll_marker_travel = 508;
inline constexpr int scroll_marker_last_x = scroll_marker_first_x + scroll_marker_travel;
inline constexpr int track_jump_origin = 63;

// --- The article list --------------------------------------------------------------------------

// With n titles, list_top = 270 - 15 n and row k (1..n) has its top at y0 = 30 k + list_top, so
// that the rows span 300 - 15 n to 295 + 15 n: eleven rows fill the area from row 135 to 460.
// A title is written at (30, y0 + 2). Its mark, in the mark colour, is a box from x 20 to the
// title's right edge (its end plus 10) over rows y0..y0 + 25 with an ellipse of radii 10 by 12
// round each end at row y0 + 12; taking the mark off clears x 10..560 of those rows.
inline constexpr int list_top_base = 270;
inline constexpr int list_row_pitch = 30;
inline constexpr int list_title_x = 30;
inline constexpr int list_title_drop = 2;
inline constexpr int title_right_margin = 10;
inline constexpr int list_mark_left = 20;
inline constexpr int list_mark_height = 25;
inline constexpr int list_mark_end_drop = 12;
inline constexpr int list_mark_end_radius_x = 10;
inline constexpr int list_mark_end_radius_y = 12;
inline constexpr int list_clear_left = 10;
inline constexpr int list_clear_right = 560;
inline constexpr int list_mark_colour = 254;

// --- The section menu --------------------------------------------------------------------------

// Seven bands of 17 rows from the top, from x 481 to the right edge; row 119 belongs to none.
inline constexpr int menu_left = 481;
inline constexpr int menu_band_rows = 17;
inline constexpr int menu_bands = 7;
inline constexpr int menu_bottom = menu_band_rows * menu_bands - 1;

// --- The music buttons and the now-playing box -------------------------------------------------

// Previous song x 0..13, next song x 14..27, volume x 28..41 (rows 101..110 louder, the rest
// softer); each button's pressed sprite goes at its left edge on the top row. A click on them
// is drawn with the clip window from row 100 to the screen's bottom.
inline constexpr int music_buttons_left = 0;
inline constexpr int music_buttons_top = 101;
inline constexpr int music_buttons_right = 41;
inline constexpr int music_buttons_bottom = 121;
inline constexpr int prev_song_right = 13;
inline constexpr int next_song_left = 14;
inline constexpr int next_song_right = 27;
inline constexpr int volume_left = 28;
inline constexpr int louder_bottom = 110;
inline constexpr int music_clip_top = 100;

// The song's title, or "Loading..", written at (215, 104) with the kit's text, ANDed: its
// glyphs' pixels in colour 130, the rest 255.
inline constexpr int now_playing_left = 212;
inline constexpr int now_playing_top = 104;
inline constexpr int now_playing_right = 454;
inline constexpr int now_playing_bottom = 120;
inline constexpr int now_playing_text_x = 215;
inline constexpr int now_playing_text_y = now_playing_top;
inline constexpr int now_playing_text_colour = 130;
inline constexpr int now_playing_text_background = 255;

// --- The quit dialog ---------------------------------------------------------------------------

// A one-pixel frame round a panel; the question; two buttons, each a body with a rounded end
// (a filled ellipse of radii 8 by 10) centred on each side, its label on it. A left press counts
// on a button's hit area, the body without its outline rows and columns.
inline constexpr int quit_dialog_left = 224;
inline constexpr int quit_dialog_top = 174;
inline constexpr int quit_dialog_right = 416;
inline constexpr int quit_dialog_bottom = 291;
inline constexpr int quit_frame_colour = 0;
inline constexpr int quit_panel_colour = 117;
inline constexpr int quit_question_x = 285;
inline constexpr int quit_question_y = 200;
inline constexpr int button_top = 240;
inline constexpr int button_bottom = 260;
inline constexpr int button_end_y = 250;
inline constexpr int button_end_radius_x = 8;
inline constexpr int button_end_radius_y = 10;
inline constexpr int button_colour = 131;
inline constexpr int no_left_end_colour = 130;
inline constexpr int button_label_y = 244;
inline constexpr int yes_button_left = 260;
inline constexpr int yes_button_right = 290;
inline constexpr int yes_label_x = 263;
inline constexpr int no_button_left = 350;
inline constexpr int no_button_right = 380;
inline constexpr int no_label_x = 358;
inline constexpr int button_hit_top = button_top + 1;
inline constexpr int button_hit_bottom = button_bottom - 1;
inline constexpr int yes_hit_left = yes_button_left + 1;
inline constexpr int yes_hit_right = yes_button_right - 1;
inline constexpr int no_hit_left = no_button_left + 1;
inline constexpr int no_hit_right = no_button_right - 1;
