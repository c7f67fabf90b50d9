// What a host handed the reader, for the watch that follows where the reader goes (place_watch.h):
// a key string, or a button press at a pixel of the screen's mode. The web page's input makes
// them (hosts/web/page_input.h). Platform-internal.
#pragma once

#include <string>

namespace machine {

struct GivenInput {
  enum class Kind { key, press } kind = Kind::key;
  std::string key;
  int button = 0;  // press: 1 left, 2 right
  int x = 0, y = 0;
};

}  // namespace machine
