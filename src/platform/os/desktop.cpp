/*
 * Folders are looked up anew on each call, in the environment or, for the temporary one, in a
 * constant of the C library; an empty string means that none is known. pictures_folder() follows
 * config_home() to user-dirs.dirs and passes its text down through the parsers of file, line and
 * quoted value. run_apart() forks, reads the trial's text back through a pipe under one deadline,
 * and judges by that text and the exit status whether the trial returned.
 */
#include "platform/os/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/os/input_file.h"

namespace os {
namespace {

std::string absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string home() { return absolute_variable("HOME"); }

// The value of a line of user-dirs.dirs, NAME="$HOME/..." or NAME="/...", its shell escapes
// undone; empty when the line is not of that form or names no folder of its own (the home itself
// means the folder is not used).
std::string user_dir_value(std::string_view value) {
  // The size test keeps a lone quote from passing as both the opening and the closing one.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    // A backslash gives way to the character after it, unless only the closing quote follows; then
    // it stays.
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    text += value[i];
  }
  std::string folder;
  if (text.rfind("$HOME/", 0) == 0) {
    if (home().empty()) return {};
    // substr(5) keeps the slash: with HOME=/home/u, $HOME/Art becomes /home/u/Art.
    folder = home() + text.substr(5);
  } else if (!text.empty() && text[0] == '/') {
    folder = text;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Without its trailing slashes, $HOME/ compares equal to the home.
  return folder == home() ? std::string() : folder;
}

}  // namespace

bool standard_error_unseen() { return ::isatty(STDERR_FILENO) == 0; }

std::string config_home() {
  if (std::string folder = absolute_variable("XDG_CONFIG_HOME"); !folder.empty()) return folder;
  return home().empty() ? std::string() : home() + "/.config";
}

namespace {

// The text of xdg-user-dirs' file, read as the reader reads its inputs (a plain file only, at
// most 64 KiB: the file is a few lines); empty when there is none or it cannot be read.
std::string user_dirs_text(const std::string& path) {
  InputFile file;
  std::string error;
  if (!file.open(path, error) || file.size() > 65536) return {};
  std::string text(static_cast<std::size_t>(file.size()), '\0');
  if (!file.read_at(0, text.data(), text.size(), error)) return {};
  return text;
}

// The folder that the file's XDG_PICTURES_DIR line names; empty when none does.
std::string pictures_dir_of(std::string_view text) {
  std::string found;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    // The carriage return goes too, or the closing quote of a CR LF line would not come last and
    // user_dir_value() would refuse it.
    const std::size_t end = line.find_last_not_of(" \t\r");
    const std::string_view entry = line.substr(start, end - start + 1);
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    // The last line that sets it counts, as when the shell reads the file.
    if (entry.substr(0, key.size()) == key) found = user_dir_value(entry.substr(key.size()));
  }
  return found;
}

}  // namespace

std::string pictures_folder() {
  if (const std::string config = config_home(); !config.empty()) {
    const std::string found = pictures_dir_of(user_dirs_text(config + "/user-dirs.dirs"));
    if (!found.empty()) return found;
  }
  return home().empty() ? std::string() : home() + "/Pictures";
}

std::string runtime_folder() { return absolute_variable("XDG_RUNTIME_DIR"); }

std::string system_temporary_folder() { return P_tmpdir; }

bool make_folders(const std::string& path, std::string& error) {
  // Each longer prefix is made in turn: for /a/b first /a, then, once find gives npos, /a/b
  // itself. Starting at 1 passes over the root's slash.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = std::strerror(errno);
      return false;
    }
    if (at == std::string::npos) break;
  }
  // mkdir gives EEXIST for a plain file as well, so this look settles whether the path is a
  // folder; a link to one passes.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = ::stat(path.c_str(), &info) != 0 ? std::strerror(errno) : "not a folder";
    return false;
  }
  return true;
}

TrialEnd run_apart(std::string (*trial)(), double seconds) {
  TrialEnd end;
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) {
    end.crash = std::string("it could not be started: ") + std::strerror(errno);
    return end;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
      ::dup2(nowhere, STDOUT_FILENO);
      ::dup2(nowhere, STDERR_FILENO);
    }
    // The mark shows that trial() returned, even with an empty string: a library that calls
    // exit(0) inside it leaves status 0 but no mark.
    const std::string said = "answer:" + trial();
    [[maybe_unused]] const ssize_t ignored = ::write(answer[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(answer[1]);
  if (child < 0) {
    ::close(answer[0]);
    end.crash = std::string("it could not be started: ") + std::strerror(errno);
    return end;
  }
  std::string said;
  bool in_time = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Rounded down to whole milliseconds, so less than one left counts as none. poll thus never
    // gets a negative timeout, which would wait without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      in_time = false;
      break;
    }
    pollfd p{answer[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char bytes[512];
    const ssize_t got = ::read(answer[0], bytes, sizeof bytes);
    // The end comes when the last write end closes; this process closed its own after the fork, so
    // the child's exit or crash ends the loop before the deadline.
    if (got == 0) break;
    if (got > 0) said.append(bytes, static_cast<std::size_t>(got));
    else if (errno != EINTR && errno != EAGAIN) break;
  }
  ::close(answer[0]);
  // Killed first, or waitpid could wait on a trial that hangs.
  if (!in_time) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  constexpr std::string_view mark = "answer:";
  if (in_time && WIFEXITED(status) && WEXITSTATUS(status) == 0 && said.rfind(mark, 0) == 0) {
    end.answered = true;
    end.answer = said.substr(mark.size());
  } else if (!in_time) {
    // Tested before the signal case, which would report the SIGKILL sent above as a crash.
    char text[48];
    std::snprintf(text, sizeof text, "no answer within %g s", seconds);
    end.crash = text;
  } else if (WIFSIGNALED(status)) {
    end.crash = strsignal(WTERMSIG(status));
  } else {
    // Status 0 lands here when the child exited without sending the mark.
    end.crash =
        "it ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return end;
}

}  // namespace os
