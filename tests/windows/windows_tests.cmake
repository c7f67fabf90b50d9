# The Windows build's own tests (cmake/windows.cmake), run by ctest in that build under Wine
# (tests/windows/wine-run.sh, one Wine prefix in the build folder), all labelled "windows":
#   - the unit tests that need no POSIX call (tests/formats, most of tests/platform, the browser's,
#     the resources' loaders and the music's), built for Windows, and the Win32 forms' own
#     (tests/windows/platform: the files, the DOS files, the private folder, the output file, the
#     text screen's keyboard);
#   - every program of the build needs only Windows' own DLLs, runs in the window subsystem
#     where it should, and carries the icon and the version;
#   - the tour tool for Windows writes the tour script the native one writes.
# The native build's test_windows (tests/windows/*.cpp) runs the reader of this build under Wine
# and compares it with the native reader, and a stand-in of it (window_probe, packaged as the
# reader is), which tests the window and the packaging apart from the reader.
enable_testing()
set(wine_run ${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh)
set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
find_program(QUINTRAL_WINE wine)
# Each Windows test program runs under Wine, as ctest and GoogleTest's discovery start it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_run} ${wine_prefix})

# GoogleTest from the source Debian ships with libgtest-dev, built for Windows.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
include(GoogleTest)

# A program of unit tests run under Wine: each of its tests a test of this build (found by running
# it under Wine once, before the tests), or, without Wine here, the whole program one test that
# wine-run.sh skips saying why; each test may take the seconds given.
function(windows_unit_tests target seconds)
  string(REGEX REPLACE "^test_" "" name ${target})
  if(QUINTRAL_WINE)
    gtest_discover_tests(${target} TEST_PREFIX "windows." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
                         PROPERTIES LABELS windows TIMEOUT ${seconds} ENVIRONMENT_MODIFICATION DISPLAY=unset:
                                    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  else()
    add_test(NAME windows.${name} COMMAND ${wine_run} ${wine_prefix} $<TARGET_FILE:${target}>)
    set_tests_properties(windows.${name} PROPERTIES LABELS windows SKIP_RETURN_CODE 77)
  endif()
endfunction()

file(GLOB format_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/formats/*.cpp)
add_executable(test_formats ${format_tests})
target_link_libraries(test_formats PRIVATE quintral_formats GTest::gtest_main)
windows_unit_tests(test_formats 120)

# The platform's unit tests that need no POSIX call, with the Win32 forms' own, on the virtual host
# of the tests and their scratch folders (tests/support), in the build folder as the native ones.
set(portable_platform_tests deep_link idle key_buffer mouse page_input place_watch present svga_blocks svga_draw
                            svga_modes svga_palette vga_dac xms_store svga_pcx png_writer input_script)
list(TRANSFORM portable_platform_tests PREPEND ${CMAKE_SOURCE_DIR}/tests/platform/)
list(TRANSFORM portable_platform_tests APPEND _test.cpp)
file(GLOB win32_platform_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/platform/*.cpp)
add_executable(test_platform ${portable_platform_tests} ${win32_platform_tests}
                             ${CMAKE_SOURCE_DIR}/tests/support/virtual_host.cpp ${CMAKE_SOURCE_DIR}/tests/support/scratch.cpp)
target_include_directories(test_platform PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/platform)
target_link_libraries(test_platform PRIVATE quintral_program quintral_platform PNG::PNG GTest::gtest_main)
target_compile_definitions(test_platform PRIVATE QUINTRAL_BUILD_DIR="${CMAKE_BINARY_DIR}" QUINTRAL_BINARY="${CMAKE_BINARY_DIR}/quintral.exe"
                                                 QUINTRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
windows_unit_tests(test_platform 120)

# The program's unit tests that need no POSIX call: the browser's, the resources' loaders and the
# music's, on issues that the tools' archive writer makes and on the native build's shipped issue
# (copied into this build's issue/, where the tests' helpers look for it).
add_library(quintral_archive_tools STATIC ${CMAKE_SOURCE_DIR}/tools/archive/archive.cpp)
target_include_directories(quintral_archive_tools PUBLIC ${CMAKE_SOURCE_DIR}/tools/archive)
target_link_libraries(quintral_archive_tools PUBLIC quintral_formats quintral_os)
add_library(quintral_pcx_writer STATIC ${CMAKE_SOURCE_DIR}/tools/common/pcx_writer.cpp)
target_include_directories(quintral_pcx_writer PUBLIC ${CMAKE_SOURCE_DIR}/tools/common)
target_link_libraries(quintral_pcx_writer PRIVATE quintral_os)
add_library(quintral_head_font STATIC ${CMAKE_SOURCE_DIR}/tools/font/head_font.cpp)
target_include_directories(quintral_head_font PUBLIC ${CMAKE_SOURCE_DIR}/tools/font)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/issue/quintra2.dat
                   COMMAND ${CMAKE_COMMAND} -E copy ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat ${CMAKE_BINARY_DIR}/issue/quintra2.dat
                   DEPENDS ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat)
add_custom_target(windows_tests_issue DEPENDS ${CMAKE_BINARY_DIR}/issue/quintra2.dat)
set(portable_program_tests browser/article_text browser/article_viewer browser/bad_article browser/scrolling
                           browser/table_of_contents browser/view_offset_watch resources/fonts resources/interface
                           shell/music)
list(TRANSFORM portable_program_tests PREPEND ${CMAKE_SOURCE_DIR}/tests/)
list(TRANSFORM portable_program_tests APPEND _test.cpp)
add_executable(test_program ${portable_program_tests} ${CMAKE_BINARY_DIR}/generated/screen_layout_check.cpp
                            ${CMAKE_SOURCE_DIR}/tests/support/virtual_host.cpp ${CMAKE_SOURCE_DIR}/tests/support/scratch.cpp
                            ${CMAKE_SOURCE_DIR}/tests/support/trace.cpp ${CMAKE_SOURCE_DIR}/tests/support/issue_copy.cpp)
add_dependencies(test_program windows_tests_issue)
target_include_directories(test_program PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/browser
                                                ${CMAKE_SOURCE_DIR}/tests/resources)
target_link_libraries(test_program PRIVATE quintral_program quintral_platform quintral_archive_tools quintral_pcx_writer
                                           quintral_head_font quintral_tour PkgConfig::XMP GTest::gtest_main)
target_compile_definitions(test_program PRIVATE QUINTRAL_BUILD_DIR="${CMAKE_BINARY_DIR}" QUINTRAL_BINARY="${CMAKE_BINARY_DIR}/quintral.exe"
                                                QUINTRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
windows_unit_tests(test_program 300)

# The stand-in for the reader: its window (test_windows) and its zip and installer, made by the
# reader's own packaging.
add_executable(window_probe WIN32 ${CMAKE_SOURCE_DIR}/tests/windows/probe/window_probe.cpp)
target_link_libraries(window_probe PRIVATE SDL2::SDL2)
quintral_windows_resources(window_probe "Quintral Windows test probe" window_probe.exe)
set(stand_in ${CMAKE_BINARY_DIR}/tests/stand-in)
quintral_windows_package(stand_in_package $<TARGET_FILE:window_probe> ${stand_in}/stage
                         ${stand_in}/quintral-windows.zip ${stand_in}/quintral-setup.exe window_probe)

# What each program of the build needs of Windows, and how it starts.
set(programs "$<TARGET_FILE:window_probe>=gui" "$<TARGET_FILE:quintral-tour>=console"
             "$<TARGET_FILE:test_formats>=test" "$<TARGET_FILE:test_platform>=test"
             "$<TARGET_FILE:test_program>=test")
if(TARGET quintral)
  list(APPEND programs "$<TARGET_FILE:quintral>=gui" "${CMAKE_BINARY_DIR}/quintral-setup.exe=gui")
endif()
add_test(NAME windows.programs_need_only_system_dlls
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DPROGRAMS=${programs}"
                 -P ${CMAKE_SOURCE_DIR}/tests/windows/system_dlls.cmake)
set_tests_properties(windows.programs_need_only_system_dlls PROPERTIES LABELS windows)

# The tour tool for Windows, given the issue's sources, writes the native tool's tour script.
add_test(NAME windows.tour_as_native
         COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/tour_as_native.sh ${QUINTRAL_NATIVE_BUILD}/quintral-tour
                 ${wine_run} ${wine_prefix} $<TARGET_FILE:quintral-tour> ${CMAKE_SOURCE_DIR}/content
                 ${QUINTRAL_NATIVE_BUILD}/issue-stage/FONTN1.PCX ${CMAKE_BINARY_DIR}/tests/tour)
set_tests_properties(windows.tour_as_native PROPERTIES LABELS windows SKIP_RETURN_CODE 77 TIMEOUT 300
                                                    ENVIRONMENT_MODIFICATION DISPLAY=unset:)
