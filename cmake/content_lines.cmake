# Reading the issue's content files (content/toc.txt, texts.txt, sections.txt) in the scripts that
# write them out as C++ and as the page's JavaScript.

# The lines of a content file that carry data: every line that is not empty and does not start
# with '#'.
function(content_lines path out)
  file(STRINGS "${path}" raw ENCODING UTF-8)
  set(lines "")
  foreach(line IN LISTS raw)
    if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
      list(APPEND lines "${line}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The one line of content/sections.txt: the seven sections' names, quoted and separated by commas
# (C++ and JavaScript as it stands).
function(section_names_line path out)
  content_lines("${path}" lines)
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT lines MATCHES "^\"[^\"\\\\]+\"( *, *\"[^\"\\\\]+\")*$")
    message(FATAL_ERROR "${path}: one line of seven quoted names is wanted -- ${lines}")
  endif()
  string(REGEX MATCHALL "\"[^\"]+\"" names "${lines}")
  list(LENGTH names names_count)
  if(NOT names_count EQUAL 7)
    message(FATAL_ERROR "${path}: seven sections' names are wanted, there are ${names_count}")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
