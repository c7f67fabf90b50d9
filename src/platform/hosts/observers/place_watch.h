// Where the reader is, as its host sees it: what the screen shows (the browser's article or
// list, the quit question, a picture), and the place of the issue reached, for the web page's
// address and history. The host watches only what the machine does (the screen it shows, the
// working files made, the input it hands the reader), never the program's own variables.
// Platform-internal; plain C++ so that it is tested natively.
#pragma once

#include <optional>
#include <string_view>

#include "platform/hosts/observers/deep_link.h"
#include "platform/hosts/observers/given_input.h"
#include "platform/machine.h"

namespace machine {

enum class ReaderView {
  text_screen,  // the text mode: the start-up report, the set-up menu, the end
  graphics,     // 640x480 without the browser's mouse handling: the intro, the shutdown's fade
  article,      // the browser with an article
  list,         // the browser with a section's list: a row's mark (colour 254) at its left end
  question,     // the quit question over the browser: its frame and panel (colour 117)
  picture,      // a linked picture: the 320x200 mode
};
const char* view_name(ReaderView view);
// What the display shows, by its mode, the kit's mouse handling and the fixed pixels of the
// browser screen's list mark and quit dialog (which the pointer can hide only in part).
ReaderView reader_view(const Display& display, bool mouse_handling);
// The browser screen, where a place of the issue is shown and the keys of an address work.
inline bool in_browser(ReaderView view) {
  return view == ReaderView::article || view == ReaderView::list;
}

class PlaceWatch {
 public:
  // An archive entry was copied out into a working file of that name: an article entry is
  // the article opened.
  void file_made(std::string_view name);
  // The input handed to the reader: a section key ("1".."7") or a left press on a band of the
  // section menu chooses that section, for the list the reader shows next; anything else
  // ends the choice (Esc, or the right button, shows the list of the section being read).
  void input_given(const GivenInput& input);
  // The keys typed for the reader begin with this section's key.
  void section_typed(int section);
  // The screen shown now.
  void screen_shown(ReaderView view);

  ReaderView view() const { return view_; }
  // The place reached since the last call, once: an article "S/A" or a list "S".
  std::optional<Place> take_reached();

 private:
  void reach(const Place& place);

  ReaderView view_ = ReaderView::text_screen;
  std::optional<Place> place_;
  std::optional<int> chosen_section_;
  bool reached_ = false;
};

}  // namespace machine
