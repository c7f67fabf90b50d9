/*
 * Turns a loop count into a deadline on the machine's clock and waits for it.
 */
#include "platform/cpu.h"

#include "platform/machine.h"

namespace {

constexpr double seconds_per_count = 0.5e-6;

}  // namespace

void cpu_count_to(std::int32_t last) {
  machine::trace("cpu_count_to", last);
  if (last < 1) return;
  machine::wait_until(machine::now() + static_cast<double>(last) * seconds_per_count);
}
