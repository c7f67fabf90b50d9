/*
 * Builds a constant table of key records at compile time and finds one by its place code. Five
 * small helpers each fill the record for one kind of key, so a table row states only what differs
 * between keys of that kind. A lookup scans the table and hands out a pointer into it; nothing is
 * allocated or changed at run time.
 */
#include "platform/dos/pc_keys.h"

namespace machine {
namespace {

using Kind = PcKey::Kind;

constexpr PcKey letter(std::string_view code, char c) {
  // The capital comes from the distance to 'a', so c must be a lower-case ASCII letter: 'c' is 99
  // - 97 + 65 = 67, 'C'. The values follow the field order of PcKey; normal and shifted are both
  // char, so swapping them would still compile.
  return {code, Kind::letter, c, static_cast<char>(c - 'a' + 'A'), {}};
}
constexpr PcKey typed(std::string_view code, char normal, char shifted) {
  // The kind is read off the code's first five characters: "Digit7" becomes a digit, "Minus" a
  // character. A code shorter than five is compared whole.
  return {code, code.substr(0, 5) == "Digit" ? Kind::digit : Kind::character, normal, shifted, {}};
}
constexpr PcKey placed(std::string_view code, char c) { return {code, Kind::placed, c, c, {}}; }
constexpr PcKey named(std::string_view code, std::string_view name) {
  // Both characters are 0 because such a key types none; its string comes from name alone.
  return {code, Kind::named, 0, 0, name};
}
// The decimal key is built here too, with '.' as its digit and "Del" as its cursor name.
constexpr PcKey keypad(std::string_view code, char digit, std::string_view cursor) {
  return {code, Kind::keypad, digit, digit, cursor};
}

// clang-format off
constexpr PcKey keys[] = {
    letter("KeyA", 'a'), letter("KeyB", 'b'), letter("KeyC", 'c'), letter("KeyD", 'd'),
    letter("KeyE", 'e'), letter("KeyF", 'f'), letter("KeyG", 'g'), letter("KeyH", 'h'),
    letter("KeyI", 'i'), letter("KeyJ", 'j'), letter("KeyK", 'k'), letter("KeyL", 'l'),
    letter("KeyM", 'm'), letter("KeyN", 'n'), letter("KeyO", 'o'), letter("KeyP", 'p'),
    letter("KeyQ", 'q'), letter("KeyR", 'r'), letter("KeyS", 's'), letter("KeyT", 't'),
    letter("KeyU", 'u'), letter("KeyV", 'v'), letter("KeyW", 'w'), letter("KeyX", 'x'),
    letter("KeyY", 'y'), letter("KeyZ", 'z'),
    typed("Digit1", '1', '!'), typed("Digit2", '2', '@'), typed("Digit3", '3', '#'),
    typed("Digit4", '4', '$'), typed("Digit5", '5', '%'), typed("Digit6", '6', '^'),
    typed("Digit7", '7', '&'), typed("Digit8", '8', '*'), typed("Digit9", '9', '('),
    typed("Digit0", '0', ')'),
    typed("Minus", '-', '_'),         typed("Equal", '=', '+'),
    typed("BracketLeft", '[', '{'),   typed("BracketRight", ']', '}'),
    typed("Backslash", '\\', '|'),    typed("IntlBackslash", '\\', '|'),
    typed("Semicolon", ';', ':'),     typed("Quote", '\'', '"'),
    typed("Backquote", '`', '~'),     typed("Comma", ',', '<'),
    typed("Period", '.', '>'),        typed("Slash", '/', '?'),
    placed("Space", ' '),             placed("Enter", 13),
    placed("NumpadEnter", 13),        placed("Escape", 27),
    placed("Backspace", 8),           placed("Tab", 9),
    placed("NumpadAdd", '+'),         placed("NumpadSubtract", '-'),
    placed("NumpadMultiply", '*'),    placed("NumpadDivide", '/'),
    named("F1", "F1"),   named("F2", "F2"),   named("F3", "F3"),   named("F4", "F4"),
    named("F5", "F5"),   named("F6", "F6"),   named("F7", "F7"),   named("F8", "F8"),
    named("F9", "F9"),   named("F10", "F10"), named("F11", "F11"),
    named("Home", "Home"),       named("ArrowUp", "Up"),       named("PageUp", "PgUp"),
    named("ArrowLeft", "Left"),  named("ArrowRight", "Right"), named("End", "End"),
    named("ArrowDown", "Down"),  named("PageDown", "PgDn"),    named("Insert", "Ins"),
    named("Delete", "Del"),
    keypad("Numpad7", '7', "Home"), keypad("Numpad8", '8', "Up"),    keypad("Numpad9", '9', "PgUp"),
    keypad("Numpad4", '4', "Left"), keypad("Numpad5", '5', {}),      keypad("Numpad6", '6', "Right"),
    keypad("Numpad1", '1', "End"),  keypad("Numpad2", '2', "Down"),  keypad("Numpad3", '3', "PgDn"),
    keypad("Numpad0", '0', "Ins"),  keypad("NumpadDecimal", '.', "Del"),
};
// clang-format on

}  // namespace

// The match is exact, case included, and an empty code finds nothing. The pointer stays valid for
// the whole run, and the caller must not free it.
const PcKey* pc_key(std::string_view code) {
  for (const PcKey& key : keys)
    if (key.code == code) return &key;
  return nullptr;
}

}  // namespace machine
