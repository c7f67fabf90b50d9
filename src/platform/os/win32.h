// What the Windows forms of the os library share (and the Windows forms of the rooms above, where
// they meet Win32 themselves): UTF-8 text to and from wide strings, paths as Win32 takes them
// literally, descriptors for handles and Win32's errors as errno. Windows only.
#pragma once

#ifndef _WIN32
#error "platform/os/win32.h is for the Windows build"
#endif

#include <windows.h>

#include <string>
#include <string_view>

namespace os::win32 {

// The UTF-8 text as UTF-16; false (errno EILSEQ) when it is not UTF-8.
bool wide(std::string_view utf8, std::wstring& out);
// The UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string utf8(std::wstring_view text);

// The path as Win32 takes it literally: absolute (against the current folder), '/' read as '\',
// "." and ".." taken out, with the \\?\ prefix (\\?\UNC\ for a share); a path that is only a
// device's name (NUL, CON, CONIN$, CONOUT$, AUX, PRN, COM1..9, LPT1..9, in any case) becomes
// \\.\NAME. False with errno (ENOENT for an empty path, EILSEQ for one that is not UTF-8).
bool system_path(const std::string& path, std::wstring& out);
// The folder part of a system path (without its last '\' and name).
std::wstring folder_of(const std::wstring& system_path);

// A descriptor for the handle (the handle is then the descriptor's); -1 with errno, the handle
// closed.
int descriptor_for(HANDLE handle, int flags);
// The handle of a descriptor; INVALID_HANDLE_VALUE with errno EBADF for none.
HANDLE handle_of(int fd);

// The user's known folder (FOLDERID_...) as UTF-8; empty when Windows names none.
std::string known_folder(const GUID& which);

// True when the standard stream (STD_INPUT_HANDLE, ...) has no handle, or one that leads nowhere:
// a program of the window subsystem started from the Start menu has none.
bool stream_missing(DWORD which);

// Sets errno for the Win32 error and keeps it for error_text(); returns false, for a caller to
// return.
bool fail(DWORD code);
inline bool fail() { return fail(GetLastError()); }
// The words of a Win32 error, without the full stop.
std::string error_words(DWORD code);

}  // namespace os::win32
