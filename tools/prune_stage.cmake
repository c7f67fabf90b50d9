# Removes from the staging folder every file that the build does not stage (left there by an
# older build, or a temporary file of a step that failed), so that packing the folder gives
# exactly the issue's entries. Fails, naming the entry, when a staged entry is missing.
# Run as: cmake -DSTAGE=<staging folder> -DMANIFEST=<file of entry names, one a line> -P prune_stage.cmake
cmake_minimum_required(VERSION 3.20)
file(STRINGS "${MANIFEST}" wanted)
file(GLOB present RELATIVE "${STAGE}" "${STAGE}/*")
foreach(name IN LISTS present)
  if(IS_DIRECTORY "${STAGE}/${name}")
    continue()
  endif()
  if(NOT name IN_LIST wanted)
    message(STATUS "Removing ${name} from the staging folder: no step of the build makes it")
    file(REMOVE "${STAGE}/${name}")
  endif()
endforeach()
foreach(name IN LISTS wanted)
  if(NOT EXISTS "${STAGE}/${name}")
    message(FATAL_ERROR "${STAGE}/${name}: the entry was not staged")
  endif()
endforeach()
