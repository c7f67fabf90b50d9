# Writes the web page's contents.js from the table of contents (the native build's copy of the
# issue's toc.txt, the titles as the reader shows them): the article counts of the sections and
# the titles of their articles, with which the page names the place being read, the sections'
# names (sections.txt) and the issue's title (its words, issue_words.cmake); and OUT_HTML, the
# same contents as the page's list of links to the plain pages (text/), which the page holds as
# it is built, for a visit without JavaScript (the page's script points them at the reader's
# places).
# Run as: cmake -DTOC=... -DSECTIONS=... -DWORDS=... -DOUT=... -DOUT_HTML=... -P web_contents.cmake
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

# The list of links, as HTML.
function(html_text text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
string(REGEX MATCHALL "\"[^\"]+\"" section_list "${sections}")
set(html "        <ol id=\"contents-list\">\n")
foreach(s RANGE 1 7)
  math(EXPR i "${s} - 1")
  list(GET section_list ${i} name)
  string(REGEX REPLACE "^\"(.*)\"$" "\\1" name "${name}")
  html_text("${name}" name)
  string(APPEND html "          <li><a href=\"text/index.html#section-${s}\" data-place=\"${s}\">${name}</a>\n            <ol>\n")
  list(GET lines ${s} names)
  string(REGEX MATCHALL "\"[^\"]*\"" titles_of "${names}")
  set(a 0)
  foreach(title IN LISTS titles_of)
    math(EXPR a "${a} + 1")
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" title "${title}")
    html_text("${title}" title)
    string(APPEND html "              <li><a href=\"text/article-${s}-${a}.html\" data-place=\"${s}/${a}\">${title}</a></li>\n")
  endforeach()
  string(APPEND html "            </ol></li>\n")
endforeach()
string(APPEND html "        </ol>\n")
file(WRITE "${OUT_HTML}.tmp" "${html}")
file(COPY_FILE "${OUT_HTML}.tmp" "${OUT_HTML}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_HTML}.tmp")

file(WRITE "${OUT}.tmp"
"// Generated from the issue's toc.txt, sections.txt and issue.txt; edit those.\n"
"var quintralContents = {\n  title: \"${title}\",\n  counts: [${counts}],\n  sections: [${sections}],\n  titles: [\n${titles}  ],\n};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
