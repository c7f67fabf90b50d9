// The process on POSIX. Contract: process.h.
#include <filesystem>
#include <system_error>

#include "platform/os/process.h"

namespace os {

std::vector<std::string> command_line(int argc, char** argv) {
  // The range stops before argv[argc], the null pointer that ends the array.
  return std::vector<std::string>(argv, argv + argc);
}

std::string running_executable() {
  std::error_code error;
  // Passing the error code keeps a failed read, as without /proc, from throwing.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string{} : self.string();
}

std::string local_app_data() { return {}; }

void use_parent_console() {}
void use_own_console() {}

}  // namespace os
