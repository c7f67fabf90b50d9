#include "fuzz_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "shell/state.h"
#include "support/virtual_host.h"

namespace fuzz_support {
namespace {

namespace fs = std::filesystem;

struct Sandbox {
  fs::path root;  // the private folder
  fs::path work;  // root/work, the current folder
  testing_support::VirtualHost host;
};

Sandbox* sandbox = nullptr;

void remove_sandbox() {
  if (sandbox == nullptr) return;
  std::error_code ignored;
  fs::current_path(sandbox->root.parent_path(), ignored);
  fs::remove_all(sandbox->root, ignored);
}

Sandbox& the_sandbox() {
  if (sandbox != nullptr) return *sandbox;
  std::error_code error;
  fs::path temp = fs::temp_directory_path(error);
  if (error) temp = "/tmp";
  std::string pattern = (temp / "quintral-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fault("cannot make a private folder in " + temp.string());
  sandbox = new Sandbox{fs::path(pattern), fs::path(pattern) / "work", {}};
  fs::create_directory(sandbox->work);
  fs::current_path(sandbox->work);
  // As the system names them, so that they compare with the current folder.
  sandbox->work = fs::current_path();
  sandbox->root = sandbox->work.parent_path();
  std::atexit(remove_sandbox);
  // The text screen of the reader: not looked at, and printing every input's last line would
  // only slow the fuzzer down. libFuzzer reports on standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fault("cannot silence standard output");
  machine::set_host(&sandbox->host);
  return *sandbox;
}

}  // namespace

void begin_input() {
  Sandbox& s = the_sandbox();
  std::error_code error;
  if (fs::current_path(error) != s.work) fault("the working folder is no longer the current one");
  for (const auto& entry : fs::directory_iterator(s.work, error)) fs::remove_all(entry.path(), error);
  // Every input on the same machine at the same moment: runs repeat exactly.
  s.host.clock = 0.0;
  machine::reset(machine::Profile{});
  allocate_tables();
  exit_message.clear();
  pen_x = 0;
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) fault("cannot write " + name + " into the working folder");
}

void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  write_file(name, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> working_files() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(the_sandbox().work, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void remove_file(const std::string& name) {
  std::error_code ignored;
  fs::remove(the_sandbox().work / name, ignored);
}

void check_nothing_outside() {
  const Sandbox& s = the_sandbox();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(s.root, error))
    if (entry.path() != s.work) fault("a file was written outside the current folder: " + entry.path().string());
  for (const auto& entry : fs::directory_iterator(s.work, error))
    if (entry.is_directory(error)) fault("a folder was made in the current folder: " + entry.path().string());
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
    expect(byte >= 0x20 && byte != 0x7F,
           std::string(where) + " holds the control byte " + std::to_string(byte) + ": " + message);
  }
}

const std::string& program_exit_message() { return exit_message; }

}  // namespace fuzz_support
