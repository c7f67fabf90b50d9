#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

// ctest runs every test case as a process of its own, side by side: a file or folder of a case
// carries the case's name, so that two cases never share one.
std::string of_this_case(const std::string& name) {
  std::string unique = name;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    unique += std::string("@") + info->test_suite_name() + "." + info->name();
    for (char& c : unique)
      if (c == '/') c = '_';
  }
  return unique;
}

void close_pipe(int fds[2]) {
  if (fds[0] >= 0) close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& arguments, const std::string& directory,
                          const std::vector<std::string>& environment, const std::string& input) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("ULTRASND=", 0) == 0 || entry.rfind("BLASTER=", 0) == 0) continue;
    env.push_back(entry);
  }
  for (const std::string& e : environment) env.push_back(e);

  std::vector<std::string> argv_strings{QUINTRAL_BINARY};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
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
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close_pipe(in), close_pipe(out), close_pipe(err);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);

  ProgramResult result;
  std::size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buffer[65536];
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int out_slot = -1, err_slot = -1, in_slot = -1;
    if (out_open) { fds[n] = {out[0], POLLIN, 0}; out_slot = n++; }
    if (err_open) { fds[n] = {err[0], POLLIN, 0}; err_slot = n++; }
    if (in[1] >= 0) { fds[n] = {in[1], POLLOUT, 0}; in_slot = n++; }
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int slot, int fd, std::string& into, bool& open) {
      if (slot < 0 || fds[slot].revents == 0) return;
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) open = false;
      else into.append(buffer, static_cast<std::size_t>(got));
    };
    drain(out_slot, out[0], result.out, out_open);
    drain(err_slot, err[0], result.err, err_open);
    if (in_slot >= 0 && fds[in_slot].revents != 0) {
      const ssize_t put = write(in[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if (put < 0 || written == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string make_scratch_directory(const std::string& name) {
  const std::string unique = of_this_case(name);
  const std::filesystem::path dir = std::filesystem::path(QUINTRAL_BUILD_DIR) / "test-scratch" / unique;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string write_script(const std::string& name, const std::string& text) {
  const std::filesystem::path dir = std::filesystem::path(QUINTRAL_BUILD_DIR) / "test-scratch" / "scripts";
  std::filesystem::create_directories(dir);
  const std::string unique = of_this_case(name);
  const std::filesystem::path path = dir / (unique + ".txt");
  std::ofstream(path) << text;
  return path.string();
}

InDirectory::InDirectory(const std::string& directory)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(directory);
}

InDirectory::~InDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
