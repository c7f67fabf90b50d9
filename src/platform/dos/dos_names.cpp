#include "platform/dos/dos_names.h"

#include "formats/archive_format.h"
#include "formats/ascii_case.h"
#include "platform/dos.h"

#include <filesystem>
#include <system_error>

namespace machine {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii::to_upper(a[i]) != ascii::to_upper(b[i])) return false;
  return true;
}

bool is_plain_file_name(std::string_view name) { return archive_format::is_plain_name(name); }

std::optional<std::string> host_path_for(std::string_view dos_name) {
  if (!is_plain_file_name(dos_name)) return std::nullopt;
#ifdef _WIN32
    // Windows finds a name in any letter case itself: every file is known by the upper-case form,
    // so that one file has one path whatever case the program asks for it in.
#else
  std::error_code error;
  if (std::filesystem::exists(std::string(dos_name), error)) return std::string(dos_name);
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string candidate = entry.path().filename().string();
    if (same_ignoring_case(candidate, dos_name)) return candidate;
  }
#endif
  return ascii::to_upper(dos_name);
}

}  // namespace machine

bool dos_is_plain_file_name(std::string_view name) { return machine::is_plain_file_name(name); }
