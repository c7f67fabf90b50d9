# The web page (make web): the same program as WebAssembly, with the web host beneath it and a
# page of its own, in ${CMAKE_BINARY_DIR}/site, a folder any static web server can serve.
# Configured with emcmake; the native build gives the kit's font and the issue archive, and
# scripts/build-libxmp.sh the music player.
set(QUINTRAL_NATIVE_BUILD "" CACHE PATH "The native build whose kit font, issue archive, icons and reader (for the cover) the page uses")
set(QUINTRAL_XMP_PREFIX "" CACHE PATH "Where libxmp built for WebAssembly is installed")
set(QUINTRAL_SITE_URL "" CACHE STRING "The address the page is published at (https://.../), for its links to itself; empty: none")
set(native_reader ${QUINTRAL_NATIVE_BUILD}/quintral)
set(native_icons ${QUINTRAL_NATIVE_BUILD}/packaging/icons)
# The issue's words and the table as the page reads them, which the native build made from the
# issue's sources (quintral-stage texts).
set(issue_words ${QUINTRAL_NATIVE_BUILD}/generated/issue_words.cmake)
foreach(needed ${QUINTRAL_NATIVE_BUILD}/src/platform/kit_font_8x14.inc ${issue_words}
               ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat ${native_reader}
               ${native_icons}/32x32/quintral.png ${native_icons}/web/icon-512.png
               ${QUINTRAL_XMP_PREFIX}/lib/libxmp.a ${QUINTRAL_XMP_PREFIX}/include/xmp.h)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "The web page needs ${needed}: build it with 'make web'")
  endif()
endforeach()
include(${issue_words})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${issue_words})

# emcc's JavaScript optimizer needs acorn, which Debian keeps where its Node.js does not look.
execute_process(COMMAND dpkg -L node-acorn OUTPUT_VARIABLE acorn_files ERROR_QUIET)
string(REGEX MATCH "[^\n]*/acorn/package.json" acorn_package "${acorn_files}")
if(acorn_package)
  get_filename_component(acorn_dir "${acorn_package}" DIRECTORY)
  get_filename_component(node_modules "${acorn_dir}" DIRECTORY)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${node_modules})
endif()

