// What the host options of the command line chose, for the platform's devices that need it
// (the sound engine mixes into a file or a device depending on the host). Set by platform_run
// before the program runs.
#pragma once

#include <string>

namespace machine {

// True when the run uses the headless host (virtual time, no window, no audio device).
bool headless_run();
// --audio-out: the WAV file the headless host's music goes to; empty when none was given.
const std::string& audio_out_path();
// --shots: the folder for the headless shots and the window's screenshot key ("." by default).
const std::string& shots_directory();

}  // namespace machine
