// SOUND.DRV as the issue build writes it: the six driver images at their fixed offsets, each a
// header describing its device's output (layout: sound_drv_format.h) followed by zero bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace sound_drv {

std::vector<std::uint8_t> sound_drv_file();

}  // namespace sound_drv
