/*
 * Asks the processor once, at start-up, whether it has what the wide forms need, and keeps a
 * switch that cannot turn them on without it.
 */
#include "platform/machine/vector_paths.h"

namespace machine {
namespace {

bool processor_has_them() {
#ifdef QUINTRAL_VECTOR_PATHS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

const bool available = processor_has_them();
// Defined after available, whose value it copies at start-up.
bool used = available;

}  // namespace

bool vector_paths_available() { return available; }
bool vector_paths_used() { return used; }
void use_vector_paths(bool on) { used = on && available; }

}  // namespace machine
