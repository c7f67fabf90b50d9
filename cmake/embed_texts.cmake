# Writes the issue's compiled-in texts as C++ so that the program and the shipped content come
# from one source: the 15 table-of-contents lines (content/toc.txt, every line that is not empty
# and does not start with '#') and the named texts (content/texts.txt, lines: name "text").
# The program reads the table from its lines; for the hosts (which name places of the issue and
# check the archive before the program starts) the same table is also written as arrays: the
# article counts of the seven sections, and all the entry names in order, as the program reads
# them (the counts alone decide which name belongs to which article). The sections' names
# (content/sections.txt) are not the program's: its menu shows them as a picture; they are
# written for the tools and the hosts that name the sections in words.
# Run as: cmake -DTOC=... -DTEXTS=... -DSECTIONS=... -DOUT=... -P embed_texts.cmake
function(cpp_literal text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/content_lines.cmake)

content_lines("${TOC}" toc_data)
set(toc_lines "")
set(count 0)
foreach(line IN LISTS toc_data)
  cpp_literal("${line}" literal)
  string(APPEND toc_lines "    ${literal},\n")
  if(count EQUAL 0)
    set(counts_line "${line}")
  elseif(count GREATER_EQUAL 8)
    if(NOT line MATCHES "^\"[^\"\\\\]*\"( *, *\"[^\"\\\\]*\")*$")
      message(FATAL_ERROR "${TOC}: an entry line is not a list of quoted names -- ${line}")
    endif()
    if(entries)
      string(APPEND entries ",\n    ")
    endif()
    string(APPEND entries "${line}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(NOT count EQUAL 15)
  message(FATAL_ERROR "${TOC}: the table of contents must have 15 lines, it has ${count}")
endif()

if(NOT counts_line MATCHES "^[0-9]+( *, *[0-9]+)*$")
  message(FATAL_ERROR "${TOC}: the first line is not a list of counts -- ${counts_line}")
endif()

content_lines("${TEXTS}" texts_data)
set(named "")
foreach(line IN LISTS texts_data)
  if(NOT line MATCHES "^([a-z_0-9]+) \"(.*)\"$")
    message(FATAL_ERROR "${TEXTS}: a line must read: name \"text\" -- ${line}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  cpp_literal("${CMAKE_MATCH_2}" literal)
  string(APPEND named "inline constexpr const char* issue_${name} = ${literal};\n")
endforeach()

section_names_line("${SECTIONS}" section_names)

file(WRITE "${OUT}.tmp"
"// Generated from content/toc.txt, content/texts.txt and content/sections.txt; edit those.\n"
"#pragma once\n\n"
"inline constexpr const char* issue_toc_lines[15] = {\n${toc_lines}};\n\n"
"inline constexpr int issue_article_counts[] = {${counts_line}};\n"
"inline constexpr const char* issue_article_entries[] = {\n    ${entries}};\n\n"
"// The sections' names, section 1 at index 0.\n"
"inline constexpr const char* issue_section_names[7] = {${section_names}};\n\n${named}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
