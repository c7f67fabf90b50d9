// A virtual X server of a test's or a benchmark's own, and processes run beside it: what the
// runs of the real window need. No GoogleTest here, so that the benchmarks can use it too.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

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

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  rusage usage_{};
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
