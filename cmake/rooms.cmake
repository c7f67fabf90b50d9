# The rooms of the source tree and the one way they depend: each room is a folder (or a few
# files) under src/, most with a library of their own, and names the rooms below it, whose
# headers its sources may include and whose libraries its library links. A room can only name rooms declared before it,
# so the rooms stand in one order, bottom to top, and no include runs up or round in a circle.
#
#   quintral_room(NAME PATHS path... [BELOW room...] [LIBRARY target])
#
# PATHS are relative to src/: a folder ends in "/", anything else is one file. A file belongs to
# the room of its longest matching path, so a file can be a room apart from its folder's. A room
# declared with BELOW is checked: every #include "..." of its sources must name a file of its own
# room or of a room it names, and anything else fails the build (check_rooms.cmake). A room
# without BELOW is only a place others may include (a file the build writes, say). With LIBRARY
# the target links the libraries of the rooms below.
#
# quintral_room_rules(FILE) writes the rules for the check; quintral_room_check(SOURCE_DIR) adds
# the check as a step of the build that every room's library waits for.

function(quintral_room name)
  cmake_parse_arguments(PARSE_ARGV 1 room "" "LIBRARY" "PATHS;BELOW")
  if(NOT room_PATHS)
    message(FATAL_ERROR "The room ${name} has no paths")
  endif()
  get_property(rooms GLOBAL PROPERTY QUINTRAL_ROOMS)
  if(name IN_LIST rooms)
    message(FATAL_ERROR "The room ${name} is declared twice")
  endif()
  foreach(below IN LISTS room_BELOW)
    if(NOT below IN_LIST rooms)
      message(FATAL_ERROR "The room ${name} names ${below} below it, which is not declared before it")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QUINTRAL_ROOMS ${name})
  set_property(GLOBAL PROPERTY QUINTRAL_ROOM_${name}_PATHS ${room_PATHS})
  set_property(GLOBAL PROPERTY QUINTRAL_ROOM_${name}_BELOW ${room_BELOW})
  # BELOW with nothing after it is a room that may include only itself, and is checked too.
  if("BELOW" IN_LIST ARGN)
    set_property(GLOBAL PROPERTY QUINTRAL_ROOM_${name}_CHECKED TRUE)
  else()
    set_property(GLOBAL PROPERTY QUINTRAL_ROOM_${name}_CHECKED FALSE)
  endif()
  set_property(GLOBAL PROPERTY QUINTRAL_ROOM_${name}_LIBRARY ${room_LIBRARY})
  if(room_LIBRARY AND TARGET ${room_LIBRARY})
    foreach(below IN LISTS room_BELOW)
      get_property(library GLOBAL PROPERTY QUINTRAL_ROOM_${below}_LIBRARY)
      if(library)
        get_target_property(type ${room_LIBRARY} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
          target_link_libraries(${room_LIBRARY} INTERFACE ${library})
        else()
          target_link_libraries(${room_LIBRARY} PUBLIC ${library})
        endif()
      endif()
    endforeach()
  endif()
endfunction()

# The rules as a script of set() commands, for check_rooms.cmake.
function(quintral_room_rules file)
  get_property(rooms GLOBAL PROPERTY QUINTRAL_ROOMS)
  set(text "# The rooms, bottom to top (written by cmake/rooms.cmake).\nset(rooms \"${rooms}\")\n")
  foreach(room IN LISTS rooms)
    foreach(what PATHS BELOW CHECKED)
      get_property(value GLOBAL PROPERTY QUINTRAL_ROOM_${room}_${what})
      string(APPEND text "set(room_${room}_${what} \"${value}\")\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}")
endfunction()

# The check as a step of the build: run again whenever a checked room's file or the rules change.
function(quintral_room_check source_dir)
  set(rules ${CMAKE_BINARY_DIR}/rooms/rules.cmake)
  quintral_room_rules(${rules})
  get_property(rooms GLOBAL PROPERTY QUINTRAL_ROOMS)
  set(files)
  set(libraries)
  foreach(room IN LISTS rooms)
    get_property(checked GLOBAL PROPERTY QUINTRAL_ROOM_${room}_CHECKED)
    get_property(paths GLOBAL PROPERTY QUINTRAL_ROOM_${room}_PATHS)
    get_property(library GLOBAL PROPERTY QUINTRAL_ROOM_${room}_LIBRARY)
    if(NOT checked)
      continue()
    endif()
    if(library)
      list(APPEND libraries ${library})
    endif()
    foreach(path IN LISTS paths)
      if(path MATCHES "/$")
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${source_dir}/${path}*.cpp ${source_dir}/${path}*.h
                                                  ${source_dir}/${path}*.inc)
        list(APPEND files ${found})
      elseif(EXISTS ${source_dir}/${path})
        list(APPEND files ${source_dir}/${path})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(stamp ${CMAKE_BINARY_DIR}/rooms/checked.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSOURCE_DIR=${source_dir}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_rooms.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${rules} ${CMAKE_SOURCE_DIR}/cmake/check_rooms.cmake
    COMMENT "Checking that every room includes only the rooms below it"
    VERBATIM)
  add_custom_target(quintral_rooms_check DEPENDS ${stamp})
  # A build may leave a room's library out (the Windows build without the platform's port): its
  # files are still checked.
  foreach(library IN LISTS libraries)
    if(NOT TARGET ${library})
      continue()
    endif()
    get_target_property(type ${library} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${library} quintral_rooms_check)
    endif()
  endforeach()
endfunction()
