// The DOS files beneath the file numbers: the handles the sound engine's loaders use, whole
// files for the kit's readers, the run's issue archive and its working files.
// Platform-internal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

// Reads up to count bytes from the 0-based byte offset of the file open under this DOS handle.
// Returns the number read (0 at or past the end), or -1 for a handle that no open file has.
std::int32_t handle_read(std::int16_t handle, std::int32_t offset0, void* buffer,
                         std::int32_t count);
// Length in bytes of the file open under this DOS handle, or -1 for an unknown handle.
std::int32_t handle_length(std::int16_t handle);
// Reads a whole file by its DOS name, as dos_open reads it; false where DOS finds no such file
// or it cannot be read.
bool read_whole_file(std::string_view dos_name, std::vector<std::uint8_t>& bytes);

// The run's issue archive, opened read-only by the host (platform_run); the descriptor stays
// the caller's, and reset() forgets it. From then on "quintra2.dat", in any letter case, is read
// through it, and the DOS services keep to the run's own files: a name that this run did not
// create is, for reading, deleting and dos_file_exists, a missing file ("file not found"), so
// that nothing else in the folder is ever read or removed. Without it (the kits' own tests, the
// fuzz targets, which lay out the current folder themselves) the plain files of the current
// folder are read and deleted as found, quintra2.dat among them. Either way a working file is
// only made afresh (never through a link, never over a file this run did not make: "access
// denied"), and the archive is never created, written or deleted.
void use_run_issue(int fd);

// The folder the run works in (private_folder.h): the line of a working file that cannot be made
// or written names it ("cannot write SOUND.DRV in the working folder /tmp/quintral-...: No space
// left on device"). Empty (the default): none is named.
void name_working_folder(std::string path);

// Closes every file and deletes the working files of this run that are still there: the files
// it created and did not delete, each only while it is still the very file it made.
void remove_working_files();

}  // namespace machine
