# Writes the web page's contents.js from the table of contents (the native build's copy of the
# issue's toc.txt, the titles as the reader shows them): the article counts of the sections and
# the titles of their articles, with which the page names the place being read, the sections'
# names (sections.txt) and the issue's title (its words, issue_words.cmake).
# Run as: cmake -DTOC=... -DSECTIONS=... -DWORDS=... -DOUT=... -P web_contents.cmake
include(${CMAKE_CURRENT_LIST_DIR}/content_lines.cmake)

content_lines("${TOC}" lines)
list(LENGTH lines count)
if(NOT count EQUAL 15)
  message(FATAL_ERROR "${TOC}: the table of contents must have 15 lines, it has ${count}")
endif()
# Line 1 holds the counts, lines 2 to 8 the titles: comma-separated numbers and quoted texts,
# which are JavaScript as they stand.
list(GET lines 0 counts)
if(NOT counts MATCHES "^[0-9]+( *, *[0-9]+)*$")
  message(FATAL_ERROR "${TOC}: the first line is not a list of counts -- ${counts}")
endif()
set(titles "")
foreach(i RANGE 1 7)
  list(GET lines ${i} names)
  if(NOT names MATCHES "^\"[^\"\\\\]*\"( *, *\"[^\"\\\\]*\")*$")
    message(FATAL_ERROR "${TOC}: title line ${i} is not a list of quoted texts -- ${names}")
  endif()
  string(APPEND titles "    [${names}],\n")
endforeach()
section_names_line("${SECTIONS}" sections)
include("${WORDS}")
string(REPLACE "\\" "\\\\" title "${ISSUE_TITLE}")
string(REPLACE "\"" "\\\"" title "${title}")
file(WRITE "${OUT}.tmp"
"// Generated from the issue's toc.txt, sections.txt and issue.txt; edit those.\n"
"var quintralContents = {\n  title: \"${title}\",\n  counts: [${counts}],\n  sections: [${sections}],\n  titles: [\n${titles}  ],\n};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
