// The PC keyboard's keys by their place, under the names the web gives the places
// (KeyboardEvent.code: "KeyA", "Digit1", "Minus", "Enter", "ArrowUp", "Numpad7", ...), and what
// each gives the reader on the US layout. The one key table of the hosts: the page's input looks
// a key up by its code (page_input.cpp), the window host by SDL's scancode, which it maps onto
// the code (window_host.cpp). Platform-internal.
#pragma once

#include <string_view>

namespace machine {

struct PcKey {
  enum class Kind {
    letter,     // KeyA..KeyZ: normal the lower-case letter, shifted the capital
    digit,      // Digit0..Digit9: the digit, and the character above it
    character,  // the other keys that type a character: unshifted and shifted on the US layout
    placed,     // a key whose character is the same on every layout (Space, Enter, Esc,
                // Backspace, Tab, the keypad's operators): normal
    named,      // an extended key: name is its key string's name (key_string_for_name)
    keypad,     // the keypad's digit keys: normal the digit (Num Lock on), name the cursor key
                // (Num Lock off; empty for 5, which has none)
  };
  std::string_view code;
  Kind kind;
  char normal = 0;
  char shifted = 0;
  std::string_view name;
};

// The key at that place, or nullptr for a code the PC keyboard has no key string for (Shift,
// Ctrl, Alt themselves, F12, and so on).
const PcKey* pc_key(std::string_view code);

}  // namespace machine
