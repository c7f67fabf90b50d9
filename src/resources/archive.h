// The issue archive "quintra2.dat": every resource of the issue lives in it, and is copied out
// into a working file of its own name in the current directory before it is used.
#pragma once

#include <string_view>

// Copies the archive entry of that name (any letter case) into a working file named by the
// stored entry name. Reports nothing: success shows only in the presence of the working file.
// Both files are closed again before it returns.
void extract_entry(std::string_view requested_name);
