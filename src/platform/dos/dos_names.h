// DOS file names on a Linux file system. Platform-internal.
//
// DOS ignores letter case and Linux does not. Every file is reached under one form of its name:
// an existing file in the current directory whose name matches regardless of case, otherwise the
// upper-case form (as DOS would store it). A name that is not a plain DOS file name is never
// turned into a path, so nothing outside the current directory is ever touched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace machine {

// True when the two texts differ in the letter case of ASCII letters at most.
bool same_ignoring_case(std::string_view a, std::string_view b);
// True for a plain DOS file name, as the archive's format judges one (archive_format::is_plain_name
// in formats/archive_format.h): printable ASCII without blanks, no path, none of the characters
// DOS refuses in a name; "." and ".." are not.
bool is_plain_file_name(std::string_view name);
// The path in the current directory that the DOS name reaches, or nullopt when it is not plain.
std::optional<std::string> host_path_for(std::string_view dos_name);

}  // namespace machine
