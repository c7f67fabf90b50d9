// The X errors a window on X may meet that are no fault of the reader's. Platform-internal.
#pragma once

namespace machine {

// SDL's X11 video talks to the X server on two connections, and a request on one can name a
// window that a request on the other has just destroyed: the wake-up SDL sends its own window
// when an event comes during a wait can reach the server after the window's destroy at the end
// of a run, and a reparenting window manager destroys its frame while SDL may still ask about
// it. Xlib's default handler prints such an error and ends the process with status 1, and the
// handler SDL installs ends in the one it found. Installed before SDL opens its display, the
// reader's handler is the one SDL's calls: an error about a window or drawable that is gone
// passes, every other goes on to Xlib's default.
void let_x_errors_about_gone_windows_pass();

// True when a connection to the X display can be made (the server is there and lets the reader
// in), so that SDL's X11 video is tried only where it can start.
bool x_display_reachable(const char* display);

}  // namespace machine
