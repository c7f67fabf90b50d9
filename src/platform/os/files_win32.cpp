// The operating system's files on Win32. Contract: files.h.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/os/files.h"
#include "platform/os/win32.h"

namespace os {
namespace {

using win32::fail;

// FileDispositionInfoEx (Windows 10 1607 and later), which mingw-w64's headers hide behind a
// version they never reach.
constexpr auto disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One call reads or writes at most this much; the callers go on with the rest.
constexpr std::size_t most_at_once = std::size_t{1} << 30;

// What an open handle is. A device or a pipe is no file: it has no identity.
bool info_of_handle(HANDLE handle, FileInfo& info) {
  info = FileInfo{};
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return fail();
    info.kind = FileKind::other;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION f{};
  if (!GetFileInformationByHandle(handle, &f)) return fail();
  info.kind = (f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileKind::link
              : (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? FileKind::folder
                                                                       : FileKind::regular;
  info.id = {f.dwVolumeSerialNumber,
             static_cast<std::uint64_t>(f.nFileIndexHigh) << 32 | f.nFileIndexLow};
  info.size =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(f.nFileSizeHigh) << 32 | f.nFileSizeLow);
  return true;
}

HANDLE open_handle(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
  std::wstring name;
  if (!win32::system_path(path, name)) return INVALID_HANDLE_VALUE;
  const HANDLE handle =
      CreateFileW(name.c_str(), access, share_all, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) fail();
  return handle;
}

bool look(const std::string& path, DWORD flags, FileInfo& info) {
  // Asking for the attributes alone waits on no other opener's sharing.
  const HANDLE handle =
      open_handle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = info_of_handle(handle, info);
  const DWORD code = GetLastError();
  CloseHandle(handle);
  return ok || fail(code);
}

// Closes the handle and fails with the code.
int close_and_fail(HANDLE handle, DWORD code) {
  CloseHandle(handle);
  fail(code);
  return -1;
}

// Whether the error is one that an antivirus scanner or an indexer holding the file for a moment
// gives; the step is tried again a few times before it fails.
bool held_for_a_moment(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_LOCK_VIOLATION;
}

// The file of the handle takes a name of its own in its folder, so that its name is free at once
// though it stays until its last handle closes. Nothing is said when it cannot.
void rename_aside(HANDLE handle) {
  std::random_device random;
  wchar_t name[40];
  swprintf(name, 40, L".quintral-removed-%08x%08x", random(), random());
  const std::size_t length = wcslen(name);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(length * sizeof(wchar_t));
  std::copy(name, name + length, info->FileName);
  SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

}  // namespace

bool look_at(const std::string& path, FileInfo& info) {
  return look(path, FILE_FLAG_OPEN_REPARSE_POINT, info);
}

bool look_through(const std::string& path, FileInfo& info) { return look(path, 0, info); }

bool look_at(int fd, FileInfo& info) {
  const HANDLE handle = win32::handle_of(fd);
  return handle != INVALID_HANDLE_VALUE && info_of_handle(handle, info);
}

bool size_of(int fd, std::int64_t& size) {
  const HANDLE handle = win32::handle_of(fd);
  LARGE_INTEGER bytes{};
  if (handle == INVALID_HANDLE_VALUE) return false;
  if (!GetFileSizeEx(handle, &bytes)) return fail();
  size = bytes.QuadPart;
  return true;
}

int open_to_read(const std::string& path, bool follow_links, FileInfo& info) {
  // A folder opens too, to be told from a file that is missing.
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = open_handle(path, GENERIC_READ, OPEN_EXISTING, flags);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  if (!info_of_handle(handle, info)) return close_and_fail(handle, GetLastError());
  if (!follow_links && info.kind == FileKind::link)
    return close_and_fail(handle, ERROR_CANT_RESOLVE_FILENAME);
  return win32::descriptor_for(handle, _O_RDONLY);
}

int create_new(const std::string& path, bool, FileInfo& info) {
  // CREATE_NEW makes nothing where any name is, a link or a junction among them. WRITE_DAC, which
  // the owner of a file always has, lets keep_permissions set its rights; no DELETE, which would
  // keep every other program that does not share deleting (the C library's fopen) from opening it.
  const HANDLE handle = open_handle(path, GENERIC_READ | GENERIC_WRITE | WRITE_DAC, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  FileInfo made;
  const bool known = info_of_handle(handle, made);
  const DWORD code = GetLastError();
  if (known && made.kind == FileKind::regular) {
    info = made;
    return win32::descriptor_for(handle, 0);
  }
  // A device's name (NUL, CON) opens the device, which is there already.
  if (known && made.kind == FileKind::other) return close_and_fail(handle, ERROR_FILE_EXISTS);
  CloseHandle(handle);
  remove_file(path);
  fail(known ? ERROR_FILE_EXISTS : code);
  return -1;
}

int open_device_to_write(const std::string& path) {
  const HANDLE handle =
      open_handle(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    CloseHandle(handle);
    errno = EAGAIN;
    return -1;
  }
  return win32::descriptor_for(handle, 0);
}

int descriptor_named(std::string_view) { return -1; }

int copy_for_writing(int, bool& seekable) {
  seekable = false;
  errno = EBADF;
  return -1;
}

int duplicate(int fd) {
  const HANDLE handle = win32::handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    fail();
    return -1;
  }
  return win32::descriptor_for(copy, 0);
}

bool close(int fd) { return _close(fd) == 0; }

std::int64_t read_at(int fd, std::int64_t offset, void* buffer, std::size_t count) {
  const HANDLE handle = win32::handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (ReadFile(handle, buffer, static_cast<DWORD>(std::min(count, most_at_once)), &got, &at))
    return got;
  const DWORD code = GetLastError();
  if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
  fail(code);
  return -1;
}

std::int64_t write_at(int fd, std::int64_t offset, const void* bytes, std::size_t count) {
  const HANDLE handle = win32::handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  // A write at an offset moves the handle's position on Windows: it is put back, for the writes
  // in order that may follow.
  LARGE_INTEGER position{};
  const bool kept = SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) != 0;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD put = 0;
  const bool ok =
      WriteFile(handle, bytes, static_cast<DWORD>(std::min(count, most_at_once)), &put, &at) != 0;
  const DWORD code = GetLastError();
  if (kept) SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  if (!ok) {
    fail(code);
    return -1;
  }
  return put;
}

std::int64_t write_next(int fd, const void* bytes, std::size_t count) {
  const HANDLE handle = win32::handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  DWORD put = 0;
  if (WriteFile(handle, bytes, static_cast<DWORD>(std::min(count, most_at_once)), &put, nullptr))
    return put;
  fail();
  return -1;
}

void keep_permissions(int fd, const std::string& replaced, const FileInfo&) {
  // Only rights set on the file itself (protected from its folder's) are its own; the new file
  // has its folder's as the old one had otherwise.
  std::wstring name;
  const HANDLE handle = win32::handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE || !win32::system_path(replaced, name)) return;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL rights = nullptr;
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &rights, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (rights != nullptr && GetSecurityDescriptorControl(descriptor, &control, &revision) &&
      (control & SE_DACL_PROTECTED) != 0)
    SetSecurityInfo(handle, SE_FILE_OBJECT,
                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                    nullptr, rights, nullptr);
  LocalFree(descriptor);
}

bool rename_over(const std::string& from, const std::string& to) {
  std::wstring old_name, new_name;
  if (!win32::system_path(from, old_name) || !win32::system_path(to, new_name)) return false;
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(old_name.c_str(), new_name.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD code = GetLastError();
    if (attempt == 10 || !held_for_a_moment(code)) return fail(code);
    Sleep(20);
  }
}

bool remove_file(const std::string& path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
    handle = open_handle(path, DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    const DWORD code = GetLastError();
    if (handle == INVALID_HANDLE_VALUE && (attempt == 10 || !held_for_a_moment(code))) return false;
    if (handle == INVALID_HANDLE_VALUE) Sleep(20);
  }
  // Its attributes alone (its identity would cost a query of the volume).
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    CloseHandle(handle);
    errno = EISDIR;
    return false;
  }
  // With POSIX semantics the name goes at once, while the file may stay open; where the system
  // cannot (FAT, Windows before 10), the file takes another name first, then goes when its last
  // handle closes.
  FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE |
                                 FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  bool gone = SetFileInformationByHandle(handle, disposition_info_ex, &posix, sizeof posix) != 0;
  if (!gone) {
    rename_aside(handle);
    FILE_DISPOSITION_INFO later{TRUE};
    gone = SetFileInformationByHandle(handle, FileDispositionInfo, &later, sizeof later) != 0;
  }
  const DWORD code = GetLastError();
  CloseHandle(handle);
  return gone || fail(code);
}

std::FILE* open_stream(const std::string& path, const char* mode) {
  std::wstring name, wide_mode;
  if (!win32::system_path(path, name) || !win32::wide(mode, wide_mode)) return nullptr;
  return _wfopen(name.c_str(), wide_mode.c_str());
}

}  // namespace os
