// The reading of issue_files.h, through the platform's os library (platform/os/input_file.h).
#include <cstdint>

#include "issue_files.h"
#include "platform/os/input_file.h"
#include "platform/os/output_file.h"
#include "platform/os/path_text.h"

namespace issue {

// What the active SourcesOnlyRead holds: one os guard for each source read while it lives. They
// are released with it.
struct SourcesOnlyRead::Guards {
  std::vector<std::unique_ptr<os::ReadOnlyInput>> list;
};

namespace {

// Null while no SourcesOnlyRead is registered; sources read then get no guard.
SourcesOnlyRead::Guards* active_guards = nullptr;

template <class Bytes>
bool read_whole(const std::filesystem::path& path, std::size_t max, Bytes& bytes, std::string& why,
                bool guard) {
  bytes.clear();
  os::InputFile in;
  if (!in.open(os::text_of(path), why)) return false;
  // Tested before the resize, so a file over the limit costs no memory. A negative size is refused
  // before the cast could make it huge.
  if (in.size() < 0 || static_cast<std::uint64_t>(in.size()) > max) {
    why = larger_than(max);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(in.size()));
  if (!bytes.empty() && !in.read_at(0, bytes.data(), bytes.size(), why)) return false;
  // Made while the file is still open, because the guard takes its descriptor.
  if (guard && active_guards != nullptr)
    active_guards->list.push_back(
        std::make_unique<os::ReadOnlyInput>(in.fd(), std::string(source_only_read)));
  return true;
}

}  // namespace

SourcesOnlyRead::SourcesOnlyRead() : guards_(std::make_unique<Guards>()) {
  // The first object alive collects the guards; one made inside its lifetime leaves it in place.
  if (active_guards == nullptr) active_guards = guards_.get();
}

SourcesOnlyRead::~SourcesOnlyRead() {
  // An inner object that never registered must not end the outer one's collecting.
  if (active_guards == guards_.get()) active_guards = nullptr;
}

bool read_source_file(const std::filesystem::path& path, std::size_t max, std::string& bytes,
                      std::string& why) {
  return read_whole(path, max, bytes, why, true);
}

bool read_source_file(const std::filesystem::path& path, std::size_t max,
                      std::vector<std::uint8_t>& bytes, std::string& why) {
  return read_whole(path, max, bytes, why, true);
}

// Reads like a source, but adds no guard even while a SourcesOnlyRead is active.
bool read_build_file(const std::filesystem::path& path, std::size_t max,
                     std::vector<std::uint8_t>& bytes, std::string& why) {
  return read_whole(path, max, bytes, why, false);
}

}  // namespace issue
