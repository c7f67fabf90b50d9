/*
 * Gives tests a real window on a screen nobody sees: it starts an X server and a window manager,
 * drives windows as a person would, and runs programs beside them. VirtualX must come first, since
 * its display name goes into the environment of the others; WindowManager then uses an XClient to
 * find out whether openbox really works. Background holds one child process and keeps its end,
 * exit status and resource use, while run_command runs a child to its end and returns its output.
 * Constructors of the server and the window manager do not throw on a failed start but leave the
 * reason in why_.
 */
#include "support/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The current environment with the settings applied: "NAME=value" replaces or adds, "NAME="
// removes.
std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // Whole names are compared, so a setting for ULTRASND leaves a variable such as ULTRASND2
    // alone.
    for (const std::string& s : settings) replaced = replaced || name_of(s) == name_of(entry);
    if (!replaced) env.push_back(entry);
  }
  // "BLASTER=" has its sign at 7 and a size of 8; 8 < 8 fails, so nothing is added and the
  // variable stays removed. "DISPLAY=:99" passes with 8 < 11.
  for (const std::string& s : settings)
    if (s.find('=') + 1 < s.size()) env.push_back(s);
  return env;
}

// The pointers lead into the caller's strings, which must stay unchanged until exec has used them.
// The null at the end is what exec stops at.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Reads what is there on fd without waiting; false at its end.
bool drain(int fd, std::string& into) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
  // Only a read of 0 bytes or a real error counts as the end. On a descriptor set not to block,
  // EAGAIN just means that nothing has come yet.
  return got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR));
}

}  // namespace

// --- The X server -------------------------------------------------------------------------------

