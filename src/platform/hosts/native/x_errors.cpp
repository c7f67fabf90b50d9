/*
 * Filters the process's X errors, dropping those about windows or drawables that no longer exist,
 * and tests whether a display opens.
 */
#include "platform/hosts/native/x_errors.h"

#include <X11/Xlib.h>

namespace machine {
namespace {

XErrorHandler xlib_default_handler = nullptr;

int pass_errors_about_gone_windows(::Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return xlib_default_handler != nullptr ? xlib_default_handler(display, error) : 0;
}

}  // namespace

void let_x_errors_about_gone_windows_pass() {
  XErrorHandler previous = XSetErrorHandler(pass_errors_about_gone_windows);
  // On a second call previous is this handler itself; storing it would make it call itself without
  // end.
  if (previous != pass_errors_about_gone_windows) xlib_default_handler = previous;
}

bool x_display_reachable(const char* display) {
  ::Display* connection = XOpenDisplay(display);
  if (connection == nullptr) return false;
  XCloseDisplay(connection);
  return true;
}

}  // namespace machine
