#include "platform/hosts/launcher/issue_place.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "formats/archive_format.h"
#include "platform/dos/dos_names.h"
#include "platform/os/files.h"
#include "platform/os/path_text.h"
#include "platform/os/process.h"

// The installed copy's place under the build's prefix; a build that sets none has no such place.
#ifndef QUINTRAL_INSTALLED_ISSUE
#define QUINTRAL_INSTALLED_ISSUE ""
#endif

namespace machine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view issue_name = archive_format::issue_file_name;

std::string absolute_text(const std::string& path) {
  std::error_code error;
  const fs::path full = fs::absolute(os::path_of(path), error);
  return error ? path : os::text_of(full.lexically_normal());
}

std::string current_folder_text() {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  return error ? std::string("the current folder") : os::text_of(here);
}

// Opens the file for reading without waiting (a named pipe would block the open) and checks
// that it is a plain file. The descriptor; throws IssueError with the reason when it cannot.
int open_issue(const std::string& path, int status) {
  os::FileInfo info;
  const int fd = os::open_to_read(path, true, info);
  std::string reason;
  if (fd < 0) {
    reason = os::error_text();
  } else if (info.kind != os::FileKind::regular) {
    reason = info.kind == os::FileKind::folder ? "a folder, not a file" : "not a plain file";
    os::close(fd);
  }
  if (!reason.empty())
    throw IssueError("cannot read the issue " + absolute_text(path) + ": " + reason, status);
  return fd;
}

// Whether something is at the path: nullopt when nothing is, else an empty text, or the reason
// it cannot be looked at.
std::optional<std::string> look_at(const std::string& path) {
  os::FileInfo info;
  if (os::look_through(path, info)) return std::string{};
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  return os::error_text();
}

// The folders of an XDG variable that holds a list (":" between them), the absolute ones only.
[[maybe_unused]] std::vector<std::string> absolute_folders(const char* value) {
  std::vector<std::string> folders;
  std::string_view rest = value != nullptr ? value : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return folders;
}

}  // namespace

FoundIssue::~FoundIssue() {
  if (fd_ >= 0) os::close(fd_);
}

FoundIssue::FoundIssue(FoundIssue&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

FoundIssue& FoundIssue::operator=(FoundIssue&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) os::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::string running_executable() { return os::running_executable(); }

std::vector<std::string> installed_issue_places(const std::string& executable) {
  std::vector<std::string> places;
#ifdef _WIN32
  // Beside the program (the zip's folder, the installer's), then the user's own copy.
  if (!executable.empty())
    places.push_back(os::text_of(os::path_of(executable).parent_path() / issue_name));
  if (const std::string data = os::local_app_data(); !data.empty())
    places.push_back(os::text_of(os::path_of(data) / "Quintral" / issue_name));
#else
  auto add = [&places](const fs::path& data_folder) {
    const std::string place = (data_folder / "quintral" / issue_name).lexically_normal().string();
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  };
  if (!executable.empty()) add(fs::path(executable).parent_path() / ".." / "share");
  std::vector<std::string> home = absolute_folders(std::getenv("XDG_DATA_HOME"));
  if (home.empty())
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/')
      home = {std::string(h) + "/.local/share"};
  std::vector<std::string> shared = absolute_folders(std::getenv("XDG_DATA_DIRS"));
  if (shared.empty()) shared = {"/usr/local/share", "/usr/share"};
  for (const std::string& folder : home) add(folder);
  for (const std::string& folder : shared) add(folder);
  const std::string built_for = QUINTRAL_INSTALLED_ISSUE;
  if (!built_for.empty() && std::find(places.begin(), places.end(), built_for) == places.end())
    places.push_back(built_for);
#endif
  return places;
}

FoundIssue find_issue(const std::string& option, const std::vector<std::string>& installed) {
  if (!option.empty()) return FoundIssue(option, open_issue(option, 2));
  const std::string here = *host_path_for(issue_name);
  std::vector<std::string> places = {here};
  places.insert(places.end(), installed.begin(), installed.end());
  for (const std::string& place : places) {
    if (const auto problem = look_at(place)) {
      if (!problem->empty())
        throw IssueError("cannot read the issue " + absolute_text(place) + ": " + *problem, 3);
      return FoundIssue(place, open_issue(place, 3));
    }
  }
  std::string line = "cannot find the issue " + std::string(issue_name) +
                     ": not in the current folder (" + current_folder_text() + ")";
  for (std::size_t i = 0; i < installed.size(); ++i)
    line += (i == 0 ? " nor at " : ", ") + installed[i];
  throw IssueError(line + "; name it with --issue FILE", 3);
}

}  // namespace machine
