// The web build's host: the web page's, and no headless one.
#include "platform/dos/terminal_keyboard.h"
#include "platform/hosts/launcher/make_host.h"
#include "platform/hosts/web/web_host.h"

namespace machine {

std::unique_ptr<Host> make_host(HostSettings settings, std::string& error) {
  if (settings.headless) {
    error = "the web page has no headless host";
    return nullptr;
  }
  // The text screen is the page's text panel; the set-up menu reads its keys from the page.
  use_terminal_keyboard(false);
  return make_web_host();
}

// The page shows the run's last line on its own (its text screen and its notice after the end).
void show_error_to_person(const std::string&) {}

}  // namespace machine
