// The check of the issue archive before the program starts, so that a damaged issue is named at
// once instead of failing late or oddly. Platform-internal.
//
// It reads the archive as the program's lookup does (a 16-bit entry count at offset 6, records
// of 20 bytes from offset 8: a 12-byte name padded with blanks, a 1-based data position and a
// size, both 32-bit little-endian; only the first 1638 records are reachable) and looks at:
// - the directory: an entry count, and records that lie inside the file;
// - every record: a name that is a plain file name, data that lies inside the file;
// - the entries the reader cannot run without: the fonts, the interface pictures, the logo, every
//   article of the compiled-in table of contents, and with sound the driver file and the songs.
// What an entry holds is not looked at: damage inside one still ends the run with the program's
// own message, and a picture that a link names is the program's to find.
#pragma once

#include <string>
#include <vector>

namespace machine {

// The first fault of the archive open as fd, as one line that begins with its name as shown
// ("quintra2.dat: entry HEAD.FNT ends past the end of the file"); empty when there is none.
// with_sound: the entries of the music are needed too.
std::string issue_damage(int fd, const std::string& shown_name, bool with_sound);

// Whether a run with these command line words may play music: SETUP (its menu may choose a
// card) or no NOSOUND, in any letter case and anywhere in the line, as the program reads them.
bool words_may_play_music(const std::vector<std::string>& words);
// Whether a run with these words starts with the sound set-up's text screen: SETUP in any letter
// case and anywhere in the line, as the program reads it.
bool words_ask_for_setup(const std::vector<std::string>& words);

// The article entries of the compiled-in table of contents, in its order, as the program's
// table reads them (the counts of its first line decide how many of each section).
std::vector<std::string> table_of_contents_entries();

}  // namespace machine
