#include "platform/hosts/launcher/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/os/desktop.h"

namespace machine {
namespace {

constexpr std::string_view folder_prefix = "quintral-";
constexpr std::size_t random_part = 6;  // as mkdtemp makes it

// The process id in a private folder's name (quintral-<id>-XXXXXX), or 0 for any other name.
pid_t process_of_folder(std::string_view name) {
  if (name.substr(0, folder_prefix.size()) != folder_prefix) return 0;
  name.remove_prefix(folder_prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash > 9 || dash == std::string_view::npos ||
      name.size() != dash + 1 + random_part)
    return 0;
  long id = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    id = id * 10 + (c - '0');
  }
  for (const char c : name.substr(dash + 1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  return static_cast<pid_t>(id);
}

// The names in an open folder, but "." and "..".
std::vector<std::string> names_in(int folder) {
  std::vector<std::string> names;
  const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (d == nullptr) {
    if (listing >= 0) ::close(listing);
    return names;
  }
  ::rewinddir(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

// Removes what is directly inside the open folder, never through a link (a link is removed
// itself) and never going into a folder or a mount: a run's own folder holds nothing else. False,
// with errno, when something stays.
bool remove_contents(int folder) {
  bool all = true;
  int error = 0;
  for (const std::string& name : names_in(folder)) {
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) continue;
    all = false;
    error = errno;
  }
  if (!all) errno = error;
  return all;
}

// The mount that the name in the open folder ("" for the folder itself) lies on, where the system
// tells it; 0 otherwise. A file mounted over another of the same file system differs from its
// folder in this alone.
std::uint64_t mount_of(int folder, const char* name) {
#if defined(__linux__) && defined(STATX_MNT_ID)
  struct statx info {};
  const int flags = AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0);
  if (::statx(folder, name, flags, STATX_MNT_ID, &info) == 0 && (info.stx_mask & STATX_MNT_ID) != 0)
    return info.stx_mnt_id;
#else
  (void)folder;
  (void)name;
#endif
  return 0;
}

// The names in a folder that a run left: only when everything in it is a regular file, directly
// inside it and on its own device and mount. Anything else (a folder, a mount, a link, a device,
// a FIFO) makes it not one of ours: nullopt, and the folder is left as it is.
std::optional<std::vector<std::string>> working_files_only(int folder, dev_t device) {
  const std::uint64_t mount = mount_of(folder, "");
  std::vector<std::string> names = names_in(folder);
  for (const std::string& name : names) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_dev != device || mount_of(folder, name.c_str()) != mount)
      return std::nullopt;
  }
  return names;
}

// Removes a stale folder's files, then the folder; stops at the first that will not go.
void remove_stale(int base_folder, const std::string& name, int folder,
                  const std::vector<std::string>& files) {
  for (const std::string& file : files)
    if (::unlinkat(folder, file.c_str(), 0) != 0 && errno != ENOENT) return;
  ::unlinkat(base_folder, name.c_str(), AT_REMOVEDIR);
}

std::string absolute_text(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace

std::string private_folders_base() { return private_folders_bases().front(); }

std::vector<std::string> private_folders_bases() {
  std::vector<std::string> bases;
  auto add = [&bases](const std::string& base) {
    if (!base.empty() && std::find(bases.begin(), bases.end(), base) == bases.end())
      bases.push_back(base);
  };
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') {
    add(absolute_text(tmpdir));
    add(os::runtime_folder());
    add(os::system_temporary_folder());
  } else {
    add(os::system_temporary_folder());
    add(os::runtime_folder());
  }
  return bases;
}

void remove_stale_private_folders(const std::string& base) {
  const int base_folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base_folder < 0) return;
  for (const std::string& name : names_in(base_folder)) {
    const pid_t process = process_of_folder(name);
    if (process <= 0) continue;
    struct stat seen {};
    if (::fstatat(base_folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(seen.st_mode) || seen.st_uid != ::geteuid())
      continue;
    const int folder =
        ::openat(base_folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;
    struct stat opened {};
    // The lock is taken first and held while the folder goes, so that no run can take it over.
    const bool same = ::fstat(folder, &opened) == 0 && opened.st_dev == seen.st_dev &&
                      opened.st_ino == seen.st_ino;
    const bool held_by_a_run = ::flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const bool process_gone = ::kill(process, 0) != 0 && errno == ESRCH;
    if (same && !held_by_a_run && process_gone)
      if (const auto files = working_files_only(folder, opened.st_dev))
        remove_stale(base_folder, name, folder, *files);
    ::close(folder);
  }
  ::close(base_folder);
}

PrivateFolder::PrivateFolder() {
  // $TMPDIR; where it cannot be used, the session's runtime folder, then the system's own.
  // Another than the first is said in a line.
  const std::vector<std::string> bases = private_folders_bases();
  std::string name, refused;
  for (const std::string& base : bases) {
    remove_stale_private_folders(base);
    name = base + "/" + std::string(folder_prefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(name.data()) != nullptr) break;
    if (refused.empty()) refused = base + ": " + std::strerror(errno);
    name.clear();
  }
  if (name.empty()) throw RunTimeFailure("cannot make a private working folder in " + refused);
  if (!refused.empty())
    std::fprintf(stderr,
                 "quintral: cannot make the working folder in %s; it is made in %s instead\n",
                 printable(refused).c_str(), printable(name.substr(0, name.rfind('/'))).c_str());
  path_ = name;
  folder_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Where locks are not kept (some network file systems) the process id alone tells a later run.
  if (folder_ >= 0) ::flock(folder_, LOCK_EX | LOCK_NB);
  start_folder_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0 || ::fchdir(folder_) != 0) {
    const std::string reason = std::strerror(errno);
    leave();
    throw RunTimeFailure("cannot work in the private folder " + name + ": " + reason);
  }
}

PrivateFolder::~PrivateFolder() { leave(); }

void PrivateFolder::leave() {
  if (path_.empty()) return;
  if (start_folder_ < 0 || ::fchdir(start_folder_) != 0) {
    [[maybe_unused]] const int ignored = ::chdir("/");
  }
  if (start_folder_ >= 0) ::close(start_folder_);
  start_folder_ = -1;
  const bool removed = folder_ >= 0 && remove_contents(folder_) && ::rmdir(path_.c_str()) == 0;
  if (!removed)
    report_failure("cannot remove the working folder " + path_ + ": " + std::strerror(errno));
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  path_.clear();
}

}  // namespace machine
