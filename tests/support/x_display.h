// A virtual X server of a test's or a benchmark's own, a window manager on it, a client that
// reads windows back and sends real input, and processes run beside them: what the runs of the
// real window need. No GoogleTest here, so that the benchmarks can use it too; no X header
// either, so that its names stay out of the code that includes this.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace testing_support {

// Xvfb on a display number of its own (the server picks a free one), ended when this ends.
class VirtualX {
 public:
  // Starts the server with one screen of width x height pixels at 24 bits; waits at most
  // seconds for it to accept clients. When it cannot start, ok() is false and why() says why.
  explicit VirtualX(int width = 1920, int height = 1200, double seconds = 20.0);
  ~VirtualX();
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& why() const { return why_; }
  // The DISPLAY value of the server, ":N".
  const std::string& display() const { return display_; }
  // The environment settings a client of this server needs (DISPLAY, no Wayland session, SDL's
  // X11 driver).
  std::vector<std::string> client_environment() const;
  // The environment settings of the reader (or another program of the window host) run in a
  // window on this server: a client's, SDL's dummy audio (its thread pulls the sound in real
  // time, as a sound card would), and no sound card taken from the environment of the run.
  std::vector<std::string> reader_environment() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

// A process started in the background in a folder, with the current environment changed by
// settings ("NAME=value" sets, "NAME=" removes) and its standard output and error written to
// files; standard input is empty. Ended (SIGKILL) if it still runs when this ends.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::string& directory,
             const std::vector<std::string>& settings, const std::string& out_path,
             const std::string& err_path);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  // False once the process has ended (its status is then kept).
  bool running();
  // Waits at most seconds for the end: the exit status, or -1 when it did not exit by itself
  // in time (it is then killed) or ended by a signal.
  int wait(double seconds);
  // The resources the ended process used (valid after running() turned false or wait()).
  const rusage& usage() const { return usage_; }
  // Stops the process and lets it go on (SIGSTOP, SIGCONT): what reaches it meanwhile (input
  // events, say) is waiting for it all at once when it goes on.
  void stop();
  void go_on();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  rusage usage_{};
};

// Openbox, a window manager, on a virtual X server (Debian's openbox): frames with title bars
// and their buttons, maximising, full screen at a window's asking. Ended when this ends. When it
// cannot start, ok() is false and why() says why.
class WindowManager {
 public:
  explicit WindowManager(const VirtualX& x, double seconds = 10.0);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  std::unique_ptr<Background> process_;
  std::string why_;
};

// A client of a virtual X server: finds a window by its name, reads its pixels and properties
// back, and sends real input through the server's test extension (as a person's keyboard and
// mouse would).
class XClient {
 public:
  using WindowId = unsigned long;
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  bool ok() const { return display_ != nullptr; }

  // The viewable window of that name, or 0; waiting at most seconds while the process runs.
  WindowId find_window(const std::string& name = "Quintral");
  WindowId wait_for_window(Background& process, double seconds,
                           const std::string& name = "Quintral");
  // The window's pixels in the rectangle as 0xRRGGBB, row by row; empty when it cannot be read.
  std::vector<std::uint32_t> pixels(WindowId w, int x, int y, int width, int height);
  // The window's inside (without the frame a window manager puts around it), on the screen.
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Area area(WindowId w);
  // The numbers of the window's _NET_WM_ICON: width, height, then its pixels 0xAARRGGBB.
  std::vector<unsigned long> icon(WindowId w);
  // True once a window manager has announced itself on the screen.
  bool window_manager_running();
  // True once the window manager frames and shows a window that asks to be shown (a small one of
  // this client's, made and destroyed for it) within the seconds given: it has announced itself
  // some time before it takes windows (openbox on a busy machine).
  bool window_manager_maps_windows(double seconds);

  void focus(WindowId w);
  // A key by its X name ("space", "Return", "3", "y"): down or up, or both (tap).
  void key(const std::string& name, bool down);
  void tap(const std::string& name);
  // The pointer to the window's pixel (x, y); a button (1 left, 3 right) pressed or let go.
  void move(WindowId w, int x, int y);
  void button(unsigned number, bool down);
  // A press and its release at one instant, both handled by the server when this returns.
  void instant_click(unsigned number);
  // Asks the window to close, as its close button does.
  void close(WindowId w);

 private:
  WindowId search(WindowId w, const std::string& name);
  _XDisplay* display_;
};

struct CommandResult {
  int status = -1;  // exit status; -1 when it did not exit normally or in time
  std::string out;
  std::string err;
};
// Runs a command to its end, at most seconds, with the environment changed by settings.
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::vector<std::string>& settings = {}, double seconds = 30.0);

// True when a program of that name is found on PATH.
bool on_path(const std::string& program);

// Seconds of processor time (user and system, all threads) the process has used so far, from
// /proc; negative when it cannot be read.
double process_cpu_seconds(pid_t pid);
// A "kB" field of /proc/PID/status (VmRSS, VmHWM, RssAnon...) in kB; negative when absent.
long process_status_kb(pid_t pid, const std::string& field);

}  // namespace testing_support
