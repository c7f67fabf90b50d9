// The processor, as far as the program's counting loops reach it.
#pragma once

#include <cstdint>

// A busy loop counting from 1 to last. On DOS its length was the processor's speed; here every
// count takes half a microsecond of the machine's time, as a fast 486 took, so that a pause of
// 6000 counts lasts 3 ms and the intro's growing squares are a short animation of a few frames.
void cpu_count_to(std::int32_t last);
