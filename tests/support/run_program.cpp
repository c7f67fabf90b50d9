/*
 * Starts a program with its standard streams on pipes, feeds it input and gathers its output until
 * it ends. The constructor forks; from then on wait_until and finish drive collect, which does one
 * round of poll, read and write on the pipes still open. A descriptor of -1 means closed, and
 * after finish a pid_ of -1 means the child has been reaped. Output is read only inside these
 * calls, so a child that writes a lot stands still between them once its pipe is full.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

void close_pipe(int fds[2]) {
  if (fds[0] >= 0) close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
}

}  // namespace

RunningProgram::RunningProgram(const Launch& launch)
    : input_(launch.input), keep_input_open_(launch.keep_input_open) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("ULTRASND=", 0) == 0 || entry.rfind("BLASTER=", 0) == 0) continue;
    env.push_back(entry);
  }
  for (const std::string& e : launch.environment) env.push_back(e);

  std::vector<std::string> argv_strings{launch.binary};
  argv_strings.insert(argv_strings.end(), launch.arguments.begin(), launch.arguments.end());
  // The pointers lead into argv_strings and env, which must not grow or go away before execve.
  // Both are made before the fork, so the child has no memory to allocate for them.
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    close_pipe(in), close_pipe(out), close_pipe(err);
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(launch.input_fd >= 0 ? launch.input_fd : in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child drops its copy of the input's write end too; holding it, the child would never see
    // the end of its own input.
    close_pipe(in), close_pipe(out), close_pipe(err);
    if (launch.input_fd > 2) close(launch.input_fd);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The groups go first: once setuid has given up root, the process may no longer change them.
    if (launch.as_nobody &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    if (chdir(launch.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  // While the parent held a write end itself, a read would not report the end of the output when
  // the child exits.
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (input_.empty() && !keep_input_open_) {
    close(in_);
    in_ = -1;
  } else {
    // A write that does not block takes what fits in the pipe, so a long input cannot hold up the
    // reading of output that the child is waiting to write.
    fcntl(in_, F_SETFL, O_NONBLOCK);
  }
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) close(fd);
}

bool RunningProgram::collect(int timeout_ms) {
  if (out_ < 0 && err_ < 0) return false;
  pollfd fds[3];
  int n = 0;
  int out_slot = -1, err_slot = -1, in_slot = -1;
  if (out_ >= 0) {
    fds[n] = {out_, POLLIN, 0};
    out_slot = n++;
  }
  if (err_ >= 0) {
    fds[n] = {err_, POLLIN, 0};
    err_slot = n++;
  }
  if (in_ >= 0 && written_ < input_.size()) {
    fds[n] = {in_, POLLOUT, 0};
    in_slot = n++;
  }
  if (poll(fds, static_cast<nfds_t>(n), timeout_ms) < 0) return errno == EINTR;
  char buffer[65536];
  auto drain = [&](int slot, int& fd, std::string& into) {
    // A hang-up sets revents as well; read then gives 0 and the descriptor is closed for good.
    if (slot < 0 || fds[slot].revents == 0) return;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      return;
    }
    close(fd);
    fd = -1;
  };
  drain(out_slot, out_, result_.out);
  drain(err_slot, err_, result_.err);
  if (in_slot >= 0 && fds[in_slot].revents != 0) {
    const ssize_t put = write(in_, input_.data() + written_, input_.size() - written_);
    if (put > 0) written_ += static_cast<std::size_t>(put);
    if (put < 0 || (written_ == input_.size() && !keep_input_open_)) {
      close(in_);
      in_ = -1;
    }
  }
  return true;
}

bool RunningProgram::wait_until(const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is looked at before the clock, so one that already holds succeeds even with 0
  // seconds.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The outputs closed: the child is ending, and the condition may still come true (a file
    // it leaves), so the wait goes on without reading.
    if (!collect(20)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool RunningProgram::wait_for_output(const std::string& text, double seconds) {
  return wait_until([&] { return result_.out.find(text) != std::string::npos; }, seconds);
}

void RunningProgram::send(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

ProgramResult RunningProgram::finish(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  if (in_ >= 0 && written_ >= input_.size() && !keep_input_open_) {
    close(in_);
    in_ = -1;
  }
  while (collect(100)) {
    if (seconds > 0 && std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      result_.killed = true;
      break;
    }
  }
  if (in_ >= 0) close(in_);
  in_ = -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The child is reaped and its number may be used again, so neither send nor the destructor may
  // signal it now.
  pid_ = -1;
  // An exit with code 3 gives status 3 and signal 0; an end by SIGKILL gives status -1 and signal
  // 9.
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result_;
}

ProgramResult run_program(const std::vector<std::string>& arguments, const std::string& directory,
                          const std::vector<std::string>& environment, const std::string& input) {
  Launch launch;
  launch.arguments = arguments;
  launch.directory = directory;
  launch.environment = environment;
  launch.input = input;
  return RunningProgram(launch).finish();
}

}  // namespace testing_support
