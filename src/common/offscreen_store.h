// The off-screen store, in which screen regions are kept in extended memory to be put back
// later: the browser's bottom bar and now-playing box, the quit dialog's backdrop. A handle is 0
// while nothing is held under it.
#pragma once

#include <cstdint>

// Saves the rectangle (inside the clip window) into a new block; handle 0 when that failed.
void store_region(std::int16_t& handle, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                  std::int16_t y2);
// Puts a held region back with its top-left corner at (x, y); nothing when none is held.
void restore_region(std::int16_t handle, std::int16_t x, std::int16_t y);
// Releases a held region and sets the handle to 0. The release's result (1 on success).
std::int16_t release_region(std::int16_t& handle);
