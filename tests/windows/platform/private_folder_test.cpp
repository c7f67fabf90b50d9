// The private folder on Win32: made under Windows' temporary folder, the current folder for the
// run, with access for the user and SYSTEM alone, held against removal while it lives and removed
// at its end; the sweep removes the folders that runs left behind (not held, of our name, holding
// only files) and leaves every other alone, whatever process id its name carries.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hosts/launcher/private_folder.h"
#include "platform/os/path_text.h"
#include "platform/os/win32.h"
#include "support/files.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::names_in;

void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The folder's access rights in SDDL: the protection and the entries, owner aside.
std::string rights_of(const std::string& folder) {
  std::wstring name;
  if (!os::win32::system_path(folder, name)) return "(no path)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "(not readable)";
  wchar_t* text = nullptr;
  std::string rights = "(not convertible)";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    rights = os::win32::utf8(text);
    LocalFree(text);
  }
  LocalFree(descriptor);
  return rights;
}

// Wine keeps a folder's rights as its Unix mode bits, which hold neither the entries' order nor the
// protection from the folder around it: there the entries alone are told.
bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string rights_as_told(std::string rights) {
  if (!under_wine()) return rights;
  std::vector<std::string> entries;
  for (std::size_t at = rights.find('('); at != std::string::npos; at = rights.find('(', at + 1))
    entries.push_back(rights.substr(at, rights.find(')', at) + 1 - at));
  std::sort(entries.begin(), entries.end());
  std::string told = "D:";
  for (const std::string& entry : entries) told += entry;
  return told;
}

std::string user_sid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
  const std::string sid = os::win32::utf8(text);
  LocalFree(text);
  return sid;
}

TEST(Win32PrivateFolder, IsTheUsersAloneTheRunsCurrentFolderAndGoesAtTheEnd) {
  const fs::path start = fs::current_path();
  std::string path;
  {
    machine::PrivateFolder folder;
    path = folder.path();
    const fs::path made = os::path_of(path);
    EXPECT_EQ(made.parent_path(), os::path_of(machine::private_folders_base()));
    EXPECT_EQ(os::text_of(made.filename())
                  .rfind("quintral-" + std::to_string(GetCurrentProcessId()) + "-", 0),
              0u)
        << path;
    EXPECT_TRUE(fs::equivalent(fs::current_path(), made));
    EXPECT_EQ(rights_as_told(rights_of(path)),
              rights_as_told("D:P(A;OICI;FA;;;" + user_sid() + ")(A;OICI;FA;;;SY)"));
    put("WORK.TXT", "a working file");
    // Held: no one can take it away while the run lives.
    std::wstring name;
    ASSERT_TRUE(os::win32::system_path(path, name));
    const HANDLE taker =
        CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_EQ(taker, INVALID_HANDLE_VALUE);
    if (taker != INVALID_HANDLE_VALUE) CloseHandle(taker);
    machine::remove_stale_private_folders(machine::private_folders_base());
    EXPECT_TRUE(fs::exists(made)) << "the sweep leaves a held folder alone";
  }
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_FALSE(fs::exists(os::path_of(path)));
}

TEST(Win32PrivateFolder, TheSweepRemovesOnlyFoldersThatRunsLeft) {
  const fs::path base = os::path_of(testing_support::make_scratch_directory("win32-sweep"));
  // Left by a killed run (its process id reused since, perhaps: that says nothing).
  for (const char* left : {"quintral-1-abcDEF", "quintral-4294967295-Zz0099"}) {
    fs::create_directory(base / left);
    put(base / left / "SOUND.DRV", "left");
  }
  fs::create_directory(base / "quintral-7-emptyy");
  // Not ours: another name, a folder inside, a run holding it.
  for (const char* other :
       {"quintral-x-abcdef", "quintral-2-abc", "quintral-3-withsub", "quintral-5-heldby"}) {
    fs::create_directory(base / other);
    put(base / other / "KEPT.TXT", "kept");
  }
  fs::create_directory(base / "quintral-3-withsub" / "inside");
  put(base / "quintral-9-a-file", "a file");
  std::wstring held_name;
  ASSERT_TRUE(os::win32::system_path(os::text_of(base / "quintral-5-heldby"), held_name));
  const HANDLE held =
      CreateFileW(held_name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  machine::remove_stale_private_folders(os::text_of(base));
  CloseHandle(held);
  EXPECT_EQ(names_in(base),
            (std::vector<std::string>{"quintral-2-abc", "quintral-3-withsub", "quintral-5-heldby",
                                      "quintral-9-a-file", "quintral-x-abcdef"}));
  EXPECT_EQ(names_in(base / "quintral-3-withsub"),
            (std::vector<std::string>{"KEPT.TXT", "inside"}));
  EXPECT_EQ(names_in(base / "quintral-5-heldby"), std::vector<std::string>{"KEPT.TXT"});
}

}  // namespace
