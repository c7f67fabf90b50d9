// The keyboard beneath dos_read_key: the BIOS's 16-key buffer and the typematic repeat of the
// held key. Platform-internal; the hosts reach it through machine.h (key_down, key_up,
// keyboard_time_moved).
#pragma once

#include <string>

namespace machine {

// The typematic setting as MODE CON gives it: a delay code 1..4 means 0.25..1 s before the
// first repeat, a rate r means r repeats a second, kept within 2..30 (the keyboard's range).
// Codes outside their range are brought into it. A key held at the time keeps the setting it
// was pressed with.
void set_typematic(int rate_code_1_to_32, int delay_1_to_4);

// Seconds from a press to its first repeat, and repeats a second, of the current setting.
double typematic_delay();
double typematic_rate();

// Takes the oldest key string out of the buffer into key; false when the buffer is empty.
bool take_buffered_key(std::string& key);

// How many times the program has read the keyboard and found nothing since the reset: a host
// that types keys for the reader gives the next one only once the program waits for it.
long long empty_key_reads();

// Keys typed for the reader (type_for_reader in machine.h): the program looked for a key and
// found none, so the next one goes into the buffer; and a person's key, button or wheel ends
// the typing (the hosts' input does it through key_down, mouse_button and wheel_turned).
void type_next_key_for_reader();
void stop_typing_for_reader();

}  // namespace machine
