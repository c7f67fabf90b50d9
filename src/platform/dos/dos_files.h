// The DOS file handles beneath the file numbers, as the sound engine's loaders use them.
// Platform-internal.
#pragma once

#include <cstdint>

namespace machine {

// Reads up to count bytes from the 0-based byte offset of the file open under this DOS handle.
// Returns the number read (0 at or past the end), or -1 for a handle that no open file has.
std::int32_t handle_read(std::int16_t handle, std::int32_t offset0, void* buffer,
                         std::int32_t count);
// Length in bytes of the file open under this DOS handle, or -1 for an unknown handle.
std::int32_t handle_length(std::int16_t handle);
// Closes every file and deletes the working files of this run that are still there: the files
// it created or overwrote and did not delete (the issue archive is never among them). For a run
// that was closed or interrupted in the middle of a step; a run that fails keeps them.
void remove_working_files();

}  // namespace machine
