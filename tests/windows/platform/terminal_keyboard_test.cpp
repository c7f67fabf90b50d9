// The text screen's keyboard on Win32 with standard input from a pipe: its bytes one at a time,
// a line's end (LF or CR LF) one Enter, and the end of the input the run time's failure.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/dos/terminal_keyboard.h"
#include "platform/machine.h"
#include "support/virtual_host.h"

namespace {

TEST(Win32TerminalKeyboard, ReadsTheBytesOfAPipeAsKeys) {
  testing_support::MachineFixture fixture;
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  const std::string typed = "1y\r\n2\n\x7F";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(write_end, typed.data(), static_cast<DWORD>(typed.size()), &written, nullptr));
  CloseHandle(write_end);
  const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, read_end);
  std::string keys;
  std::string failure;
  try {
    for (int i = 0; i < 10; ++i) keys += machine::terminal_read_key() + "|";
  } catch (const machine::RunTimeFailure& end) {
    failure = end.what();
  }
  SetStdHandle(STD_INPUT_HANDLE, saved);
  CloseHandle(read_end);
  EXPECT_EQ(keys, "1|y|\r|2|\r|\b|");
  EXPECT_EQ(failure, "cannot read a key from standard input: the input has ended");
}

}  // namespace
