// The native build's hosts: the headless host for tests and tours, the window host for readers.
#include "platform/dos/terminal_keyboard.h"
#include "platform/hosts/launcher/make_host.h"
#include "platform/hosts/native/headless_host.h"
#include "platform/hosts/native/window_host.h"

namespace machine {

std::unique_ptr<Host> make_host(HostSettings settings, std::string& error) {
  // The text screen is the terminal the reader was started from: the set-up menu reads it.
  use_terminal_keyboard(true);
  if (settings.headless)
    return std::make_unique<HeadlessHost>(std::move(settings.script), settings.shots,
                                          settings.audio_out);
  WindowOptions window;
  window.scale = settings.scale;
  window.fullscreen = settings.fullscreen;
  window.shots_dir = settings.shots;
  window.settings_path = settings.settings;
  std::string reason;
  std::unique_ptr<Host> host = make_window_host(window, reason);
  if (host == nullptr) error = "cannot open a window: " + reason + "; try --headless";
  return host;
}

void show_error_to_person(const std::string& line) { show_error_box(line); }

}  // namespace machine
