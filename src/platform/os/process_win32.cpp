// The process on Win32. Contract: process.h.
#include "platform/os/win32.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

#include "platform/os/process.h"

namespace os {
namespace {

// The console's output code page before it was set to UTF-8, put back at the end.
UINT saved_output_page = 0;

void put_code_page_back() {
  if (saved_output_page != 0) SetConsoleOutputCP(saved_output_page);
}

struct Missing {
  bool input, output, error;
  bool any() const { return input || output || error; }
};

Missing missing_streams() {
  return {win32::stream_missing(STD_INPUT_HANDLE), win32::stream_missing(STD_OUTPUT_HANDLE),
          win32::stream_missing(STD_ERROR_HANDLE)};
}

void reopen(std::FILE* stream, const wchar_t* device, const wchar_t* mode, DWORD which) {
  if (_wfreopen(device, mode, stream) == nullptr) return;
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

// The streams that were missing go to the console the process has now; what it shows is read as
// UTF-8, as every line of the reader is written.
void give_streams_the_console(const Missing& streams) {
  if (streams.input) reopen(stdin, L"CONIN$", L"r", STD_INPUT_HANDLE);
  if (streams.output) reopen(stdout, L"CONOUT$", L"w", STD_OUTPUT_HANDLE);
  if (streams.error) {
    reopen(stderr, L"CONOUT$", L"w", STD_ERROR_HANDLE);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
  if (saved_output_page == 0 && (streams.output || streams.error)) {
    saved_output_page = GetConsoleOutputCP();
    if (saved_output_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
      std::atexit(put_code_page_back);
    else saved_output_page = 0;
  }
}

}  // namespace

std::vector<std::string> command_line(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> line;
  for (int i = 0; i < count; ++i) line.push_back(win32::utf8(words[i]));
  LocalFree(words);
  return line;
}

std::string running_executable() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return win32::utf8(name);
    }
    name.resize(name.size() * 2);
  }
}

std::string local_app_data() { return win32::known_folder(FOLDERID_LocalAppData); }

void use_parent_console() {
  const Missing streams = missing_streams();
  if (streams.any() && AttachConsole(ATTACH_PARENT_PROCESS)) give_streams_the_console(streams);
}

void use_own_console() {
  const Missing streams = missing_streams();
  if (!streams.input && !streams.output) return;
  if (GetConsoleWindow() == nullptr && AllocConsole()) give_streams_the_console(streams);
}

}  // namespace os
