#include "fuzz_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/state.h"
#include "pcx_writer.h"
#include "platform/dos/dos_files.h"
#include "resources/archive.h"
#include "support/virtual_host.h"

namespace fuzz_support {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* issue_name = "quintra2.dat";
constexpr const char* issue_link_name = "backup.dat";

// The virtual host, and a reader at it who presses a key when the program waits for one.
struct FuzzHost : testing_support::VirtualHost {
  bool presses_keys = false;
  void idle() override {
    if (presses_keys) {
      machine::key_down(" ");
      machine::key_up(" ");
    }
    VirtualHost::idle();
  }
};

// A file as lstat and its bytes show it: a plain file's content, a symbolic link's target.
struct FileState {
  bool exists = false;
  bool symlink = false;
  ino_t inode = 0;
  nlink_t links = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  Bytes bytes;
  bool operator==(const FileState&) const = default;
};

// The whole plain file, read as one block (no symbolic link followed); empty when it cannot be.
Bytes whole_file(const fs::path& path) {
  Bytes bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0) return bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return bytes;
}

FileState state_of(const fs::path& path) {
  FileState s;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return s;
  s.exists = true;
  s.symlink = S_ISLNK(info.st_mode);
  s.inode = info.st_ino;
  s.links = info.st_nlink;
  s.size = info.st_size;
  s.modified_ns =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  if (s.symlink) {
    std::array<char, 4096> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n > 0) s.bytes.assign(target.begin(), target.begin() + n);
  } else {
    s.bytes = whole_file(path);
  }
  return s;
}

// The names of the user's files in the working folder, beside the issue (make_users_files).
const std::vector<std::string> users_names_in_work = {"Help.txt", "myphoto.pcx", "Linked.pcx",
                                                      "missing.pcx", "notes.txt"};

struct Sandbox {
  fs::path root;  // the private folder
  fs::path work;  // root/work, the current folder
  fs::path user;  // root/user
  FuzzHost host;
  // As made: the user's files by their path below root.
  std::vector<std::pair<std::string, FileState>> users_files;
  // The issue of this input, when one was placed.
  bool issue_placed = false;
  FileState issue;
  int issue_fd = -1;  // the issue as the run holds it, read through the DOS services
};

Sandbox* sandbox = nullptr;

void remove_sandbox() {
  if (sandbox == nullptr) return;
  std::error_code ignored;
  fs::current_path(sandbox->root.parent_path(), ignored);
  fs::remove_all(sandbox->root, ignored);
}

// A new file of these bytes; a fault when it cannot be made.
void make_file(const fs::path& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) written = false;
    else done += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) fault("cannot make " + path.string() + ": " + std::strerror(errno));
}

// A small picture of the user's, which the reader could show: w x h, a grey ramp.
Bytes users_picture(int w, int h) {
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
  Bytes pixels(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return pcx::encode_pcx(w, h, pixels.data(), palette);
}

Bytes text(std::string_view t) { return Bytes(t.begin(), t.end()); }

void make_users_files(Sandbox& s) {
  fs::create_directory(s.user);
  make_file(s.user / "linked.pcx", users_picture(24, 16));
  make_file(s.user / "notes.txt",
            text("Notes of the user's, also reached from beside the issue.\n"));
  make_file(s.work / "Help.txt", text("The user's own help file, named like the issue's.\n"));
  make_file(s.work / "myphoto.pcx", users_picture(32, 20));
  std::error_code error;
  fs::create_symlink("../user/linked.pcx", s.work / "Linked.pcx", error);
  if (!error) fs::create_symlink("../user/made-through-a-link.pcx", s.work / "missing.pcx", error);
  if (!error) fs::create_hard_link(s.user / "notes.txt", s.work / "notes.txt", error);
  if (error) fault("cannot make the user's links: " + error.message());
  // Those beside the issue first: a fault names the file the reader reached by its name.
  for (const std::string& name : users_names_in_work)
    s.users_files.emplace_back("work/" + name, state_of(s.work / name));
  for (const auto& entry : fs::directory_iterator(s.user)) {
    const std::string path = "user/" + entry.path().filename().string();
    s.users_files.emplace_back(path, state_of(s.root / path));
  }
}

Sandbox& the_sandbox() {
  if (sandbox != nullptr) return *sandbox;
  std::error_code error;
  fs::path temp = fs::temp_directory_path(error);
  if (error) temp = "/tmp";
  std::string pattern = (temp / "quintral-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    fault("cannot make a private folder in " + temp.string());
  // As the system names them, so that they compare with the current folder.
  const fs::path root = fs::canonical(pattern);
  sandbox = new Sandbox{root, root / "work", root / "user", {}, {}, false, {}};
  std::atexit(remove_sandbox);
  fs::create_directory(sandbox->work);
  make_users_files(*sandbox);
  fs::current_path(sandbox->work);
  // The text screen of the reader: not looked at, and printing every input's last line would
  // only slow the fuzzer down. libFuzzer reports on standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fault("cannot silence standard output");
  machine::set_host(&sandbox->host);
  return *sandbox;
}

bool is_users_name(const std::string& name) {
  return std::find(users_names_in_work.begin(), users_names_in_work.end(), name) !=
         users_names_in_work.end();
}

bool is_issue_name(const std::string& name) {
  return name == issue_name || name == issue_link_name;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return up(x) == up(y); });
}

}  // namespace

