# COPYRIGHT.txt of the Windows zip and installer (cmake/windows_package.cmake):
#   cmake -DCOPYRIGHT=packaging/copyright -DSOURCES=FOLDER -DOUT=COPYRIGHT.txt -P windows_copyright.cmake
# The project's copyright, then the licences of the libraries linked statically into
# quintral.exe, each from the source it was built from (FOLDER: the unpacked source packages of
# scripts/build-windows-libs.sh) or from Debian's copyright file of the toolchain's package;
# lines ended with CR LF.
cmake_minimum_required(VERSION 3.20)
file(READ ${COPYRIGHT} text)
string(APPEND text "
Libraries linked into quintral.exe
==================================

The Windows reader carries these libraries inside it. Their source is Debian's source package
of the version named, as fetched with apt-get source.
")

# Name, Debian's source package, the licence's file (a glob under that package's source).
set(libraries
  "SDL2|libsdl2|LICENSE.txt"
  "libxmp, under the GNU LGPL 2.1 or later|libxmp|docs/COPYING.LIB"
  "libpng|libpng1.6|LICENSE")
foreach(library IN LISTS libraries)
  string(REPLACE "|" ";" fields "${library}")
  list(GET fields 0 name)
  list(GET fields 1 package)
  list(GET fields 2 licence)
  file(GLOB folder LIST_DIRECTORIES true ${SOURCES}/${package}-*)
  set(version "")
  if(EXISTS ${SOURCES}/${package}.version)
    file(STRINGS ${SOURCES}/${package}.version version LIMIT_COUNT 1)
  endif()
  if(NOT folder OR NOT EXISTS ${folder}/${licence})
    message(FATAL_ERROR "no ${licence} in the source of ${package} under ${SOURCES}")
  endif()
  file(READ ${folder}/${licence} licence_text)
  string(APPEND text "\n--- ${name}: ${package} ${version}\n\n${licence_text}")
endforeach()
set(toolchain_parts
  "libz-mingw-w64-dev|zlib"
  "mingw-w64-x86-64-dev|the mingw-w64 runtime and winpthreads"
  "gcc-mingw-w64-base|GCC's runtime libraries: libgcc, libstdc++ and libssp")
foreach(part IN LISTS toolchain_parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 package)
  list(GET fields 1 name)
  set(file /usr/share/doc/${package}/copyright)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing")
  endif()
  file(READ ${file} licence_text)
  string(APPEND text "\n--- ${name}: Debian's ${package}\n\n${licence_text}")
endforeach()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
