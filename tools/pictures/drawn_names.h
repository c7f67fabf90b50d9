// The stored names of the pictures the tools draw (QUIN2-4.PCX ... LONDON.PCX), apart from their
// drawing, which needs FreeType: whatever only reads an issue's folder (the tour, on every system
// the tools are built for) knows them without it. drawn.cpp draws exactly these.
#pragma once

#include <string>
#include <vector>

namespace pictures {

// Sorted by name.
const std::vector<std::string>& drawn_names();

}  // namespace pictures
