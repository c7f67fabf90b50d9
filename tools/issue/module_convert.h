// A tracker module (MOD of 1 to 32 channels, S3M, XM) turned into the archive's module format,
// GDM, so that libxmp, the reader's player, plays the one as it plays the other.
//
// The module is read by libxmp's own loader and taken from its description of it (patterns,
// tracks, events, instruments, samples and their data) into our GDM writer (tools/music), which
// keeps to what libxmp and libopenmpt play alike, but for pattern breaks past row 9, which
// libxmp reads as the tracker modules mean them. What the conversion keeps:
//   - the channels and their pans (in 16 steps), the speed and tempo, the order list (without
//     S3M's skip and end markers), the patterns (shorter ones ended by a break, longer ones cut
//     into 64-row patterns);
//   - the samples (16-bit ones as 8-bit, ping-pong loops unrolled into forward loops), each at
//     the pitch the module plays it: its rate, transpose and finetune made one C-4 rate; every
//     sample of a multi-sample XM instrument as a sample of its own, chosen by the note;
//   - the notes, the volumes (the volume column's and the effects'), and the effects GDM has:
//     arpeggio, pitch slides (fine and extra fine ones too), tone portamento, vibrato, tremolo,
//     tremor, sample offset, volume slides (fine ones too), position jump, pattern break, the
//     extended effects (pattern loop, note cut and delay, pattern delay, waveforms, finetune,
//     glissando, retrigger), set speed and tempo, global volume, panning and surround; the
//     values an effect takes from its memory ("00") are written out, as the module's tracker
//     remembers them; a note off is a cut.
// What it cannot keep is said, one line per module: envelopes, auto-vibrato, global volume and
// panning slides, the volume column's effects beside an effect, key offs at a tick, the restart
// position, linear frequency slides (played as Amiga ones), ST3's fast volume slides, sample
// panning, and anything the format lacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdm_writer.h"

namespace issue {

enum class TrackerFormat { mod, s3m, xm };

struct ConvertedModule {
  gdm::Module module;
  std::vector<std::string> lost;  // what could not be kept, in words, each once
};

// Converts the module's bytes (a file of the format its name says). False with the reason
// when libxmp does not read it as that format, or it has no channels or more than 32.
bool convert_module(const std::vector<std::uint8_t>& bytes, TrackerFormat format,
                    ConvertedModule& converted, std::string& error);

const char* format_name(TrackerFormat format);

}  // namespace issue
