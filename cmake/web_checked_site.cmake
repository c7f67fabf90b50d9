# The checked page (cmake/web_wait_paths.cmake): the page's folder copied, with the program built
# with Asyncify's assertions in place of the page's own (and its .gz and .br beside it, as make
# web writes them), and the plain pages (text/) made as make web makes the page's (which it
# writes after the build). The rest is the page's as it stands; what the page says of its
# download is the page's.
# Run as: cmake -DSITE=.../site -DCHECKED=.../checked/site -DPROGRAM=.../checked/program
#         -DEDITION=.../quintral-dat -DISSUE=.../quintra2.dat -P web_checked_site.cmake
include(${CMAKE_CURRENT_LIST_DIR}/compressed_copies.cmake)
file(REMOVE_RECURSE ${CHECKED})
file(MAKE_DIRECTORY ${CHECKED})
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(FILTER names EXCLUDE REGEX "^quintral\\.(js|wasm)")
list(FILTER names EXCLUDE REGEX "^text$")
foreach(name ${names})
  file(COPY ${SITE}/${name} DESTINATION ${CHECKED})
endforeach()
# The music kept beside the tool, as make edition and make web keep it.
get_filename_component(edition_folder ${EDITION} DIRECTORY)
execute_process(COMMAND ${EDITION} edition --reader ../quintral.html --music-cache ${edition_folder}/edition-music
                        ${ISSUE} ${CHECKED}/text
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the checked page's plain pages could not be made")
endif()
foreach(name quintral.js quintral.wasm)
  file(COPY ${PROGRAM}/${name} DESTINATION ${CHECKED})
  write_compressed_copies(${CHECKED}/${name})
endforeach()
