// What the Windows forms of the os library share. Contract: win32.h.
#include "platform/os/win32.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwctype>
#include <vector>

#include "platform/os/files.h"

namespace os {
namespace win32 {
namespace {

// The last Win32 error that fail() turned into errno, and that errno, so that error_text() gives
// Windows' own words for it while errno still says it.
thread_local DWORD last_code = 0;
thread_local int last_errno = 0;

// Many codes share one errno: a sharing violation and a write-protected disk both give EACCES. The
// finer cause survives only in last_code, which error_text() reads. A code not listed gives EIO.
int errno_for(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE: return EPIPE;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE: return ELOOP;
    case ERROR_NO_UNICODE_TRANSLATION: return EILSEQ;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_PIPE_BUSY: return EAGAIN;
    default: return EIO;
  }
}

bool same_ignoring_case(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// True for the names Windows gives its devices in every folder.
bool is_device_name(std::wstring_view name) {
  // The whole name must match, whatever its letter case: nul and Com1 are devices, while COM0,
  // COM10 and NUL.txt are not.
  for (const wchar_t* device : {L"NUL", L"CON", L"CONIN$", L"CONOUT$", L"AUX", L"PRN"})
    if (same_ignoring_case(name, device)) return true;
  if (name.size() == 4 && name[3] >= L'1' && name[3] <= L'9')
    return same_ignoring_case(name.substr(0, 3), L"COM") ||
           same_ignoring_case(name.substr(0, 3), L"LPT");
  return false;
}

bool is_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The prefixed form of a full path (C:\..., \\server\share\...): its root and its names, with
// "." and ".." taken out as Win32 takes them out of any path it is given.
bool prefixed(std::wstring full, std::wstring& out) {
  std::wstring root;
  std::size_t rest_at = 0;
  if (full.rfind(L"\\\\?\\", 0) == 0) full.erase(0, 4);
  if (full.rfind(L"UNC\\", 0) == 0) full = L"\\" + full.substr(3);
  if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
    const std::size_t server_end = full.find(L'\\', 2);
    const std::size_t share_end =
        server_end == std::wstring::npos ? server_end : full.find(L'\\', server_end + 1);
    if (server_end == std::wstring::npos || server_end == 2) {
      errno = ENOENT;
      return false;
    }
    // Server and share together form the root, so that .. cannot climb out of the share. For
    // \\srv\pub\a, share_end is 9: the root gets srv\pub and the names start at 10.
    root = L"\\\\?\\UNC\\" +
           full.substr(2, share_end == std::wstring::npos ? std::wstring::npos : share_end - 2);
    rest_at = share_end == std::wstring::npos ? full.size() : share_end + 1;
  } else if (full.size() >= 2 && is_letter(full[0]) && full[1] == L':') {
    root = L"\\\\?\\" + full.substr(0, 2);
    rest_at = 2;
  } else {
    errno = ENOENT;
    return false;
  }
  std::vector<std::wstring> names;
  std::size_t at = rest_at;
  while (at <= full.size()) {
    std::size_t end = full.find(L'\\', at);
    if (end == std::wstring::npos) end = full.size();
    const std::wstring name = full.substr(at, end - at);
    if (name == L"..") {
      // At the root .. has nothing to remove and is ignored: C:\..\a\.\b\..\c becomes \\?\C:\a\c.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.push_back(name);
    }
    at = end + 1;
  }
  out = root;
  for (const std::wstring& name : names) out += L"\\" + name;
  // A drive's root keeps its backslash: "\\?\C:" alone names no folder.
  if (names.empty()) out += L"\\";
  return true;
}

// The drive ("C:") or the share ("\\\\server\\share") of a full path.
std::wstring root_of(std::wstring full) {
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) full = L"\\\\" + full.substr(8);
  else if (full.rfind(L"\\\\?\\", 0) == 0) full.erase(0, 4);
  if (full.size() >= 2 && full[1] == L':') return full.substr(0, 2);
  const std::size_t server_end = full.find(L'\\', 2);
  return full.substr(0, server_end == std::wstring::npos ? server_end
                                                         : full.find(L'\\', server_end + 1));
}

std::wstring current_folder() {
  std::wstring folder(MAX_PATH, L'\0');
  // The call returns the length without the terminator when the folder fits, otherwise the size
  // needed with it. After growing it asks again, since the folder may have changed meanwhile.
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (n == 0) return {};
    if (n < folder.size()) {
      folder.resize(n);
      return folder;
    }
    folder.resize(n);
  }
}

}  // namespace

