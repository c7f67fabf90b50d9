// The folder a run works in, on Windows. Contract: private_folder.h.
//
// It is made under Windows' temporary folder (GetTempPathW: %TMP%, %TEMP%), named
// quintral-<process id>-XXXXXX, owned by the user and with access for the user and SYSTEM alone,
// protected from the rights of the folder it is in. The run holds it open for its whole life
// without sharing it for deleting: that is its lock. Process ids are reused on Windows, so the
// sweep of folders that runs left behind rests on the lock alone: a folder of that name, a real
// folder (no reparse point), owned by this user, that no run holds and that holds nothing but
// regular files directly inside it, is removed; any other stays as it is.
#include <aclapi.h>
#include <sddl.h>

#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/hosts/launcher/private_folder.h"
#include "platform/machine.h"
#include "platform/os/files.h"
#include "platform/os/interrupts.h"
#include "platform/os/random_letters.h"
#include "platform/os/win32.h"

namespace machine {
namespace {

using os::win32::utf8;

constexpr std::wstring_view folder_prefix = L"quintral-";
constexpr std::size_t random_part = 6;

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool is_letter_or_digit(wchar_t c) {
  return is_digit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// True for a private folder's name: quintral-<process id>-XXXXXX.
bool our_kind_of_name(std::wstring_view name) {
  if (name.substr(0, folder_prefix.size()) != folder_prefix) return false;
  name.remove_prefix(folder_prefix.size());
  const std::size_t dash = name.find(L'-');
  if (dash == 0 || dash > 10 || dash == std::wstring_view::npos ||
      name.size() != dash + 1 + random_part)
    return false;
  for (const wchar_t c : name.substr(0, dash))
    if (!is_digit(c)) return false;
  for (const wchar_t c : name.substr(dash + 1))
    if (!is_letter_or_digit(c)) return false;
  return true;
}

// The process's user (TokenUser) and the owner it gives what it makes (TokenOwner: an
// administrator's may be the Administrators group).
struct Users {
  std::vector<unsigned char> user, owner;
  PSID user_sid() const {
    return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  }
  PSID owner_sid() const {
    return owner.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner;
  }
};

Users process_users() {
  Users users;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return users;
  auto read = [token](TOKEN_INFORMATION_CLASS what, std::vector<unsigned char>& into) {
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    into.resize(size);
    if (size == 0 || !GetTokenInformation(token, what, into.data(), size, &size)) into.clear();
  };
  read(TokenUser, users.user);
  read(TokenOwner, users.owner);
  CloseHandle(token);
  return users;
}

// Access for the user and SYSTEM alone, to the folder and everything made in it, none from the
// folder around it; the user its owner.
std::wstring private_rights(PSID user) {
  wchar_t* sid = nullptr;
  if (user == nullptr || !ConvertSidToStringSidW(user, &sid)) return {};
  const std::wstring text = sid;
  LocalFree(sid);
  return L"O:" + text + L"D:P(A;OICI;FA;;;" + text + L")(A;OICI;FA;;;SY)";
}

HANDLE open_folder(const std::wstring& path, DWORD access) {
  // Not shared for deleting: while this is open no one can remove the folder, nor open it to.
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                     nullptr);
}

// The names directly inside the open folder, but "." and ".."; false when it cannot be read, or,
// with files_only, when anything but a regular file is among them. Read through the handle
// itself: while it is open without sharing deletion, no other opener could read the folder.
bool names_in(HANDLE folder, std::vector<std::wstring>& names, bool files_only) {
  names.clear();
  alignas(8) unsigned char buffer[16384];
  bool plain = true;
  for (auto what = FileIdBothDirectoryRestartInfo;; what = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(folder, what, buffer, sizeof buffer))
      return GetLastError() == ERROR_NO_MORE_FILES && (plain || !files_only);
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        if ((entry->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
            0)
          plain = false;
        names.push_back(name);
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

// Removes every name directly inside the folder, a link itself and never what it leads to, never
// going into a folder. False with errno when something stays.
bool remove_contents(const std::wstring& folder) {
  const HANDLE listing =
      CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (listing == INVALID_HANDLE_VALUE) return os::win32::fail();
  std::vector<std::wstring> names;
  names_in(listing, names, false);
  CloseHandle(listing);
  bool all = true;
  int error = 0;
  for (const std::wstring& name : names) {
    if (os::remove_file(utf8(folder + L"\\" + name)) || errno == ENOENT) continue;
    all = false;
    error = errno;
  }
  if (!all) errno = error;
  return all;
}

// Removes the empty folder; a scanner that holds it for a moment is waited for, briefly.
bool remove_folder(const std::wstring& folder) {
  for (int attempt = 0;; ++attempt) {
    if (RemoveDirectoryW(folder.c_str())) return true;
    const DWORD code = GetLastError();
    if (attempt == 20 || (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED &&
                          code != ERROR_DIR_NOT_EMPTY))
      return os::win32::fail(code);
    Sleep(25);
  }
}

bool owned_by(HANDLE folder, const Users& users) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const bool ours =
      owner != nullptr && ((users.user_sid() != nullptr && EqualSid(owner, users.user_sid())) ||
                           (users.owner_sid() != nullptr && EqualSid(owner, users.owner_sid())));
  LocalFree(descriptor);
  return ours;
}

// The run's folder, for the end of a session (os::end_session_now).
PrivateFolder* current_folder = nullptr;

void clear_away_at_session_end() {
  remove_working_files();
  if (current_folder != nullptr) current_folder->leave();
}

}  // namespace

std::string private_folders_base() {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) return ".";
  std::wstring text(base, n);
  while (text.size() > 3 && text.back() == L'\\') text.pop_back();
  return utf8(text);
}

void remove_stale_private_folders(const std::string& base) {
  std::wstring root;
  if (!os::win32::system_path(base, root)) return;
  const HANDLE listing = CreateFileW(root.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (listing == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  names_in(listing, names, false);
  CloseHandle(listing);
  const Users users = process_users();
  for (const std::wstring& name : names) {
    if (!our_kind_of_name(name)) continue;
    const std::wstring folder = root + L"\\" + name;
    // Asking to delete it is refused while a run holds it (its lock).
    const HANDLE held = open_folder(folder, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES |
                                                READ_CONTROL | SYNCHRONIZE);
    if (held == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool real_folder = GetFileInformationByHandle(held, &info) &&
                             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    std::vector<std::wstring> files;
    if (real_folder && owned_by(held, users) && names_in(held, files, true)) {
      bool all = true;
      for (const std::wstring& file : files)
        if (!os::remove_file(utf8(folder + L"\\" + file)) && errno != ENOENT) all = false;
      if (all) {
        // Removed through the handle that holds it, when it closes.
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(held, FileDispositionInfo, &gone, sizeof gone);
      }
    }
    CloseHandle(held);
  }
}

PrivateFolder::PrivateFolder() {
  const std::string base = private_folders_base();
  remove_stale_private_folders(base);
  const Users users = process_users();
  const std::wstring rights = private_rights(users.user_sid());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (rights.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            rights.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    throw RunTimeFailure("cannot make a private working folder in " + base + ": " +
                         os::win32::error_words(GetLastError()));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  std::wstring root;
  if (!os::win32::system_path(base, root)) {
    LocalFree(descriptor);
    throw RunTimeFailure("cannot make a private working folder in " + base + ": " +
                         os::error_text());
  }
  std::wstring made;
  std::string name;
  DWORD code = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100 && code == ERROR_ALREADY_EXISTS; ++attempt) {
    name =
        "quintral-" + std::to_string(GetCurrentProcessId()) + "-" + os::random_letters(random_part);
    made = root + L"\\" + std::wstring(name.begin(), name.end());
    code = CreateDirectoryW(made.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
  }
  LocalFree(descriptor);
  if (code != ERROR_SUCCESS)
    throw RunTimeFailure("cannot make a private working folder in " + base + ": " +
                         os::win32::error_words(code));
  path_ = base + "\\" + name;
  // The lock: held open, not shared for deleting, for the run's life.
  const HANDLE lock = open_folder(made, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
  if (lock != INVALID_HANDLE_VALUE) folder_ = os::win32::descriptor_for(lock, 0);
  // Where the run started, held so that it is gone back to whatever it is called by then.
  const HANDLE start = CreateFileW(L".", FILE_TRAVERSE | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (start != INVALID_HANDLE_VALUE) start_folder_ = os::win32::descriptor_for(start, 0);
  std::wstring plain;
  if (folder_ < 0 || !os::win32::wide(path_, plain) || !SetCurrentDirectoryW(plain.c_str())) {
    const std::string reason = os::win32::error_words(GetLastError());
    leave();
    throw RunTimeFailure("cannot work in the private folder " + base + "\\" + name + ": " + reason);
  }
  current_folder = this;
  os::on_session_end(clear_away_at_session_end);
}

PrivateFolder::~PrivateFolder() { leave(); }

void PrivateFolder::leave() {
  if (path_.empty()) return;
  if (current_folder == this) {
    current_folder = nullptr;
    os::on_session_end(nullptr);
  }
  // Back where the run started, by its handle: the path it has now.
  bool back = false;
  if (start_folder_ >= 0) {
    wchar_t start[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(os::win32::handle_of(start_folder_), start,
                                              MAX_PATH * 4, FILE_NAME_NORMALIZED);
    if (n > 0 && n < MAX_PATH * 4) {
      std::wstring text(start, n);
      if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) text = L"\\\\" + text.substr(8);
      else if (text.rfind(L"\\\\?\\", 0) == 0) text.erase(0, 4);
      back = SetCurrentDirectoryW(text.c_str()) != 0;
    }
    os::close(start_folder_);
  }
  start_folder_ = -1;
  std::wstring folder;
  const bool named = os::win32::system_path(path_, folder);
  if (!back) SetCurrentDirectoryW(named ? os::win32::folder_of(folder).c_str() : L"C:\\");
  if (folder_ >= 0) os::close(folder_);
  folder_ = -1;
  const bool removed = named && remove_contents(folder) && remove_folder(folder);
  if (!removed)
    report_failure("cannot remove the working folder " + path_ + ": " + os::error_text());
  path_.clear();
}

}  // namespace machine
