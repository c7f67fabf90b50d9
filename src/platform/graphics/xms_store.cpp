// The extended-memory store: blocks of whole KB behind handles 1..n, with the profile's
// capacity and handle count, and the kit's block and screen saves into it.
//
// The capacity is one pool: the largest free block is always the whole free amount (the
// store never fragments). Blocks are zero-filled when allocated.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/kit_state.h"
#include "platform/machine.h"
#include "platform/svga.h"

namespace machine {
namespace {

struct XmsBlock {
  bool used = false;
  std::vector<std::uint8_t> bytes;
};

// blocks[h - 1] is handle h.
std::vector<XmsBlock> blocks;
long free_kb = 0;
// Calls so far of each kind, for the profile's fault injection.
int allocations_made = 0;
int copies_made = 0;
int frees_made = 0;

constexpr long bytes_per_kb = 1024;
// Block save header: 16-bit width - 1 and height - 1.
constexpr long block_header_bytes = 4;
// Screen save header: 16-bit max x, 16-bit max y, 32-bit byte count.
constexpr long screen_header_bytes = 8;

bool driver_present() { return profile().xms_kb > 0 && profile().xms_handles > 0; }

// The block of a handle in use, or nullptr.
XmsBlock* block_of(std::int16_t handle) {
  if (handle < 1 || handle > static_cast<int>(blocks.size())) return nullptr;
  XmsBlock& b = blocks[static_cast<std::size_t>(handle - 1)];
  return b.used ? &b : nullptr;
}

int free_handle_count() {
  return static_cast<int>(
      std::count_if(blocks.begin(), blocks.end(), [](const XmsBlock& b) { return !b.used; }));
}

// Handle of a new zero-filled block of size_kb KB, 0 when it does not fit or no handle is
// free. Not counted for fault injection.
std::int16_t allocate(long size_kb) {
  if (size_kb <= 0 || size_kb > free_kb) return 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].used) continue;
    blocks[i].used = true;
    blocks[i].bytes.assign(static_cast<std::size_t>(size_kb * bytes_per_kb), 0);
    free_kb -= size_kb;
    return static_cast<std::int16_t>(i + 1);
  }
  return 0;
}

void release(XmsBlock& b) {
  free_kb += static_cast<long>(b.bytes.size()) / bytes_per_kb;
  b.used = false;
  b.bytes = {};
}

// A failed copy of svga_xms_put or svga_xms_get, with its reason kept for the end of the run
// (machine.h): 0.
std::int16_t failed_copy(const char* direction, std::int16_t handle, bool made_to_fail,
                         const XmsBlock* b) {
  const char* why = made_to_fail   ? "the copy failed"
                    : handle == 0  ? "no block was allocated for it"
                    : b == nullptr ? "no block has that handle"
                                   : "the range lies outside the block";
  note_failed_call(std::string("cannot copy ") + direction + " extended memory (handle " +
                   std::to_string(handle) + "): " + why);
  return 0;
}

// An allocation asked for by the program: the profile may make the n-th one fail.
std::int16_t counted_allocate(long size_kb) {
  ++allocations_made;
  if (allocations_made == profile().xms_fail_alloc) return 0;
  return allocate(size_kb);
}

// The profile may make the n-th copy fail: svga_xms_put, svga_xms_get and the copy that each
// block or screen save and put-back makes, counted together.
bool copy_fails() {
  ++copies_made;
  return copies_made == profile().xms_fail_copy;
}

// True when [offset, offset + count) is a valid copy range of an even count inside the block.
bool copy_range_ok(const XmsBlock& b, std::int32_t offset, std::int32_t count) {
  if (count <= 0 || count % 2 != 0 || offset < 0) return false;
  return static_cast<long long>(offset) + count <= static_cast<long long>(b.bytes.size());
}

// Whole KB that hold the given number of bytes.
long kb_for(long bytes) { return (bytes + bytes_per_kb - 1) / bytes_per_kb; }

}  // namespace