bool wide(std::string_view utf8, std::wstring& out) {
  out.clear();
  if (utf8.empty()) return true;
  if (utf8.size() > INT_MAX) return fail(ERROR_FILENAME_EXCED_RANGE);
  const int size = static_cast<int>(utf8.size());
  // The first call only counts. The length is passed, so no terminator is counted and an embedded
  // null is kept for system_path() to refuse; malformed UTF-8 fails instead of being replaced.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return fail(ERROR_NO_UNICODE_TRANSLATION);
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
  return true;
}

// Unlike wide(), it records no error: text that is empty, too long or not convertible gives an
// empty string.
std::string utf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

bool system_path(const std::string& path, std::wstring& out) {
  if (path.empty()) return fail(ERROR_FILE_NOT_FOUND);
  std::wstring given;
  if (!wide(path, given)) return false;
  // Win32 calls read a path up to its first null, so a longer one would silently name another
  // file.
  if (given.find(L'\0') != std::wstring::npos) return fail(ERROR_INVALID_NAME);
  if (given.rfind(L"\\\\?\\", 0) == 0 || given.rfind(L"\\\\.\\", 0) == 0) {
    out = given;
    return true;
  }
  for (wchar_t& c : given)
    if (c == L'/') c = L'\\';
  // Tested on the whole text before any folder is put in front: nul becomes \\.\nul, but C:\nul
  // goes through prefixed() and is then an ordinary file name.
  if (is_device_name(given)) {
    out = L"\\\\.\\" + given;
    return true;
  }
  const bool share = given.size() >= 2 && given[0] == L'\\' && given[1] == L'\\';
  const bool drive = given.size() >= 2 && is_letter(given[0]) && given[1] == L':';
  // prefixed() sets only errno; fail() also records a Win32 code, so that error_text() does not
  // use an older one, and returns false.
  if (share || (drive && given.size() >= 3 && given[2] == L'\\'))
    return prefixed(given, out) || fail(ERROR_INVALID_NAME);
  std::wstring base;
  if (drive) {
    // "D:name": against that drive's current folder.
    const std::wstring drive_only = given.substr(0, 2);
    wchar_t full[MAX_PATH];
    const DWORD n = GetFullPathNameW(drive_only.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) return fail();
    base = full;
    given.erase(0, 2);
  } else {
    base = current_folder();
    if (base.empty()) return fail();
    // "\name": against the current folder's drive or share.
    if (!given.empty() && given[0] == L'\\') base = root_of(base);
  }
  return prefixed(base + L"\\" + given, out) || fail(ERROR_INVALID_NAME);
}

std::wstring folder_of(const std::wstring& system_path) {
  const std::size_t slash = system_path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : system_path.substr(0, slash);
}

// Takes over the handle in both outcomes: on success closing the descriptor closes it, on failure
// it is closed here. The caller must not close it.
int descriptor_for(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    last_code = 0;
    return -1;
  }
  return fd;
}

// The handle still belongs to the descriptor and must not be closed by itself. The runtime answers
// -2 for a standard stream with nothing behind it.
HANDLE handle_of(int fd) {
  const intptr_t handle = fd >= 0 ? _get_osfhandle(fd) : -1;
  if (handle == -1 || handle == -2) {
    errno = EBADF;
    // errno_for() can also give EBADF, so a code left from an earlier failure would make
    // error_text() use that failure's words.
    last_code = 0;
    return INVALID_HANDLE_VALUE;
  }
  return reinterpret_cast<HANDLE>(handle);
}

bool fail(DWORD code) {
  last_code = code;
  last_errno = errno_for(code);
  errno = last_errno;
  return false;
}

std::string known_folder(const GUID& which) {
  wchar_t* folder = nullptr;
  std::string text;
  if (SHGetKnownFolderPath(which, 0, nullptr, &folder) == S_OK) text = utf8(folder);
  CoTaskMemFree(folder);
  return text;
}

bool stream_missing(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ||
         GetFileType(handle) == FILE_TYPE_UNKNOWN;
}

std::string error_words(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // English messages may not be installed, so a second try takes whatever language the system
  // finds.
  if (n == 0)
    n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0) return "Windows error " + std::to_string(code);
  std::string words = utf8(std::wstring_view(text, n));
  LocalFree(text);
  // System messages end in a full stop and a line break, which would split a line that quotes
  // them.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.'))
    words.pop_back();
  return words;
}

}  // namespace win32

std::string error_text() {
  const int error = errno;
  // Windows' words count only while errno is still the one fail() set; once something else has
  // changed it, strerror speaks for the new value.
  if (win32::last_code != 0 && error == win32::last_errno)
    return win32::error_words(win32::last_code);
  return std::strerror(error);
}

}  // namespace os
