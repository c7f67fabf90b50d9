// The kit's busiest loops (a frame through the colour table, a PCX picture's run-length data)
// have two forms: a plain one, and one written with AVX-512's byte permutes and compresses
// (AVX512BW, VBMI, VBMI2) for a processor that has them, chosen at run time. Both give the same
// bytes; the tests compare them and the benchmarks time the one in use. Platform-internal.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(__EMSCRIPTEN__) && !defined(_WIN32)
// The wide forms are compiled in (x86-64 with GCC or Clang), each function marked with this. Not
// for Windows: there GCC cannot keep the stack aligned for the 64-byte registers it spills.
#define QUINTRAL_VECTOR_PATHS 1
#define QUINTRAL_VECTOR_TARGET \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#endif

namespace machine {

// True when the wide forms are compiled in and the processor (and its system) runs them.
bool vector_paths_available();
// True while they are taken: available, and not turned off.
bool vector_paths_used();
// Turns the wide forms off (false: the plain forms everywhere) or on again where available.
void use_vector_paths(bool on);

}  // namespace machine