// Power-on: the whole capacity free, every handle free, no call counted yet.
void reset_xms() {
  const Profile& p = profile();
  blocks.assign(static_cast<std::size_t>(std::max(p.xms_handles, 0)), XmsBlock{});
  free_kb = std::max(p.xms_kb, 0);
  allocations_made = 0;
  copies_made = 0;
  frees_made = 0;
}

}  // namespace machine

// Without a driver both outputs are 0. With one, the outputs are the free KB and the free
// handles, and the result says whether a 1 KB test allocation and its release worked.
std::int16_t svga_xms_detect(std::int16_t& largest_kb, std::int16_t& free_handles) {
  machine::trace("svga_xms_detect");
  largest_kb = 0;
  free_handles = 0;
  if (!machine::driver_present()) return 0;
  const std::int16_t test = machine::allocate(1);
  if (test != 0) machine::release(*machine::block_of(test));
  largest_kb = static_cast<std::int16_t>(machine::free_kb);
  free_handles = static_cast<std::int16_t>(machine::free_handle_count());
  return test != 0 ? 1 : 0;
}

// Handle of a new block of size_kb KB; 0 for a size <= 0, when it does not fit, when no
// handle is free, or when the profile makes this allocation fail. Every call is counted.
std::int16_t svga_xms_alloc(std::int16_t size_kb) {
  machine::trace("svga_xms_alloc", size_kb);
  return machine::counted_allocate(size_kb);
}

// 1 and the block is gone; 0 for a handle not in use, or when the profile makes this release
// fail (the block then stays). Every call is counted.
std::int16_t svga_xms_free(std::int16_t handle) {
  machine::trace("svga_xms_free", handle);
  ++machine::frees_made;
  machine::XmsBlock* b = machine::block_of(handle);
  if (b == nullptr || machine::frees_made == machine::profile().xms_fail_free) return 0;
  machine::release(*b);
  return 1;
}

// count bytes from source to the block at offset. 1; 0 (nothing copied) for an unknown
// handle, an odd or non-positive count, a negative offset, a range past the block's end, or
// when the profile makes this copy fail. Every call is counted.
std::int16_t svga_xms_put(const void* source, std::int16_t handle, std::int32_t offset,
                          std::int32_t count) {
  machine::trace("svga_xms_put", handle, offset, count);
  const bool fails = machine::copy_fails();
  machine::XmsBlock* b = machine::block_of(handle);
  if (fails || b == nullptr || !machine::copy_range_ok(*b, offset, count))
    return machine::failed_copy("into", handle, fails, b);
  std::memcpy(b->bytes.data() + offset, source, static_cast<std::size_t>(count));
  return 1;
}

// count bytes from the block at offset to destination; results as svga_xms_put.
std::int16_t svga_xms_get(std::int16_t handle, std::int32_t offset, void* destination,
                          std::int32_t count) {
  machine::trace("svga_xms_get", handle, offset, count);
  const bool fails = machine::copy_fails();
  machine::XmsBlock* b = machine::block_of(handle);
  if (fails || b == nullptr || !machine::copy_range_ok(*b, offset, count))
    return machine::failed_copy("out of", handle, fails, b);
  std::memcpy(destination, b->bytes.data() + offset, static_cast<std::size_t>(count));
  return 1;
}

// The rectangle as a block (header and pixels) in a new block of ceil((4 + w*h) / 1024) KB.
// Its handle; 0 when the rectangle is not inside the clip window (no allocation is made then),
// the allocation fails or the copy fails (the block is released again).
std::int16_t svga_block_get_xms(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                std::int16_t y2) {
  machine::trace("svga_block_get_xms", x1, y1, x2, y2);
  const long width = long{x2} - x1 + 1;
  const long height = long{y2} - y1 + 1;
  if (width <= 0 || height <= 0) return 0;
  const long bytes = machine::block_header_bytes + width * height;
  // The block as the kit lays it out in a word table, rounded up to whole words.
  std::vector<std::int16_t> words(static_cast<std::size_t>((bytes + 1) / 2));
  if (machine::kit_block_get(x1, y1, x2, y2, words.data()) == 0) return 0;
  const std::int16_t handle = machine::counted_allocate(machine::kb_for(bytes));
  if (handle == 0) return 0;
  if (machine::copy_fails()) {
    machine::release(*machine::block_of(handle));
    return 0;
  }
  std::memcpy(machine::block_of(handle)->bytes.data(), words.data(),
              static_cast<std::size_t>(bytes));
  return handle;
}

