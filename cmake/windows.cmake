# The reader for 64-bit Windows (make windows, scripts/build-windows.sh): cross-compiled with
# mingw-w64 (cmake/mingw-w64.cmake) against SDL2, libxmp and libpng built static from Debian's
# source packages by scripts/build-windows-libs.sh. The native build gives what the build runs on
# this machine: the kit's font, the issue, the icon and the window's icon. Every program is
# linked statically and needs only Windows' own DLLs (the test windows.programs_need_only_system_dlls
# checks it).
#
# The platform runs on Win32 (docs/windows.md): its twins of the POSIX parts (NAME_win32.cpp,
# chosen in src/platform/CMakeLists.txt). -DQUINTRAL_WINDOWS_READER=OFF leaves quintral.exe, its zip
# and its installer out (the platform, the tour tool and the tests are built all the same).
option(QUINTRAL_WINDOWS_READER "Build quintral.exe, quintral-windows.zip and quintral-setup.exe" ON)
set(QUINTRAL_NATIVE_BUILD "" CACHE PATH "The native build whose kit font, issue, icons and tools the Windows build uses")
set(QUINTRAL_WINDOWS_PREFIX "" CACHE PATH "Where scripts/build-windows-libs.sh installed SDL2, libxmp and libpng for Windows")
set(native ${QUINTRAL_NATIVE_BUILD})
set(windows_libs ${QUINTRAL_WINDOWS_PREFIX}/lib)
# The issue's words, which the native build made from the issue's sources (quintral-stage texts):
# the reader's product name and the installer's.
set(issue_words ${native}/generated/issue_words.cmake)
foreach(needed ${native}/src/platform/kit_font_8x14.inc ${native}/issue/quintra2.dat ${issue_words}
               ${native}/issue-stage/QUINTRA2.PCX ${native}/packaging/make_icon
               ${native}/packaging/window_icon_64.inc ${native}/quintral-tour
               ${windows_libs}/libSDL2.a ${windows_libs}/libxmp.a ${windows_libs}/libpng.a)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "The Windows build needs ${needed}: build it with 'make windows'")
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${QUINTRAL_WINDOWS_PREFIX})
include(${issue_words})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${issue_words})

# Hardened as far as the target allows (cmake/hardening.cmake), ASLR and no executable data.
include(cmake/hardening.cmake)

# --- The libraries, under the names the native build links -----------------------------------
# SDL2's own CMake files give its static library, with the Windows libraries it needs, as
# SDL2::SDL2 too.
find_package(SDL2 REQUIRED CONFIG)
if(NOT TARGET SDL2::SDL2)
  message(FATAL_ERROR "SDL2 for Windows in ${QUINTRAL_WINDOWS_PREFIX} gives no SDL2::SDL2")
