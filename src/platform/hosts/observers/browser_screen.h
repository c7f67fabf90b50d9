// The observers of the reader: what the hosts know of the program from outside. The reader's
// browser screen (640x480) as they see it: the places where it draws what the hosts look for, to
// follow where the reader is (place_watch.h, view_offset_watch.h) and to move it by its own keys
// and clicks (deep_link.h, page_input.h, the web host's picture buttons). They are the program's
// own, browser/screen_layout.h, so that what the hosts look for is what the program draws.
// Platform-internal.
//
// Why they watch instead of asking: the program keeps the shape it was written in, one flow over
// global state that answers no host, and the platform sits beneath it as the PC once did, seeing
// only the calls made of it. So a host learns where the reader is from what the machine sees:
// the screen it is given to show, the working files made, the kit's drawing, the input handed
// over; and it moves the reader only by the keys and clicks a person would give. What the page
// shows beside the screen (its address, its history, its text with the lines in view) is then
// read off what the reader has shown, never kept beside it: it can never disagree with the
// program's own state, and the program does exactly what it does for a person.
#pragma once

#include "browser/screen_layout.h"
#include "formats/article_format.h"

namespace machine::browser_screen {

// The lines the viewer's line store holds at most.
inline constexpr int max_lines = static_cast<int>(article_format::max_text_lines);

}  // namespace machine::browser_screen
