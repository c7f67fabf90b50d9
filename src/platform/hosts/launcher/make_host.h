// The host a run's options choose. Each build links one maker: the native build's gives the
// window or the headless host (native_hosts.cpp), the web build's the web page's host
// (web_hosts.cpp). Platform-internal.
#pragma once

#include <memory>
#include <string>

#include "platform/hosts/native/input_script.h"
#include "platform/machine.h"

namespace machine {

struct HostSettings {
  bool headless = false;
  InputScript script;       // headless: the input script
  std::string shots = ".";  // headless shots and the screenshot key
  std::string settings;     // window: the file of its settings kept from run to run, empty for none
  std::string audio_out;    // headless: the WAV file of the music, empty for none
  int scale = 0;            // window: its first scale (made to fit the desktop), 0 = chosen
  bool fullscreen = false;  // window: start in full screen
};

// The host, ready to be installed; nullptr with the whole line to report in error when none can
// be made (no display, say). Throws RunTimeFailure when the host fails as it starts (an audio
// file that cannot be written).
std::unique_ptr<Host> make_host(HostSettings settings, std::string& error);

// Shows a line that ends the run to a person who may have no terminal to read it on: in a
// message box where the build has one (the native build's, SDL's), once the host is gone.
void show_error_to_person(const std::string& line);

}  // namespace machine