# The program ends by exceptions (the end of the program, run-time failures).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(quintral_xmp STATIC IMPORTED)
set_target_properties(quintral_xmp PROPERTIES
  IMPORTED_LOCATION ${QUINTRAL_XMP_PREFIX}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${QUINTRAL_XMP_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS LIBXMP_STATIC)

add_subdirectory(src/platform)
add_subdirectory(src)

set(site ${CMAKE_BINARY_DIR}/site)
set(page_sources ${CMAKE_SOURCE_DIR}/src/platform/hosts/web)
# The program is a factory of instances (createQuintral): the page makes a new one to read again.
add_executable(quintral src/shell/main.cpp)
target_link_libraries(quintral PRIVATE quintral_program quintral_platform)
set_target_properties(quintral PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(quintral PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=[qh_sleep] -sASYNCIFY_STACK_SIZE=65536
  -sINVOKE_RUN=0 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=67108864 -sFORCE_FILESYSTEM
  -sENVIRONMENT=web -sMODULARIZE -sEXPORT_NAME=createQuintral
  -sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_quintral_render_audio,_quintral_follow_link,_quintral_place_of,_quintral_screen_key,_quintral_file_made,_quintral_issue_text,_quintral_show_line,_quintral_click_link,_quintral_pointer_drawn,_quintral_skip_intro]
  -sEXPORTED_RUNTIME_METHODS=[ccall,FS,stringToUTF8,lengthBytesUTF8,UTF8ToString]
  --js-library ${page_sources}/host_library.js)
set_property(TARGET quintral APPEND PROPERTY LINK_DEPENDS ${page_sources}/host_library.js)

# The page's own files, the table of contents it reads (and holds as links), the issue and the
# icons.
add_custom_command(
  OUTPUT ${site}/contents.js ${CMAKE_BINARY_DIR}/contents.html
  COMMAND ${CMAKE_COMMAND} -DTOC=${ISSUE_TOC} -DSECTIONS=${ISSUE_SECTIONS} -DWORDS=${issue_words}
          -DOUT=${site}/contents.js -DOUT_HTML=${CMAKE_BINARY_DIR}/contents.html
          -P ${CMAKE_SOURCE_DIR}/cmake/web_contents.cmake
  DEPENDS ${ISSUE_TOC} ${ISSUE_SECTIONS} ${issue_words}
          ${CMAKE_SOURCE_DIR}/cmake/web_contents.cmake ${CMAKE_SOURCE_DIR}/cmake/content_lines.cmake
  COMMENT "Writing the page's table of contents")
set(page_files)
foreach(file page.css page.js layout.js audio.js audio_worklet.js address.js keys.js text.js)
  add_custom_command(
    OUTPUT ${site}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${page_sources}/${file} ${site}/${file}
    DEPENDS ${page_sources}/${file})
  list(APPEND page_files ${site}/${file})
endforeach()
# The page's files that name the issue, in its words (cmake/web_words.cmake).
foreach(file index.html quintral.webmanifest)
  add_custom_command(
    OUTPUT ${site}/${file}
    COMMAND ${CMAKE_COMMAND} -DWORDS=${issue_words} -DIN=${page_sources}/${file} -DOUT=${site}/${file}
            -P ${CMAKE_SOURCE_DIR}/cmake/web_words.cmake
    DEPENDS ${page_sources}/${file} ${CMAKE_SOURCE_DIR}/cmake/web_words.cmake ${issue_words})
  list(APPEND page_files ${site}/${file})
endforeach()
# The browser screen's places, written from the program's header (src/CMakeLists.txt).
add_custom_command(
  OUTPUT ${site}/screen_layout.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/generated/screen_layout.js ${site}/screen_layout.js
  DEPENDS ${CMAKE_BINARY_DIR}/generated/screen_layout.js)
list(APPEND page_files ${site}/screen_layout.js)
foreach(size 32 48 64 128)
  add_custom_command(
    OUTPUT ${site}/icon-${size}.png
    COMMAND ${CMAKE_COMMAND} -E copy ${native_icons}/${size}x${size}/quintral.png ${site}/icon-${size}.png
    DEPENDS ${native_icons}/${size}x${size}/quintral.png)
  list(APPEND page_files ${site}/icon-${size}.png)
endforeach()
foreach(kind 192 512 maskable-512)
  add_custom_command(
    OUTPUT ${site}/icon-${kind}.png
    COMMAND ${CMAKE_COMMAND} -E copy ${native_icons}/web/icon-${kind}.png ${site}/icon-${kind}.png
    DEPENDS ${native_icons}/web/icon-${kind}.png)
  list(APPEND page_files ${site}/icon-${kind}.png)
endforeach()
add_custom_command(
  OUTPUT ${site}/quintra2.dat
  COMMAND ${CMAKE_COMMAND} -E copy ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat ${site}/quintra2.dat
  DEPENDS ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat)
# The cover: the headless reader's own shot of the logo, from the shipped issue.
add_custom_command(
  OUTPUT ${site}/cover.png
  COMMAND ${native_reader} --headless --issue ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat
          --script ${page_sources}/cover.txt --shots ${site} NOSOUND > ${CMAKE_BINARY_DIR}/cover.log
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${native_reader} ${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat ${page_sources}/cover.txt
  COMMENT "Shooting the page's cover with the headless reader")
# The large files compressed beside them (for servers that serve a .gz or a .br as it stands),
# the page, which says how much it downloads and holds its contents, and the service worker,
# which keeps every file of the page under the build's version.
set(compressed)
foreach(name quintral.wasm quintral.js quintra2.dat)
  list(APPEND compressed ${site}/${name}.gz ${site}/${name}.br)
endforeach()
add_custom_command(
  OUTPUT ${site}/quintral.html ${site}/service_worker.js ${compressed}
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DPAGE=${page_sources}/quintral.html
          -DWORKER=${page_sources}/service_worker.js -DCONTENTS=${CMAKE_BINARY_DIR}/contents.html
          -DSITE_URL=${QUINTRAL_SITE_URL} -DVERSION=${PROJECT_VERSION} -DWORDS=${issue_words}
          -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS quintral ${site}/quintra2.dat ${page_sources}/quintral.html ${page_sources}/service_worker.js
          ${CMAKE_BINARY_DIR}/contents.html ${site}/contents.js ${page_files} ${site}/cover.png
          ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake ${CMAKE_SOURCE_DIR}/cmake/compressed_copies.cmake
          ${issue_words}
  COMMENT "Compressing the page's large files and writing quintral.html and its service worker")
add_custom_target(web_page ALL DEPENDS ${site}/contents.js ${page_files} ${site}/quintra2.dat
                                       ${site}/cover.png ${site}/quintral.html)

# Asyncify only where the program waits, and the checked page.
include(${CMAKE_SOURCE_DIR}/cmake/web_wait_paths.cmake)