VirtualX::VirtualX(int width, int height, double seconds) {
  if (!on_path("Xvfb")) {
    why_ = "Xvfb is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    why_ = std::string("pipe failed: ") + std::strerror(errno);
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The write end keeps its number across exec, so it can be handed to the server as text.
  const std::string fd = std::to_string(ready[1]);
  // The option -noreset keeps the server from starting afresh when its last client leaves, so
  // clients may come and go during a test.
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // The server writes its display number to the pipe once it accepts clients.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy closed, the server holds the last write end, and its death shows as the end of
  // the pipe instead of a wait for the full time.
  close(ready[1]);
  if (pid_ < 0) {
    close(ready[0]);
    why_ = std::string("fork failed: ") + std::strerror(errno);
    return;
  }
  fcntl(ready[0], F_SETFL, O_NONBLOCK);
  std::string number;
  const auto start = Clock::now();
  bool open = true;
  // Ends on a whole line, on the end of the pipe or on the time limit. The newline matters:
  // without it, a number read in two pieces could be taken for a shorter one.
  while (open && number.find('\n') == std::string::npos && seconds_since(start) < seconds) {
    pollfd p{ready[0], POLLIN, 0};
    poll(&p, 1, 100);
    if (p.revents != 0) open = drain(ready[0], number);
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    // The flag tells the two failures apart: still open means the time ran out, closed means the
    // server gave up its end of the pipe.
    why_ = open ? "Xvfb did not accept clients within " +
                      std::to_string(static_cast<int>(seconds)) + " s"
                : "Xvfb ended at once (no display number free, or no room for its socket)";
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  // "99" and a newline become ":99".
  display_ = ":" + number.substr(0, number.find('\n'));
}

VirtualX::~VirtualX() {
  if (pid_ <= 0) return;
  // SIGTERM lets the server clear away its socket and lock file; SIGKILL, which does not, follows
  // only after 5 seconds.
  kill(pid_, SIGTERM);
  const auto start = Clock::now();
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (seconds_since(start) > 5.0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> VirtualX::client_environment() const {
  // The empty settings remove variables, so neither a Wayland session nor an authority file of the
  // person running the tests is picked up. SDL is held to X11.
  return {"DISPLAY=" + display_, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "XAUTHORITY="};
}

std::vector<std::string> VirtualX::reader_environment() const {
  std::vector<std::string> settings = client_environment();
  // Sound goes to SDL's dummy driver, and the two card variables are removed so that the machine's
  // own settings do not choose a card.
  settings.insert(settings.end(), {"SDL_AUDIODRIVER=dummy", "ULTRASND=", "BLASTER="});
  return settings;
}

// --- The window manager and a client -----------------------------------------------------------

WindowManager::WindowManager(const VirtualX& x, double seconds) {
  if (!on_path("openbox")) {
    why_ = "openbox is not installed (scripts/install-deps.sh installs it)";
    return;
  }
  // A connection of its own, used just to watch the screen while openbox starts; it closes when
  // the constructor returns.
  XClient client(x.display());
  if (!client.ok()) {
    why_ = "cannot connect to " + x.display();
    return;
  }
  // On a busy machine openbox can announce itself on the screen and then never show a window it
  // is asked to show (seen with every core busy): such a start is ended and openbox started again.
  for (int start_number = 0; start_number < 3; ++start_number) {
    // The earlier openbox must be killed and reaped before the next starts. Assigning the new one
    // straight away would start it while the old one still held the screen.
    process_.reset();
    process_ = std::make_unique<Background>(std::vector<std::string>{"openbox", "--sm-disable"},
                                            "/", x.client_environment(), "/dev/null", "/dev/null");
    const auto start = Clock::now();
    while (process_->running() && !client.window_manager_running() &&
           seconds_since(start) < seconds)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The reason is written on each failed start, and the last one remains if no start succeeds.
    if (!process_->running()) why_ = "openbox ended at once";
    else if (!client.window_manager_running())
      why_ = "openbox did not take the screen within " + std::to_string(static_cast<int>(seconds)) +
             " s";
    else if (!client.window_manager_maps_windows(seconds / 2))
      why_ = "openbox did not show a window within " +
             std::to_string(static_cast<int>(seconds / 2)) + " s, three times";
    else {
      // An earlier start may have left a reason here, and success must not keep it.
      why_.clear();
      return;
    }
  }
}

WindowManager::~WindowManager() = default;

// Xlib's default handler ends the process on an error. The handler set here holds for the whole
// process, not just for this connection, so failures have to be seen in the return values of the
// calls.
XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  // A window that goes away while it is read (the run ended) is not a failure of this client.
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
}

XClient::~XClient() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Goes depth first through the whole tree, because a window manager puts a program's window inside
// a frame of its own. A window with the right name that is not viewable does not end the search;
// its children are still looked at. Returns 0 when nothing matches.
XClient::WindowId XClient::search(WindowId w, const std::string& name) {
  // The name in any encoding: SDL's windows have it in Latin-1, its message boxes in UTF-8.
  XTextProperty found_name{};
  if (XGetWMName(display_, w, &found_name) != 0 && found_name.value != nullptr) {
    const bool match =
        name == std::string(reinterpret_cast<const char*>(found_name.value), found_name.nitems);
    XFree(found_name.value);
    XWindowAttributes a{};
    if (match && XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable) return w;
  }
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  // Fails when the window has gone since its parent listed it; the search then goes on with its
  // siblings.
  if (XQueryTree(display_, w, &root, &parent, &children, &count) == 0) return 0;
  WindowId found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = search(children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

XClient::WindowId XClient::find_window(const std::string& name) {
  return search(DefaultRootWindow(display_), name);
}

XClient::WindowId XClient::wait_for_window(Background& process, double seconds,
                                           const std::string& name) {
  const auto start = Clock::now();
  // Gives up early when the process has ended, since its window can no longer come. The result is
  // 0 then, as it is when the time runs out.
  while (seconds_since(start) < seconds && process.running()) {
    if (const WindowId w = find_window(name)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

std::vector<std::uint32_t> XClient::pixels(WindowId w, int x, int y, int width, int height) {
  std::vector<std::uint32_t> out;
  XImage* image = XGetImage(display_, w, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // No image comes back when, for instance, the window is gone or the area reaches off the screen;
  // the caller gets an empty list.
  if (image == nullptr) return out;
  // Row by row from the top: in an area 320 wide, the pixel at x 5, y 2 is item 2 * 320 + 5 = 645.
  // The mask keeps the 24 colour bits.
  out.reserve(static_cast<std::size_t>(width * height));
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      out.push_back(static_cast<std::uint32_t>(XGetPixel(image, i, j) & 0xFFFFFF));
  XDestroyImage(image);
  return out;
}

XClient::Area XClient::area(WindowId w) {
  Area a;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, w, &attributes) == 0) return a;
  ::Window child = 0;
  // The position in the attributes is relative to the parent, which may be the window manager's
  // frame, so the window's own corner is translated to the root instead.
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &a.x, &a.y, &child);
  a.width = attributes.width;
  a.height = attributes.height;
  return a;
}

std::vector<unsigned long> XClient::icon(WindowId w) {
  std::vector<unsigned long> numbers;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // The property is read without being deleted, up to 1 << 20 items of 32 bits. A window without
  // an icon gives an empty list.
  const Atom property = XInternAtom(display_, "_NET_WM_ICON", False);
  if (XGetWindowProperty(display_, w, property, 0, 1L << 20, False, XA_CARDINAL, &type, &format,
                         &count, &left, &data) != Success ||
      data == nullptr)
    return numbers;
  // Xlib hands 32-bit items over as longs, their sign carried into the upper half.
  if (format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    // Where a long has 64 bits, 0xFF102030 arrives as 0xFFFFFFFFFF102030; the mask brings back the
    // 32 bits that were stored.
    for (unsigned long i = 0; i < count; ++i) numbers.push_back(items[i] & 0xFFFFFFFFul);
  }
  XFree(data);
  return numbers;
}

bool XClient::window_manager_running() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // A window manager that follows the EWMH standard puts this property on the root window, holding
  // one window id. It shows that the manager has announced itself, not yet that it handles
  // windows.
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  if (XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &left, &data) != Success)
    return false;
  const bool running = data != nullptr && count == 1;
  if (data != nullptr) XFree(data);
  return running;
}

bool XClient::window_manager_maps_windows(double seconds) {
  const ::Window root = DefaultRootWindow(display_);
  // A small window put up as a test: a manager at work takes it out of the root into a frame and
  // then shows it.
  const ::Window probe = XCreateSimpleWindow(display_, root, 0, 0, 16, 16, 0, 0, 0);
  XMapWindow(display_, probe);
  XSync(display_, False);
  bool framed = false;
  const auto start = Clock::now();
  while (!framed && seconds_since(start) < seconds) {
    ::Window found_root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XWindowAttributes a{};
    if (XQueryTree(display_, probe, &found_root, &parent, &children, &count) != 0) {
      if (children != nullptr) XFree(children);
      // Both halves are needed. Without a manager the window would be viewable too, but still a
      // child of the root; inside a frame it may not be shown yet.
      framed = parent != root && XGetWindowAttributes(display_, probe, &a) != 0 &&
               a.map_state == IsViewable;
    }
    if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Removed whether or not it was framed, so that no later search or picture comes upon it.
  XDestroyWindow(display_, probe);
  XSync(display_, False);
  return framed;
}

void XClient::focus(WindowId w) {
  XSetInputFocus(display_, w, RevertToParent, CurrentTime);
  // Waits until the server has handled the request, so that keys sent next go to this window.
  XSync(display_, False);
}

void XClient::key(const std::string& name, bool down) {
  // The name is a keysym name as Xlib knows it, such as "Escape" or "a". It is turned into the
  // keycode that has it in the current layout, and the event goes to whatever window has the
  // focus.
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XStringToKeysym(name.c_str())),
                    down ? True : False, CurrentTime);
  XFlush(display_);
}

void XClient::tap(const std::string& name) {
  key(name, true);
  // The key stays down for 30 ms, so a program that looks at the keys now and then has time to see
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  key(name, false);
}

void XClient::move(WindowId w, int x, int y) {
  int root_x = 0, root_y = 0;
  ::Window child = 0;
  // XTest moves the pointer in screen coordinates, so the place in the window is translated first;
  // the -1 below means the screen the pointer is on.
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
  XFlush(display_);
}

void XClient::button(unsigned number, bool down) {
  XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
  XFlush(display_);
}

void XClient::instant_click(unsigned number) {
  // Press and release go out with no pause between them, unlike in tap, so the program may find
  // both waiting at once.
  XTestFakeButtonEvent(display_, number, True, CurrentTime);
  XTestFakeButtonEvent(display_, number, False, CurrentTime);
  XSync(display_, False);
}

void XClient::close(WindowId w) {
  // Sends the message a window manager sends for its close button. The program gets to answer it
  // in its own way, which destroying the window from outside would not allow.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, w, False, NoEventMask, &e);
  XFlush(display_);
}

// --- Processes ----------------------------------------------------------------------------------

Background::Background(const std::vector<std::string>& argv, const std::string& directory,
                       const std::vector<std::string>& settings, const std::string& out_path,
                       const std::string& err_path) {
  // Copies, because exec wants pointers to changeable text. They are made before the fork, so the
  // child need not build them.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environment_with(settings);
  std::vector<char*> arg_pointers = pointers(args);
  std::vector<char*> env_pointers = pointers(env);
  pid_ = fork();
  if (pid_ == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative output path counts from the test's folder and not from
    // the child's.
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // The program is looked up on the PATH of the test itself; a PATH among the settings reaches
    // the child but does not steer this search. Code 127 means it could not be started, 126 that
    // its files or folder failed.
    execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    _exit(127);
  }
  // A failed fork counts as ended, which keeps the other methods from signalling or waiting for a
  // process that never was.
  if (pid_ < 0) ended_ = true;
}

Background::~Background() {
  if (ended_ || pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // Reaps the child, so that it does not remain as a zombie.
  wait4(pid_, &status, 0, &usage_);
}

void Background::stop() {
  // A stopped child still counts as running, since running does not ask wait4 about stops.
  if (!ended_ && pid_ > 0) kill(pid_, SIGSTOP);
}

void Background::go_on() {
  if (!ended_ && pid_ > 0) kill(pid_, SIGCONT);
}

bool Background::running() {
  if (ended_) return false;
  int status = 0;
  // This call also reaps a child that has ended and fills in its resource use. ended_ is set right
  // after it, because the number may then belong to another process.
  const pid_t got = wait4(pid_, &status, WNOHANG, &usage_);
  if (got == 0) return true;
  ended_ = true;
  status_ = got == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

int Background::wait(double seconds) {
  const auto start = Clock::now();
  // A descriptor of the process becomes readable when it ends: the wait ends with it, not at
  // the next look.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  while (running()) {
    const double left = seconds - seconds_since(start);
    if (left <= 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      wait4(pid_, &status, 0, &usage_);
      ended_ = true;
      // A child killed for lateness has no exit code of its own, so the result is -1.
      status_ = -1;
      break;
    }
    if (process >= 0) {
      pollfd p{process, POLLIN, 0};
      // With 0.25 s left this waits 251 ms, with 12 s left 1001 ms. The extra 1 keeps a rest below
      // a millisecond from becoming a poll of 0 that spins.
      poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (process >= 0) close(process);
  return status_;
}

CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& settings, double seconds) {
  CommandResult result;
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environment_with(settings);
  std::vector<char*> arg_pointers = pointers(args);
  std::vector<char*> env_pointers = pointers(env);
  int out[2], err[2];
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    _exit(127);
  }
  // The parent's write ends must go, or the loop below would never see either output end.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  const auto start = Clock::now();
  bool out_open = true, err_open = true, late = false;
  // Both outputs are read in the same loop: a child that fills one pipe while the parent waits on
  // the other would hang.
  while (out_open || err_open) {
    // poll passes over a descriptor of -1 and leaves its revents at 0, so a closed output is not
    // read again.
    pollfd p[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
    poll(p, 2, 50);
    if (p[0].revents != 0) out_open = drain(out[0], result.out);
    if (p[1].revents != 0) err_open = drain(err[0], result.err);
    if (seconds_since(start) > seconds) {
      late = true;
      kill(pid, SIGKILL);
      break;
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A late run gives -1 even if the child managed to exit just before the kill.
  result.status = !late && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  // Without a PATH the usual two system folders are searched. Empty elements, which a shell takes
  // for the current folder, are skipped.
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// --- /proc --------------------------------------------------------------------------------------

double process_cpu_seconds(pid_t pid) {
  // Each thread's time on a processor, in nanoseconds, is the first field of its schedstat.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  // No such folder means the process is gone; -1 tells that apart from a process that has used no
  // time.
  if (dir == nullptr) return -1.0;
  double total = 0.0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    unsigned long long ns = 0;
    // Two threads with 2,500,000 and 500,000 ns add up to 0.003 s. A thread that ends between the
    // listing and the read adds nothing.
    if (in >> ns) total += static_cast<double>(ns) * 1e-9;
  }
  closedir(dir);
  return total;
}

long process_status_kb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // The colon makes the whole name match, so a field that merely begins with the same letters is
    // not taken.
    if (line.rfind(field + ":", 0) != 0) continue;
    // For "VmRSS:" followed by blanks and "1234 kB", strtol skips the blanks and stops at the
    // unit, giving 1234.
    return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace testing_support
