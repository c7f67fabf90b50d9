// The magazine browser: the interface screen and its event loop. The loop waits for a key or a
// mouse button, decides which part of the screen or which key is meant, and either acts itself
// (the section menu, the article list, the music controls) or hands the event to the article
// viewer, the song switch or the quit dialog.
#pragma once

#include <cstdint>
#include <string>

// --- The browser's state ---------------------------------------------------------------------

extern std::int16_t browser_mode;     // 1 = article viewer, 2 = article list
extern std::int16_t current_section;  // 1..7
extern std::int16_t current_article;  // the open article (mode 1) or the marked row (mode 2)
extern std::int16_t list_top;         // y origin of the article list: 270 - 15 n
extern std::int16_t browser_shown;    // 1 once the frame has been drawn for the first time
extern std::int16_t
    colour_under_pointer;     // the screen's colour under the pointer when it last moved
extern std::int16_t mouse_x;  // the last mouse status: position and buttons
extern std::int16_t mouse_y;
extern std::int16_t mouse_buttons;  // bit 0 left, bit 1 right
extern std::string
    last_key;  // the key of the last poll: empty, one character, or 0 and a scan code

// Key strings of the extended keys the browser answers: 0, then the keyboard's scan code.
inline const std::string key_f1{'\0', '\x3B'};
inline const std::string key_f2{'\0', '\x3C'};
inline const std::string key_f3{'\0', '\x3D'};
inline const std::string key_f10{'\0', '\x44'};
inline const std::string key_up{'\0', '\x48'};
inline const std::string key_page_up{'\0', '\x49'};
inline const std::string key_down{'\0', '\x50'};
inline const std::string key_page_down{'\0', '\x51'};
inline const std::string key_enter{"\r"};
inline const std::string key_esc{"\x1B"};

// --- The event loop --------------------------------------------------------------------------

// Saves the bottom bar and the now-playing box, cuts the music buttons from the screen, opens
// section 1, article 1 (fading the display in from white) and runs the loop. Never returns: the
// run ends through the shutdown, on the quit dialog's Yes or on a failure.
[[noreturn]] void run_browser();

// Where every pass of the loop ends: the bottom bar, the music buttons and the scroll marker
// put back, the clip window set to the article area and the pointer shown.
void redraw_frame();

// Waits for a key or a mouse button, busily, as the reader always did (the host sleeps in
// between): last_key, mouse_x, mouse_y, mouse_buttons. The pointer's shape follows the colour
// under it whenever it has moved: the link pointer over colours 32..48.
void poll_input();

// The section menu's band or the key "1".."7": the section's first article is opened at once
// when it is the only one, otherwise the section's list is shown with its first row marked.
void choose_section(std::int16_t section);

// Waits for the release of button 1 (left) or 2 (right), asking the mouse for its releases. A
// release counted while the button is down again is one from before this press: the wait goes
// on until the button is up.
void wait_for_release(std::int16_t button);