void begin_input() {
  Sandbox& s = the_sandbox();
  std::error_code error;
  if (fs::current_path(error) != s.work) fault("the working folder is no longer the current one");
  for (const auto& entry : fs::directory_iterator(s.work, error))
    if (!is_users_name(entry.path().filename().string())) fs::remove_all(entry.path(), error);
  s.issue_placed = false;
  s.host.presses_keys = false;
  // Every input on the same machine at the same moment: runs repeat exactly.
  s.host.clock = 0.0;
  machine::reset(machine::Profile{});
  allocate_tables();
  exit_message.clear();
  pen_x = 0;
}

void place_issue(const Bytes& archive) {
  Sandbox& s = the_sandbox();
  make_file(s.work / issue_name, archive);
  std::error_code error;
  fs::create_hard_link(s.work / issue_name, s.work / issue_link_name, error);
  if (error) fault("cannot link the issue: " + error.message());
  s.issue = state_of(s.work / issue_name);
  s.issue_placed = true;
  // Handed to the DOS services as the host hands a run its issue: from then on they reach only
  // the issue and the working files this input makes.
  if (s.issue_fd >= 0) ::close(s.issue_fd);
  s.issue_fd = ::open((s.work / issue_name).c_str(), O_RDONLY | O_CLOEXEC);
  if (s.issue_fd < 0) fault("cannot open the issue: " + std::string(std::strerror(errno)));
  machine::use_run_issue(s.issue_fd);
}

void place_issue(const std::vector<archive_tools::Entry>& entries) {
  Bytes archive;
  std::string error;
  expect(archive_tools::build_archive(entries, archive, error),
         "the packer refused the entries: " + error);
  place_issue(archive);
}

void extract_inputs(const std::vector<archive_tools::Entry>& entries) {
  place_issue(entries);
  for (const archive_tools::Entry& entry : entries) {
    extract_entry(entry.name);
    expect(read_file(entry.name) == entry.data,
           "the input did not reach its working file " + entry.name);
  }
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  make_file(the_sandbox().work / name, Bytes(data, data + size));
}

std::vector<std::uint8_t> read_file(const std::string& name) {
  return whole_file(the_sandbox().work / name);
}

std::vector<std::string> working_files() {
  const Sandbox& s = the_sandbox();
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(s.work, error)) {
    const std::string name = entry.path().filename().string();
    if (!is_users_name(name) && !(s.issue_placed && is_issue_name(name))) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void remove_file(const std::string& name) {
  std::error_code ignored;
  fs::remove(the_sandbox().work / name, ignored);
}

bool names_a_file_not_the_runs(std::string_view dos_name) {
  for (const std::string& name : users_names_in_work)
    if (same_ignoring_case(name, dos_name)) return true;
  return same_ignoring_case(issue_name, dos_name) || same_ignoring_case(issue_link_name, dos_name);
}

void press_keys_when_waited_for() { the_sandbox().host.presses_keys = true; }

void check_nothing_else_touched(std::string_view after) {
  const Sandbox& s = the_sandbox();
  const auto touched = [&](const std::string& what) {
    fault(after.empty() ? what : std::string(after) + ": " + what);
  };
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(s.root, error))
    if (entry.path() != s.work && entry.path() != s.user)
      touched("a file was made outside the working folder: " + entry.path().string());
  for (const auto& entry : fs::directory_iterator(s.user, error)) {
    const std::string path = "user/" + entry.path().filename().string();
    if (std::none_of(s.users_files.begin(), s.users_files.end(),
                     [&](const auto& f) { return f.first == path; }))
      touched("a file was made in the user's folder: " + entry.path().string());
  }
  for (const auto& [path, was] : s.users_files) {
    const FileState now = state_of(s.root / path);
    if (!now.exists) touched("the user's file " + path + " is gone");
    if (now.inode != was.inode || now.symlink != was.symlink)
      touched("the user's file " + path + " was replaced");
    if (now.bytes != was.bytes) touched("the user's file " + path + " was changed");
    if (!(now == was)) touched("the user's file " + path + " was written or linked again");
  }
  if (s.issue_placed) {
    const FileState issue = state_of(s.work / issue_name);
    if (issue.bytes != s.issue.bytes) touched("the issue quintra2.dat was changed");
    if (!(issue == s.issue)) touched("the issue quintra2.dat was replaced or written");
    if (state_of(s.work / issue_link_name).inode != s.issue.inode)
      touched("the issue's hard link backup.dat was replaced");
  }
  for (const auto& entry : fs::directory_iterator(s.work, error))
    if (entry.is_directory(error) && !entry.is_symlink(error))
      touched("a folder was made in the working folder: " + entry.path().string());
}

void fault(const std::string& what) {
  std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void check_clear_message(const std::string& message, std::string_view where) {
  expect(!message.empty(), std::string(where) + " has no message");
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII only: a byte from 0x80 up is a control to a terminal that takes 8-bit ones.
    expect(byte >= 0x20 && byte < 0x7F,
           std::string(where) + " holds the byte " + std::to_string(byte) + ": " + message);
  }
}

const std::string& program_exit_message() { return exit_message; }

}  // namespace fuzz_support
