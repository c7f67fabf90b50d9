# The web page's Asyncify, limited to the functions on a path to a wait (included by web.cmake
# once the program, quintral, is defined).
#
# Asyncify lets the program's flow sleep in the page (qh_sleep) by instrumenting every function
# that can be on the stack when it does; instrumenting all of them doubled the download. So the
# program is first linked without Asyncify (quintral_wait_probe, unoptimized, with its function
# names), cmake/wait_paths.py follows its calls back from the wait to main (the calls through a
# pointer as cmake/wait_paths.txt lists them), and the page's program is linked with those
# functions only (-sASYNCIFY_ONLY). Binaryen then warns of the listed names it inlined away.
#
# The checked page (checked/site, cmake/web_checked_site.cmake) is the same page with Asyncify's
# assertions, which trap where a wait is reached through a function left out of the list; the
# page's test runs it too.
set(wait_paths_dir ${CMAKE_BINARY_DIR}/wait-paths)
set(wait_paths_list ${wait_paths_dir}/asyncify-only.txt)

find_program(QUINTRAL_WASM_DIS wasm-dis REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

get_target_property(page_link_options quintral LINK_OPTIONS)
set(probe_link_options)
foreach(option ${page_link_options})
  if(NOT option MATCHES "^-sASYNCIFY")
    list(APPEND probe_link_options ${option})
  endif()
endforeach()

add_executable(quintral_wait_probe src/shell/main.cpp)
target_link_libraries(quintral_wait_probe PRIVATE quintral_program quintral_platform)
set_target_properties(quintral_wait_probe PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${wait_paths_dir})
target_link_options(quintral_wait_probe PRIVATE ${probe_link_options} -O0 --profiling-funcs)
set_property(TARGET quintral_wait_probe APPEND PROPERTY LINK_DEPENDS ${page_sources}/host_library.js)

add_custom_command(
  OUTPUT ${wait_paths_list}
  COMMAND ${QUINTRAL_WASM_DIS} ${wait_paths_dir}/quintral_wait_probe.wasm -o ${wait_paths_dir}/quintral_wait_probe.wat
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/wait_paths.py
          --wat ${wait_paths_dir}/quintral_wait_probe.wat --wait qh_sleep
          --indirect ${CMAKE_SOURCE_DIR}/cmake/wait_paths.txt --out ${wait_paths_list}
          # The trampolines through which the exception wrappers (invoke_*) call into the table,
          # made by the link with Asyncify: a call through a wrapper on a path to a wait passes one.
          --also "dynCall_*"
  DEPENDS quintral_wait_probe ${CMAKE_SOURCE_DIR}/cmake/wait_paths.py ${CMAKE_SOURCE_DIR}/cmake/wait_paths.txt
  COMMENT "Finding the program's paths to a wait")
add_custom_target(quintral_wait_paths DEPENDS ${wait_paths_list})

add_dependencies(quintral quintral_wait_paths)
target_link_options(quintral PRIVATE -sASYNCIFY_ONLY=@${wait_paths_list})
set_property(TARGET quintral APPEND PROPERTY LINK_DEPENDS ${wait_paths_list})

# The checked page: the program with Asyncify's assertions beside the page's other files.
set(checked_site ${CMAKE_BINARY_DIR}/checked/site)
add_executable(quintral_checked src/shell/main.cpp)
target_link_libraries(quintral_checked PRIVATE quintral_program quintral_platform)
set_target_properties(quintral_checked PROPERTIES SUFFIX ".js" OUTPUT_NAME quintral
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/checked/program)
target_link_options(quintral_checked PRIVATE ${page_link_options} -sASYNCIFY_ONLY=@${wait_paths_list}
                    -sBINARYEN_EXTRA_PASSES=--pass-arg=asyncify-asserts --profiling-funcs)
set_property(TARGET quintral_checked APPEND PROPERTY LINK_DEPENDS ${page_sources}/host_library.js ${wait_paths_list})
add_dependencies(quintral_checked quintral_wait_paths)
add_custom_target(web_page_checked ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DCHECKED=${checked_site} -DPROGRAM=${CMAKE_BINARY_DIR}/checked/program
          -DEDITION=${QUINTRAL_NATIVE_BUILD}/quintral-dat -DISSUE=${QUINTRAL_NATIVE_BUILD}/issue/quintra2.dat
          -P ${CMAKE_SOURCE_DIR}/cmake/web_checked_site.cmake
  COMMENT "Making the checked page (Asyncify's assertions on)")
add_dependencies(web_page_checked web_page quintral_checked)
