// The section names of an ELF file (64-bit, this machine's byte order), to tell a stripped
// program from one that still carries its symbols and debugging information.
#pragma once

#include <elf.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/files.h"

namespace testing_support {

// Empty when the file cannot be read or is no such ELF file.
inline std::vector<std::string> elf_section_names(const std::string& path) {
  const std::string bytes = file_text(path);
  Elf64_Ehdr header{};
  if (bytes.size() < sizeof header) return {};
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
      header.e_shoff + std::size_t{header.e_shnum} * sizeof(Elf64_Shdr) > bytes.size())
    return {};
  auto section = [&](std::size_t i) {
    Elf64_Shdr s{};
    std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  if (names.sh_offset + names.sh_size > bytes.size()) return {};
  const std::string table = bytes.substr(names.sh_offset, names.sh_size);
  std::vector<std::string> out;
  for (std::size_t i = 1; i < header.e_shnum; ++i) {
    const std::size_t at = section(i).sh_name;
    if (at < table.size()) out.emplace_back(table.c_str() + at);
  }
  return out;
}

// The sections of the program that a strip takes away (the symbol table, debugging information,
// the compilers' notes) and it still has.
inline std::vector<std::string> unstripped_sections(const std::string& path) {
  std::vector<std::string> left;
  for (const std::string& name : elf_section_names(path))
    if (name == ".symtab" || name == ".strtab" || name == ".comment" || name.starts_with(".debug"))
      left.push_back(name);
  return left;
}

}  // namespace testing_support
