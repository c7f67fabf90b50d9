// Where a run finds its issue. Platform-internal.
//
// The program reads "quintra2.dat" in its current folder. A reader started anywhere finds its
// issue (the --issue file, else the current folder's, else the installed copy), opens it for
// reading once and hands that descriptor to the DOS services (dos_files.h), which read the
// archive through it from the private folder the run works in (private_folder.h).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace machine {

// The issue could not be found or read: one line that says where the run looked, and the exit
// status (2 for the file of --issue, as for other host options; 3 otherwise).
struct IssueError : std::runtime_error {
  IssueError(const std::string& what, int exit_status)
      : std::runtime_error(what), status(exit_status) {}
  int status;
};

// The issue of a run, open read-only; the descriptor is closed with it.
class FoundIssue {
 public:
  FoundIssue() = default;
  FoundIssue(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~FoundIssue();
  FoundIssue(FoundIssue&& other) noexcept;
  FoundIssue& operator=(FoundIssue&& other) noexcept;

  const std::string& path() const { return path_; }  // as found: the option's text, say
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// The reader's own file, as the system knows it (empty when it cannot tell).
std::string running_executable();

// The places of the installed copy, in the order they are looked at, each once: beside the
// executable (its folder's ../share/quintral/quintra2.dat), then quintral/quintra2.dat in
// $XDG_DATA_HOME (by default ~/.local/share) and in each folder of $XDG_DATA_DIRS (by default
// /usr/local/share and /usr/share), then under the prefix the build was made for. Relative
// folders in those variables are not used. On Windows: quintra2.dat beside the executable (the
// zip's folder, the installer's), then in %LOCALAPPDATA%\Quintral.
std::vector<std::string> installed_issue_places(const std::string& executable);

// The issue of a run. With option (the --issue file) not empty, that file and no other;
// otherwise quintra2.dat in the current folder, in any letter case, then each installed place.
// A file that is there but cannot be read, or is not a plain file, ends the search. Throws
// IssueError; the line of an issue found nowhere lists every place looked at.
FoundIssue find_issue(const std::string& option, const std::vector<std::string>& installed);

}  // namespace machine
