// The host options of the command line (see the README): one table of them, their names, the
// value each takes and what it sets (host_options.cpp), from which the reading of the command line
// and the help are made; and what they chose, as the launcher keeps it for the run it starts. The
// devices do not ask here: what they need of the run they ask their host (machine/host.h).
// Platform-internal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/observers/deep_link.h"
#include "platform/machine.h"

namespace machine {

// The host options and the program's words of a command line.
struct HostOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  std::string issue;
  std::string script;
  bool have_script = false;
  std::string shots = ".";
  bool shots_given = false;  // --shots: also the F12 key's folder
  std::string audio_out;
  std::string trace;
  int scale = 0;
  bool fullscreen = false;
  std::optional<Place> open;
  std::string open_text;  // the place as given, for the line that says the issue lacks it
  Profile profile;
  std::vector<std::string> words;
};

// A bad host option: what is wrong, one printable line.
struct BadOption {
  explicit BadOption(std::string_view message) : what(printable(message)) {}
  std::string what;
};

// Splits the command line into host options and the program's words. Throws BadOption.
HostOptions parse_host_options(int argc, char** argv);
// What --help prints, and --version.
std::string host_options_usage();
const char* version_line();

// What the options of the run chose, kept by platform_run before the program runs.
void keep_chosen_options(const HostOptions& options);
// True when the run uses the headless host (virtual time, no window, no audio device).
bool headless_run();
// --audio-out: the WAV file the headless host's music goes to; empty when none was given.
const std::string& audio_out_path();
// --shots: the folder for the headless shots and the window's screenshot key ("." by default).
const std::string& shots_directory();

}  // namespace machine
