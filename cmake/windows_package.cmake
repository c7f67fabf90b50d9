# The Windows build's zip and installer (cmake/windows.cmake): a folder staged with the program
# (stripped), the issue beside it, README.txt made from the README and COPYRIGHT.txt (the
# project's copyright and the licences of the libraries linked into the program), packed as a zip
# (cmake -E tar) and as an NSIS installer (packaging/windows/quintral.nsi, Debian's nsis).
find_program(QUINTRAL_MAKENSIS makensis)

# README.txt: the README's opening paragraph and the sections a reader on Windows needs, as
# plain text with Windows' line ends.
set(windows_readme ${CMAKE_BINARY_DIR}/package-texts/README.txt)
add_custom_command(
  OUTPUT ${windows_readme}
  COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md -DOUT=${windows_readme}
          "-DSECTIONS=Windows|Reading|Keys|Command line|Machine profile|Headless input scripts"
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_readme.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/windows_readme.cmake
  COMMENT "Making README.txt from the README"
  VERBATIM)
# COPYRIGHT.txt: the project's copyright, then the licences of what is linked statically into
# the program: SDL2, libxmp and libpng (from the sources they were built from), zlib, the
# mingw-w64 runtime and winpthreads, and GCC's runtime libraries (Debian's copyright files).
get_filename_component(windows_sources ${QUINTRAL_WINDOWS_PREFIX}/../source ABSOLUTE)
set(windows_copyright ${CMAKE_BINARY_DIR}/package-texts/COPYRIGHT.txt)
add_custom_command(
  OUTPUT ${windows_copyright}
  COMMAND ${CMAKE_COMMAND} -DCOPYRIGHT=${CMAKE_SOURCE_DIR}/packaging/copyright -DSOURCES=${windows_sources}
          -DOUT=${windows_copyright} -P ${CMAKE_SOURCE_DIR}/cmake/windows_copyright.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_SOURCE_DIR}/cmake/windows_copyright.cmake
  COMMENT "Making COPYRIGHT.txt"
  VERBATIM)

# quintral_windows_package(NAME EXE STAGE ZIP SETUP DEPENDS...): stages EXE (a file, or a target's
# generator expression) as quintral.exe with the issue and the texts in STAGE/Quintral, then
# writes the zip (its files in the folder Quintral) and the installer; the target NAME makes
# them with the build.
function(quintral_windows_package name exe stage zip setup)
  set(folder ${stage}/Quintral)
  set(stamp ${stage}/staged.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_STRIP} -o ${folder}/quintral.exe ${exe}
    COMMAND ${CMAKE_COMMAND} -E copy ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat ${windows_readme}
            ${windows_copyright} ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARGN} ${exe} ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat ${windows_readme} ${windows_copyright}
    COMMENT "Staging ${name}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip "--mtime=2026-01-01 00:00:00 UTC" Quintral
    WORKING_DIRECTORY ${stage}
    DEPENDS ${stamp}
    COMMENT "Packing ${zip}"
    VERBATIM)
  if(NOT QUINTRAL_MAKENSIS)
    message(FATAL_ERROR "makensis (Debian's nsis) is needed for ${setup}")
  endif()
  set(script ${CMAKE_SOURCE_DIR}/packaging/windows/quintral.nsi)
  # The issue's name in its words (cmake/windows.cmake), a '$' as NSIS reads one.
  string(REPLACE "$" "$$" product "${ISSUE_TITLE}")
  add_custom_command(
    OUTPUT ${setup}
    COMMAND ${QUINTRAL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${folder} -DICON=${windows_icon}
            -DOUTFILE=${setup} "-DPRODUCT=${product}" ${script}
    DEPENDS ${stamp} ${script} ${windows_icon}
    COMMENT "Making the installer ${setup}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${zip} ${setup})
endfunction()
