// Where a run finds its issue and the folder it works in. Platform-internal.
//
// The program opens "quintra2.dat" in its current folder and makes its working files there. A
// reader started anywhere finds its issue (the --issue file, else the current folder's, else
// the installed copy) and, unless that is the current folder's own issue in a folder it may
// write in, works in a private folder of its own that holds a copy of the issue and is removed
// when the run ends.
#pragma once

#include <stdexcept>
#include <string>

namespace machine {

// The issue could not be found or read: one line that says where the run looked, and the exit
// status (2 for the file of --issue, as for other host options; 3 otherwise).
struct IssueError : std::runtime_error {
  IssueError(const std::string& what, int exit_status)
      : std::runtime_error(what), status(exit_status) {}
  int status;
};

struct FoundIssue {
  std::string path;                // the file to read the issue from
  bool in_current_folder = false;  // it is the current folder's own quintra2.dat
};

// The installed copy, fixed at build time from the install prefix.
std::string installed_issue_path();

// The issue of a run. With option (the --issue file) not empty, that file and no other;
// otherwise quintra2.dat in the current folder, in any letter case, then the installed copy.
// A file that is there but cannot be read, or is not a plain file, ends the search. Throws
// IssueError.
FoundIssue find_issue(const std::string& option, const std::string& installed);

// True when the run may create and delete its working files in the current folder.
bool current_folder_writable();

// A folder of the run's own (mode 0700, made fresh under the system's temporary folder) that
// holds a copy of the issue as quintra2.dat and is the current folder while it lives. leave()
// (or the destructor) goes back to the folder the run started in and removes the private folder
// with everything in it.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::string& issue);  // throws IssueError
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  void leave();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int start_folder_ = -1;
};

}  // namespace machine
