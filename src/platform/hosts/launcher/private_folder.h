// The folder a run works in: made fresh for it, its current folder while it lives, removed at
// its end. Platform-internal.
//
// The program makes its working files in its current folder. So that nothing of the user's is
// ever among them, every run (but the web page's, whose folder is in memory) works in a folder
// of its own under $TMPDIR (or $XDG_RUNTIME_DIR, or /tmp), named quintral-<process id>-XXXXXX, mode
// 0700, which holds nothing but the working files. The run keeps it locked (flock) for its whole
// life. A run that was killed, or crashed, leaves its folder behind; the next start removes such
// folders: its own kind only (that name, a real folder, not a link, holding nothing but regular
// files directly inside it on its own device), the same user's only, and only when no run holds
// its lock and its process is gone. A folder that holds anything else (a folder, a mount, a link,
// a device, a FIFO) is not one a run left: it stays as it is, untouched, and the start goes on.
#pragma once

#include <string>
#include <vector>

namespace machine {

class PrivateFolder {
 public:
  // Removes the stale folders, then makes the run's own and goes into it. Throws
  // RunTimeFailure (machine/run_end.h) when it cannot be made or gone into.
  PrivateFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Goes back to the folder the run started in and removes the private folder with the files
  // in it, never following a link nor going into a folder or a mount; a folder that cannot be
  // removed is reported (report_failure, machine/run_end.h). Once; the destructor does it when
  // leave() was not called.
  void leave();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int folder_ = -1;        // the folder itself, locked
  int start_folder_ = -1;  // where the run started
};

// The base folders of the private folders, in the order they are tried: $TMPDIR when it is
// set, $XDG_RUNTIME_DIR, then the system's (/tmp); without $TMPDIR the system's, then
// $XDG_RUNTIME_DIR. A start that cannot use the first says so in a line and works in the next.
std::vector<std::string> private_folders_bases();
// The first of them.
std::string private_folders_base();
// Removes, inside base, the folders that runs left behind (see above); the others stay.
void remove_stale_private_folders(const std::string& base);

}  // namespace machine