// Puts the block saved under the handle with its top-left corner at (x, y), as
// svga_block_put; the handle stays allocated. 1; 0 (nothing drawn) for an unknown handle, a
// failed copy or a block whose header claims more pixels than it holds.
std::int16_t svga_block_put_xms(std::int16_t mode, std::int16_t x, std::int16_t y,
                                std::int16_t handle) {
  machine::trace("svga_block_put_xms", mode, x, y, handle);
  const machine::XmsBlock* b = machine::block_of(handle);
  if (b == nullptr || machine::copy_fails()) return 0;
  std::int16_t header[2];
  std::memcpy(header, b->bytes.data(), sizeof header);
  const long width = long{header[0]} + 1;
  const long height = long{header[1]} + 1;
  if (width <= 0 || height <= 0) return 0;
  const long bytes = machine::block_header_bytes + width * height;
  if (bytes > static_cast<long>(b->bytes.size())) return 0;
  std::vector<std::int16_t> words(static_cast<std::size_t>((bytes + 1) / 2));
  std::memcpy(words.data(), b->bytes.data(), static_cast<std::size_t>(bytes));
  machine::kit_block_put(mode, x, y, words.data(), false, 0);
  return 1;
}

// The framebuffer after an 8-byte header (max x, max y, byte count = width * height) in a
// new block of ceil((8 + w*h) / 1024) KB: 301 KB for 640x480. Its handle; 0 when the
// allocation or the copy fails (the block is released again).
std::int16_t svga_screen_to_xms() {
  machine::trace("svga_screen_to_xms");
  const machine::Display& d = machine::display();
  const std::int32_t count = d.width * d.height;
  const std::int16_t handle =
      machine::counted_allocate(machine::kb_for(machine::screen_header_bytes + count));
  if (handle == 0) return 0;
  if (machine::copy_fails()) {
    machine::release(*machine::block_of(handle));
    return 0;
  }
  std::uint8_t* out = machine::block_of(handle)->bytes.data();
  const std::int16_t max_x = static_cast<std::int16_t>(d.width - 1);
  const std::int16_t max_y = static_cast<std::int16_t>(d.height - 1);
  std::memcpy(out, &max_x, 2);
  std::memcpy(out + 2, &max_y, 2);
  std::memcpy(out + 4, &count, 4);
  std::memcpy(out + machine::screen_header_bytes, d.pixels.data(), static_cast<std::size_t>(count));
  return handle;
}

// Puts a saved screen back over the whole framebuffer (no clip window). The handle on
// success; -1 for an unknown handle, a failed copy or a block that does not hold width * height
// pixels; -2 when its width, -3 when its height differs from the current mode. Nothing is put
// back unless the result is the handle.
std::int16_t svga_xms_to_screen(std::int16_t handle) {
  machine::trace("svga_xms_to_screen", handle);
  const machine::XmsBlock* b = machine::block_of(handle);
  if (b == nullptr || machine::copy_fails()) return -1;
  machine::Display& d = machine::display();
  std::int16_t max_x = 0;
  std::int16_t max_y = 0;
  std::int32_t count = 0;
  std::memcpy(&max_x, b->bytes.data(), 2);
  std::memcpy(&max_y, b->bytes.data() + 2, 2);
  std::memcpy(&count, b->bytes.data() + 4, 4);
  if (max_x + 1 != d.width) return -2;
  if (max_y + 1 != d.height) return -3;
  const long pixels = long{d.width} * d.height;
  if (count != pixels || machine::screen_header_bytes + pixels > static_cast<long>(b->bytes.size()))
    return -1;
  std::memcpy(d.pixels.data(), b->bytes.data() + machine::screen_header_bytes,
              static_cast<std::size_t>(pixels));
  d.changed = true;
  return handle;
}
