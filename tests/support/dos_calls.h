// The DOS services as the tests of the DOS files call them: the run time's failure an operation
// ends the run with, and the bytes a read at a 1-based position gives.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"

namespace testing_support {

// The run time's failure of an operation, with the text it ends the run with.
template <typename Operation>
std::string failure_of(Operation operation) {
  try {
    operation();
  } catch (const machine::RunTimeFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// Up to count bytes of file number at the 1-based position, as dos_get gives them.
inline std::string get(std::int16_t number, std::int32_t position, std::int32_t count) {
  std::string bytes(static_cast<std::size_t>(count > 0 ? count : 0), '?');
  const std::int32_t got = dos_get(number, position, bytes.data(), count);
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace testing_support
