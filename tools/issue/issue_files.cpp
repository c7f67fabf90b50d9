#include "issue_files.h"

#include <algorithm>
#include <system_error>

#include "platform/os/input_file.h"
#include "platform/os/output_file.h"

namespace issue {

struct SourcesOnlyRead::Guards {
  std::vector<std::unique_ptr<os::ReadOnlyInput>> list;
};

namespace {

SourcesOnlyRead::Guards* active_guards = nullptr;

std::string megabytes(std::size_t bytes) {
  return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

template <class Bytes>
bool read_whole(const std::filesystem::path& path, std::size_t max, Bytes& bytes, std::string& why, bool guard) {
  bytes.clear();
  os::InputFile in;
  if (!in.open(path.string(), why)) return false;
  if (in.size() < 0 || static_cast<std::uint64_t>(in.size()) > max) {
    why = "larger than " + megabytes(max);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(in.size()));
  if (!bytes.empty() && !in.read_at(0, bytes.data(), bytes.size(), why)) return false;
  if (guard && active_guards != nullptr)
    active_guards->list.push_back(std::make_unique<os::ReadOnlyInput>(in.fd(), std::string(source_only_read)));
  return true;
}

}  // namespace

SourcesOnlyRead::SourcesOnlyRead() : guards_(std::make_unique<Guards>()) {
  if (active_guards == nullptr) active_guards = guards_.get();
}

SourcesOnlyRead::~SourcesOnlyRead() {
  if (active_guards == guards_.get()) active_guards = nullptr;
}

bool read_source_file(const std::filesystem::path& path, std::size_t max, std::string& bytes, std::string& why) {
  return read_whole(path, max, bytes, why, true);
}

bool read_source_file(const std::filesystem::path& path, std::size_t max, std::vector<std::uint8_t>& bytes,
                      std::string& why) {
  return read_whole(path, max, bytes, why, true);
}

bool read_build_file(const std::filesystem::path& path, std::size_t max, std::vector<std::uint8_t>& bytes,
                     std::string& why) {
  return read_whole(path, max, bytes, why, false);
}

bool write_output_file(const std::string& path, std::string_view bytes, std::string& error) {
  std::string why;
  if (os::write_file(path, bytes, why)) return true;
  error = path + ": cannot write: " + why;
  return false;
}

bool update_output_file(const std::string& path, std::string_view bytes, std::string& error) {
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular &&
      output_refusal(path).empty()) {
    std::vector<std::uint8_t> held;
    std::string ignored;
    if (read_whole(path, bytes.size(), held, ignored, false) && held.size() == bytes.size() &&
        std::equal(held.begin(), held.end(), bytes.begin(), [](std::uint8_t a, char b) {
          return a == static_cast<std::uint8_t>(b);
        }))
      return true;
  }
  return write_output_file(path, bytes, error);
}

std::string output_refusal(const std::string& path) { return os::read_only_reason(path); }

}  // namespace issue
