# The Python 3 that can import the given modules, for the tests whose independent readers are
# Python libraries: Debian's python3-* modules are for /usr/bin/python3, which is tried before the
# python3 on the PATH. Sets var to the interpreter's path, or to "" when none has them all.
#   quintral_python_with_modules(var "PIL, html5lib")
function(quintral_python_with_modules var modules)
  find_program(quintral_path_python NAMES python3 NO_CACHE)
  foreach(candidate /usr/bin/python3 ${quintral_path_python})
    if(EXISTS ${candidate})
      execute_process(COMMAND ${candidate} -c "import ${modules}" RESULT_VARIABLE missing
                      OUTPUT_QUIET ERROR_QUIET)
      if(missing EQUAL 0)
        set(${var} ${candidate} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${var} "" PARENT_SCOPE)
endfunction()
