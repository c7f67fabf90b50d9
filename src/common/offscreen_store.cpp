/*
 * Keeps screen regions in extended memory under handles, where 0 makes a restore or release do
 * nothing.
 */
#include "common/offscreen_store.h"

#include "platform/svga.h"

void store_region(std::int16_t& handle, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                  std::int16_t y2) {
  handle = svga_block_get_xms(x1, y1, x2, y2);
}

void restore_region(std::int16_t handle, std::int16_t x, std::int16_t y) {
  if (handle != 0) svga_block_put_xms(1, x, y, handle);
}

std::int16_t release_region(std::int16_t& handle) {
  // Nothing held counts as success, so shutdown reports no error.
  if (handle == 0) return 1;
  const std::int16_t result = svga_xms_free(handle);
  handle = 0;
  return result;
}
