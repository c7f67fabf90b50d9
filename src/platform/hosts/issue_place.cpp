/*
 * Settles which data file a run reads and, on request, gives the run a temporary working folder
 * with a copy of it. find_issue tries its places in order and stops at the first where something
 * exists, even if that turns out unreadable; errors leave as IssueError carrying the exit status.
 * PrivateFolder then changes the current folder of the whole process, so a relative path means
 * something else while it lives. That is why the issue is copied before the change and the
 * starting folder is held open for the way back.
 */
#include "platform/hosts/issue_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/dos/dos_names.h"

// The installed copy's place comes from the build (the install prefix); a build that sets none
// has no installed copy.
#ifndef QUINTRAL_INSTALLED_ISSUE
#define QUINTRAL_INSTALLED_ISSUE ""
#endif

namespace machine {
namespace {

// Both the name looked for in the current folder and the name given to the copy in the private
// folder, so the two stay equal.
constexpr const char* issue_name = "quintra2.dat";

// The folding of "." and ".." works on the text alone, without following links: "a/../b" in
// /home/x gives /home/x/b. On an error the path comes back as it was given.
std::string absolute_text(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

// The error_code form does not throw, so a current folder that has been removed cannot replace the
// message being built with another failure.
std::string current_folder_text() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string("the current folder") : here.string();
}

// Opens the file for reading without waiting (a named pipe would block the open) and checks
// that it is a plain file. Returns the descriptor, or -1 with the reason.
int open_plain_file(const std::string& path, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file checked is the very one the caller
  // goes on to read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a plain file";
    ::close(fd);
    return -1;
  }
  return fd;
}

// Throws IssueError when the file cannot be read as the issue.
void check_readable(const std::string& path, int status) {
  std::string reason;
  const int fd = open_plain_file(path, reason);
  if (fd < 0) throw IssueError("cannot read the issue " + absolute_text(path) + ": " + reason, status);
  ::close(fd);
}

// Whether something is at the path: nullopt when nothing is, else an empty text, or the reason
// it cannot be looked at.
std::optional<std::string> look_at(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return std::string{};
  // ENOTDIR means a part of the path is a file, so nothing can be there and the search goes on.
  // Other errors, such as a folder that may not be searched, end it.
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  return std::string(std::strerror(errno));
}

// Device and inode together identify a file, so another spelling or a link to it still matches.
// False when either cannot be looked at.
bool same_file(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of 0 bytes sets no errno, and the caller builds its message from errno.
      if (put == 0) errno = ENOSPC;
      return false;
    }
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

// Copies the issue to a new file; the reason when it fails.
std::string copy_issue(const std::string& from, const std::string& to) {
  std::string reason;
  const int in = open_plain_file(from, reason);
  if (in < 0) return reason;
  // O_EXCL makes the open fail if the name already exists, so nothing is overwritten.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    reason = std::strerror(errno);
    ::close(in);
    return reason;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0 || !write_all(out, buffer, static_cast<std::size_t>(got < 0 ? 0 : got))) {
      reason = std::strerror(errno);
      break;
    }
    if (got == 0) break;
  }
  // A delayed write error may show only at close; an earlier reason is kept. A partial copy stays
  // behind for the caller to remove.
  if (::close(out) != 0 && reason.empty()) reason = std::strerror(errno);
  ::close(in);
  return reason;
}

}  // namespace

std::string installed_issue_path() { return QUINTRAL_INSTALLED_ISSUE; }

FoundIssue find_issue(const std::string& option, const std::string& installed) {
  const std::optional<std::string> here = host_path_for(issue_name);
  if (!option.empty()) {
    check_readable(option, 2);
    return FoundIssue{option, here && same_file(option, *here)};
  }
  // Tests the optional, not its text: an empty text also enters here and means the file exists.
  if (const auto problem = look_at(*here)) {
    if (!problem->empty())
      throw IssueError("cannot read the issue " + absolute_text(*here) + ": " + *problem, 3);
    check_readable(*here, 3);
    return FoundIssue{*here, true};
  }
  if (!installed.empty()) {
    if (const auto problem = look_at(installed)) {
      if (!problem->empty())
        throw IssueError("cannot read the issue " + installed + ": " + *problem, 3);
      check_readable(installed, 3);
      return FoundIssue{installed, false};
    }
  }
  std::string line = std::string("cannot find the issue ") + issue_name + ": not in the current folder (" +
                     current_folder_text() + ")";
  if (!installed.empty()) line += " nor at " + installed;
  throw IssueError(line + "; name it with --issue FILE", 3);
}

bool current_folder_writable() { return ::access(".", W_OK | X_OK) == 0; }

// The destructor does not run when a constructor throws, so each failure after the folder is made
// has to go through leave() here.
PrivateFolder::PrivateFolder(const std::string& issue) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string base = tmpdir != nullptr && *tmpdir != '\0' ? absolute_text(tmpdir) : "/tmp";
  std::string name = base + "/quintral-XXXXXX";
  if (::mkdtemp(name.data()) == nullptr)
    throw IssueError("cannot make a private working folder in " + base + ": " + std::strerror(errno), 3);
  path_ = name;
  // Opened before chdir, as "." would afterwards be the private folder.
  start_folder_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string reason = copy_issue(issue, path_ + "/" + issue_name);
  if (reason.empty() && ::chdir(path_.c_str()) != 0) reason = std::strerror(errno);
  if (!reason.empty()) {
    leave();
    throw IssueError("cannot copy the issue " + absolute_text(issue) + " to a private working folder in " +
                         base + ": " + reason, 3);
  }
}

PrivateFolder::~PrivateFolder() { leave(); }

void PrivateFolder::leave() {
  // An empty path_ means no folder is held, so a second call, such as the destructor's after
  // leave(), does nothing.
  if (path_.empty()) return;
  // Steps out before the removal, so the process is not left in a deleted folder; "/" serves when
  // the start cannot be reached.
  if (start_folder_ < 0 || ::fchdir(start_folder_) != 0) {
    [[maybe_unused]] const int ignored = ::chdir("/");
  }
  if (start_folder_ >= 0) ::close(start_folder_);
  start_folder_ = -1;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  if (error)
    std::fprintf(stderr, "quintral: cannot remove the working folder %s: %s\n", path_.c_str(),
                 error.message().c_str());
  path_.clear();
}

}  // namespace machine