endif()
# zlib as mingw-w64's static library (its import library would need zlib1.dll), then libpng on it.
find_library(QUINTRAL_WINDOWS_ZLIB NAMES libz.a REQUIRED)
set(ZLIB_LIBRARY ${QUINTRAL_WINDOWS_ZLIB} CACHE FILEPATH "zlib for Windows, static" FORCE)
find_package(ZLIB REQUIRED)
set(PNG_LIBRARY ${windows_libs}/libpng.a)
find_package(PNG REQUIRED)
# libxmp's header exports its functions from a DLL unless BUILDING_STATIC says it is linked in.
add_library(PkgConfig::XMP STATIC IMPORTED)
set_target_properties(PkgConfig::XMP PROPERTIES
  IMPORTED_LOCATION ${windows_libs}/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${QUINTRAL_WINDOWS_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS BUILDING_STATIC)

# --- The program ---------------------------------------------------------------------------------
# The platform, the os library beneath it among its rooms (src/platform/CMakeLists.txt), then the
# program's own code, the formats and the table of contents (src/CMakeLists.txt), which compile for
# Windows as they are.
add_subdirectory(src/platform)
add_subdirectory(src)

# The tools' pure parts: the PCX reader, the reading of an issue's folder of sources (the native
# build's quintral_issue_reading, through the os library) and the tour, whose script the Windows
# build writes as the native one does, but for its lines' ends (the test windows.tour_as_native).
add_library(quintral_pcx_reader STATIC tools/common/pcx_reader.cpp)
target_include_directories(quintral_pcx_reader PUBLIC ${CMAKE_SOURCE_DIR}/tools/common)
add_library(quintral_drawn_names STATIC tools/pictures/drawn_names.cpp)
target_include_directories(quintral_drawn_names PUBLIC ${CMAKE_SOURCE_DIR}/tools/pictures)
add_library(quintral_issue_reading STATIC tools/issue/source_text.cpp tools/issue/issue_folder.cpp
                                          tools/issue/article_source.cpp tools/issue/issue_reading.cpp)
target_include_directories(quintral_issue_reading PUBLIC ${CMAKE_SOURCE_DIR}/tools/issue)
target_link_libraries(quintral_issue_reading PUBLIC quintral_formats PRIVATE quintral_drawn_names quintral_os)
add_library(quintral_tour STATIC tools/tour/tour.cpp)
target_include_directories(quintral_tour PUBLIC ${CMAKE_SOURCE_DIR}/tools/tour)
target_link_libraries(quintral_tour PUBLIC quintral_formats PRIVATE quintral_pcx_reader quintral_issue_reading)

# The icon of the .exe, its window and its installer: the native build's icon tool cuts it from
# the logo at the sizes Windows shows.
set(windows_icon ${CMAKE_BINARY_DIR}/quintral.ico)
add_custom_command(
  OUTPUT ${windows_icon}
  COMMAND ${native}/packaging/make_icon ${native}/issue-stage/QUINTRA2.PCX 16,24,32,48,64,256 ${windows_icon}
  DEPENDS ${native}/packaging/make_icon ${native}/issue-stage/QUINTRA2.PCX
  COMMENT "Cutting the Windows icon from the logo"
  VERBATIM)
add_custom_target(quintral_windows_icon DEPENDS ${windows_icon})

# The resources every program of the Windows build carries: the icon and the version (Explorer's
# Properties, the Task Manager's name).
function(quintral_windows_resources target description file_name)
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  set(QUINTRAL_RC_ICON ${windows_icon})
  # Text in the resources' strings: a backslash and a quote escaped as the resource compiler reads
  # them (the file is UTF-8: its code page says so).
  foreach(text description ISSUE_TITLE)
    string(REPLACE "\\" "\\\\" ${text}_rc "${${text}}")
    string(REPLACE "\"" "\"\"" ${text}_rc "${${text}_rc}")
  endforeach()
  set(QUINTRAL_RC_DESCRIPTION ${description_rc})
  set(QUINTRAL_RC_PRODUCT ${ISSUE_TITLE_rc})
  set(QUINTRAL_RC_FILE_NAME ${file_name})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/quintral.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${windows_icon})
  add_dependencies(${target} quintral_windows_icon)
endfunction()

# The window's icon, as the native build cuts it (packaging/window_icon.cpp).
add_library(quintral_window_icon STATIC packaging/window_icon.cpp ${native}/packaging/window_icon_64.inc)
target_link_libraries(quintral_window_icon PRIVATE quintral_platform_api)
target_include_directories(quintral_window_icon PRIVATE ${native}/packaging)
target_compile_definitions(quintral_window_icon PRIVATE QUINTRAL_WINDOW_ICON)
target_link_libraries(quintral_native_hosts PRIVATE quintral_window_icon)

if(QUINTRAL_WINDOWS_READER)
  # A program of the window subsystem (WIN32: -mwindows): no console window opens beside it
  # from the Start menu or Explorer. Started from a console it has none of its own: the platform
  # attaches to its parent's (os/process.h; docs/windows.md, "The platform on Win32").
  add_executable(quintral WIN32 src/shell/main.cpp)
  target_link_libraries(quintral PRIVATE quintral_program quintral_platform)
  quintral_windows_resources(quintral "${ISSUE_TITLE}" quintral.exe)
endif()

add_executable(quintral-tour tools/tour/main.cpp)
target_link_libraries(quintral-tour PRIVATE quintral_tour)
quintral_windows_resources(quintral-tour "Quintral tour script writer" quintral-tour.exe)

# --- The zip and the installer -------------------------------------------------------------------
include(${CMAKE_SOURCE_DIR}/cmake/windows_package.cmake)
if(QUINTRAL_WINDOWS_READER)
  quintral_windows_package(quintral_package $<TARGET_FILE:quintral> ${CMAKE_BINARY_DIR}/package
                           ${CMAKE_BINARY_DIR}/quintral-windows.zip ${CMAKE_BINARY_DIR}/quintral-setup.exe quintral)
endif()

# --- Tests, under Wine ---------------------------------------------------------------------------
if(QUINTRAL_TESTS)
  include(${CMAKE_SOURCE_DIR}/tests/windows/windows_tests.cmake)
endif()
