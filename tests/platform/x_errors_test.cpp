// The window host's X error handler on a virtual X server of the test's own: a request that
// names a window already destroyed (as SDL's wake-up can at the end of a run) does not end the
// process; any other error still does, as with Xlib's default handler.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "platform/hosts/native/x_errors.h"
#include "support/x_display.h"

namespace {

TEST(XErrors, AnErrorAboutAGoneWindowPassesAndAnyOtherStillEndsTheProcess) {
  testing_support::VirtualX x(320, 240);
  if (!x.ok()) GTEST_SKIP() << x.why();
  machine::let_x_errors_about_gone_windows_pass();
  ::Display* display = XOpenDisplay(x.display().c_str());
  ASSERT_NE(display, nullptr);
  const Window gone =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = gone;
  wake.xclient.format = 8;
  XSendEvent(display, gone, False, NoEventMask, &wake);
  XSync(display, False);  // the error comes back here
  XCloseDisplay(display);

  EXPECT_EXIT(
      {
        ::Display* d = XOpenDisplay(x.display().c_str());
        if (d == nullptr) std::exit(2);
        XFreePixmap(d, gone);  // no pixmap of that id: BadPixmap
        XSync(d, False);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "BadPixmap");
}

}  // namespace
