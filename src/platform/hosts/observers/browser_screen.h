// The reader's browser screen (640x480) as the hosts see it from outside: the places where it
// draws what the hosts look for, to follow where the reader is (place_watch.h, view_offset_watch.h)
// and to move it by its own keys and clicks (deep_link.h, page_input.h, the web host's picture
// buttons). They are the program's own, browser/screen_layout.h, so that what the hosts look for
// is what the program draws. Platform-internal.
#pragma once

#include "browser/screen_layout.h"
#include "formats/article_format.h"

namespace machine::browser_screen {

// The lines the viewer's line store holds at most.
inline constexpr int max_lines = static_cast<int>(article_format::max_text_lines);

}  // namespace machine::browser_screen
