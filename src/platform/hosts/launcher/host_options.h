// What the host options of the command line chose, as the launcher keeps them for the run it
// starts. Set by platform_run before the program runs. The devices do not ask here: what they
// need of the run they ask their host (machine/host.h).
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
