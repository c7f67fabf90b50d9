# The browser screen's places and sizes for the web page's scripts, read from the program's own
# header (src/browser/screen_layout.h) when the build is configured, and again whenever the header
# changes:
#   quintral_screen_layout(HEADER JS CHECK)
# writes JS, a script that defines QuintralScreen, a frozen object of every constant by its C++
# name (its braces hold JSON, for the tests' Python), and CHECK, a C++ file of static_asserts that
# the values read here are the compiler's, which a test compiles. Every constexpr line of the
# header must be "inline constexpr int name = value;", value an integer or an expression of
# integers, the names above it and + - * / ( ); any other constexpr line is refused.
function(quintral_screen_layout header js check)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} lines)
  set(names)
  set(members)
  set(asserts)
  foreach(line IN LISTS lines)
    if(line MATCHES "^inline constexpr int ([a-z_][a-z_0-9]*) = ([^;]+);$")
      set(name ${CMAKE_MATCH_1})
      set(expression " ${CMAKE_MATCH_2} ")
      if(NOT expression MATCHES "^[ a-z_0-9+*/()-]+$")
        message(FATAL_ERROR "${header}: the value of ${name} is not an integer expression: ${CMAKE_MATCH_2}")
      endif()
      # The names in the expression by their values (each bounded by a character that is not
      # part of a name; twice, for names that share such a character).
      string(REGEX MATCHALL "[a-z_][a-z_0-9]*" used "${expression}")
      foreach(word IN LISTS used)
        if(NOT word IN_LIST names)
          message(FATAL_ERROR "${header}: ${name} uses ${word}, which is not a constant above it")
        endif()
        foreach(pass 1 2)
          string(REGEX REPLACE "([^a-z_0-9])${word}([^a-z_0-9])" "\\1${value_${word}}\\2" expression "${expression}")
        endforeach()
      endforeach()
      math(EXPR value "${expression}")
      if(name IN_LIST names)
        message(FATAL_ERROR "${header}: ${name} is defined twice")
      endif()
      list(APPEND names ${name})
      set(value_${name} ${value})
      list(APPEND members "  \"${name}\": ${value}")
      string(APPEND asserts "static_assert(${name} == ${value});\n")
    elseif(line MATCHES "constexpr" AND NOT line MATCHES "^[ \t]*//")
      message(FATAL_ERROR "${header}: a constant not of the form \"inline constexpr int name = value;\": ${line}")
    endif()
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${header}: no constants found")
  endif()
  list(JOIN members ",\n" body)
  file(CONFIGURE OUTPUT ${js} CONTENT
"// The browser screen's places and sizes, as the program draws by them: written by the build
// from src/browser/screen_layout.h (cmake/screen_layout.cmake), not to be edited.
'use strict';

var QuintralScreen = Object.freeze({
${body}
});
" @ONLY)
  file(CONFIGURE OUTPUT ${check} CONTENT
"// The constants of screen_layout.js as the build read them from the header: the compiler's own.
// Written by cmake/screen_layout.cmake.
#include \"browser/screen_layout.h\"

${asserts}" @ONLY)
endfunction()
