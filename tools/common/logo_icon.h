// The icon, cut from its logo picture: the square around the title's first letter with
// the sunset glow behind it, at any size, each pixel the average of the logo's pixels it covers.
// Used for the desktop's icons (packaging/make_icon) and the static edition's.
#pragma once

#include <cstdint>
#include <vector>

#include "pcx_reader.h"

namespace logo_icon {

// size x size pixels, red, green, blue, row by row. Throws std::runtime_error when the picture
// is smaller than the icon's square.
std::vector<std::uint8_t> icon_rgb(const pcx::Picture& logo, int size);

}  // namespace logo_icon
