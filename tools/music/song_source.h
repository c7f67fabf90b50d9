// The song source: a text of our own from which quintral-compose makes a GDM module.
//
// One statement a line; a '#' at the start of a word begins a comment that runs to the end of
// the line (the '#' of a sharp, as in C#4, is inside a word).
//
//   title "Eight Bits Win"          song title (up to 31 characters; required)
//   musician "Nibbly"               the composer's handle (up to 31 characters)
//   message "text"                  a line of the song message (each statement adds one)
//   speed 6                         ticks per row, 1..255 (default 6)
//   bpm 125                         tempo, 32..255 (default 125): a row lasts speed * 2.5 / bpm s
//   pans 4 11 6 9                   one pan per channel, 0 (left) .. 15 (right): the channels
//                                   are 0..N-1, N = the number of values (1..32)
//   instrument NAME WAVE key=value ... [loop]
//   phrase NAME: TOKENS             a named run of rows to use in patterns
//   pattern NAME                    begins a pattern of 64 rows; the channel lines follow:
//     CH [INSTRUMENT]: TOKENS       tokens for channel CH from where its last line ended
//   order NAME NAME ...             the order list (each statement appends)
//
// Names are lower case letters, digits and '_', starting with a letter. Instruments and
// phrases are defined before they are used; patterns may be defined after the order list.
// Every instrument and pattern that is defined must be used, and the last channel must play.
//
// Instruments. WAVE: square, pulse, triangle, saw, sine, bass, noise, kick, snare, hat.
//   volume=0..64 (default 64)     gain=1..100 % of full scale (default 90)
//   attack=MS                     rise time
//   loop                          the sound holds while the note lasts: decay=MS falls from the
//                                 peak to sustain=0..100 % (default 100) and stays there
//   (without loop)                the sound ends: hold=MS at the peak, then it dies away by
//                                 length=MS (default 300)
//   duty=1..99 % (pulse only)     tone=HZ, drop=HZ (kick; tone also snare)
//   seed=1..65535 (noise, drums)  note=NOTE: the note a bare instrument token plays (C4)
//
// Tokens, each taking one row unless said otherwise; '|' is a bar line and takes none:
//   C4 F#3 Bb2    a note (A..G, then # or b, then the octave 0..7) of the current instrument
//   kick          an instrument by name, at its own note; it becomes the current instrument
//   .             nothing happens on this row (a note sounds on)
//   ^             the note is cut
//   [lead]        the current instrument becomes lead; takes no row
//   @name         the phrase's tokens; @name+5 / @name-12 with its notes transposed
// Suffixes: *N the token lasts N rows (on a phrase: it is played N times); %N set the volume
// 0..64 on its row; !EFFECT one effect on its row; ~EFFECT the effect on every row of the token
// (arp, vib, trem, vol, up, down, glide), as "A3*16~arp37" for a bar of arpeggiated chord:
//   arpXY vibXY tremXY    arpeggio +X +Y semitones; vibrato, tremolo speed X depth Y (hex)
//   vol+N vol-N           volume slide up or down N (1..14) per tick
//   upN downN glideN      pitch slide up, down (1..223); slide to this row's note (1..255)
//   cutN delayN           cut the note, start it, at tick N (0..15)
//   speedN bpmN gvolN     ticks per row; tempo; global volume (0..64)
//   jumpN breakN          after this row go to order N; to row N (0..9) of the next order
//
// Example: a bar of drums and a bass line.
//   pattern groove
//     0 bass: C2*2 C3*2 . C2 Bb1*2 | G1*2 G2*2 F2 . G2*2
//     3: kick*4 snare*4 kick*2 kick*2 snare*4
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "gdm_writer.h"

namespace music {

// A fault in a song source; what() is "file:line: message".
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The module a song source describes, with its instruments synthesised. Throws SourceError on
// the first fault, naming file_name and the line.
gdm::Module parse_song(std::string_view text, std::string_view file_name);

}  // namespace music
