// The issue archive as the tools see it: written by the issue build and quintral-dat, read back
// by quintral-dat to list, extract and check it.
//
// The layout and the reading of its directory and entries are the formats' (formats/archive_format.h,
// whose names this header brings into the tools' namespace). The reader forms the place of record
// i in 16-bit arithmetic, so no more than 1638 records are reachable; it finds a name only in upper
// case, trims blanks only, and takes the first record of a name. The writer therefore refuses
// anything the reader could not find.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/archive_format.h"

namespace archive_tools {

using archive_format::Bytes;
using archive_format::Directory;
using archive_format::directory_offset;
using archive_format::entry_data;
using archive_format::find_entry;
using archive_format::lookup_key;
using archive_format::max_entries;
using archive_format::name_field_size;
using archive_format::read_directory;
using archive_format::record_size;
using archive_format::Record;
using archive_format::shown_name;
using archive_format::signature;

// One entry to be packed: its stored name and its bytes.
struct Entry {
  std::string name;
  Bytes data;
};

// Why a stored name cannot be an entry the reader finds as a plain DOS file name (empty,
// over 12 characters, lower case, a blank, a control or non-ASCII byte, a character DOS
// refuses in a file name such as '/', '\' or ':', "." or "..", the archive's own name
// QUINTRA2.DAT); empty when it is fine.
std::string name_problem(std::string_view name);

// Why a 12-byte name field is wrong (padding other than blanks, or a bad name); empty when fine.
std::string field_problem(std::string_view field);

// The archive bytes for the entries, in the order given. Refuses (false, message in error) an
// empty list, more than 1638 entries, a bad name, a duplicate name, or more than 2^31 - 1 bytes.
bool build_archive(const std::vector<Entry>& entries, Bytes& archive, std::string& error);

// Builds the archive and writes it to path atomically: a temporary file next to it is written
// and renamed, so on any failure nothing is left at path that was not there before (an older
// file there stays as it was).
bool write_archive(const std::string& path, const std::vector<Entry>& entries, std::string& error);

// Writes the bytes to path atomically, as write_archive does.
bool write_file_atomically(const std::string& path, const Bytes& bytes, std::string& error);

// The whole file; false with a message when it cannot be read.
bool read_file(const std::string& path, Bytes& bytes, std::string& error);

// The entries of a folder for pack: every regular file, sorted by name (byte order), read
// whole. The file at skip_path (the archive being written, when it lies in the folder) is left
// out. False with a message naming the file when one cannot be read or the folder cannot be
// listed; names are not judged here (build_archive does that).
bool entries_from_folder(const std::string& folder, const std::string& skip_path,
                         std::vector<Entry>& entries, std::string& error);

// Every structural problem of the archive, one message each, in file order: the count (0 or
// less, over 1638), a directory past the end of the file, bad names and padding, duplicate
// names, data positions and sizes outside the file. Empty for a sound archive.
std::vector<std::string> check_archive(const Bytes& archive);

}  // namespace archive_tools
