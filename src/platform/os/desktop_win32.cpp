// What the reader asks of the desktop session, on Windows: the user's known folders, the console's
// standard error, and a trial run in place. Contract: desktop.h.
#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

#include <filesystem>
#include <system_error>

#include "platform/os/desktop.h"
#include "platform/os/path_text.h"
#include "platform/os/win32.h"

namespace os {
// A program of the window subsystem started from the Start menu or Explorer has no standard
// error, nor one that leads anywhere (the parent's console is taken first, os/process.h).
bool standard_error_unseen() { return win32::stream_missing(STD_ERROR_HANDLE); }

// The user's roaming application data (%APPDATA%): where a Windows program keeps its settings.
std::string config_home() { return win32::known_folder(FOLDERID_RoamingAppData); }

std::string pictures_folder() { return win32::known_folder(FOLDERID_Pictures); }

// Windows has no folder of a session's own.
std::string runtime_folder() { return {}; }

std::string system_temporary_folder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  return text_of(std::filesystem::path(std::wstring(folder, length)));
}

// The folders under the user's profile are the user's alone already; a new one inherits that.
bool make_folders(const std::string& path, std::string& error) {
  std::error_code failed;
  std::filesystem::create_directories(path_of(path), failed);
  if (failed) {
    error = failed.message();
    return false;
  }
  return true;
}

// Windows starts no copy of a process: the trial runs in this one. The drivers that may crash as
// they start are those of Linux desktops, never tried here.
TrialEnd run_apart(std::string (*trial)(), double) {
  TrialEnd end;
  end.answered = true;
  end.answer = trial();
  return end;
}

}  // namespace os
