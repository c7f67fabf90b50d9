# The check of the rooms (cmake/rooms.cmake, cmake/check_rooms.cmake) on a fixture of two rooms:
# it refuses an include that runs up and one of a file in no room, naming each, passes when only
# the downward includes are checked, and a room cannot name one declared after it below it.
#   cmake -DSOURCE=<the tree> -DWORK=<a scratch folder> -P check_rooms_test.cmake
cmake_policy(VERSION 3.20)
include(${SOURCE}/cmake/rooms.cmake)
set(fixture ${SOURCE}/tests/rooms/fixture)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# expect(WHAT CONDITION...): fails with WHAT unless the condition holds.
function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

function(check rules result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSOURCE_DIR=${fixture}
                          -P ${SOURCE}/cmake/check_rooms.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

# Both rooms checked: the lower one's two faults are found, the higher one's include is not one.
quintral_room(low PATHS low/ BELOW)
quintral_room(high PATHS high/ BELOW low)
quintral_room_rules(${WORK}/both.cmake)
check(${WORK}/both.cmake status output)
expect("the upward include was not refused:\n${output}" NOT status EQUAL 0)
string(FIND "${output}" "low/up.cpp (room low) includes \"high/high.h\" of the room high, which is not below it" up)
expect("the upward include is not named:\n${output}" up GREATER -1)
string(FIND "${output}" "low/stray.cpp (room low) includes \"nowhere/thing.h\", which is in no room" stray)
expect("the include of no room is not named:\n${output}" stray GREATER -1)
string(FIND "${output}" "high/high.h (room" high)
expect("the downward include was refused:\n${output}" high EQUAL -1)

# Only the higher room checked (the lower one is a place to include, unchecked): it passes.
file(WRITE ${WORK}/declare_high.cmake "
cmake_policy(VERSION 3.20)
include(${SOURCE}/cmake/rooms.cmake)
quintral_room(low PATHS low/)
quintral_room(high PATHS high/ BELOW low)
quintral_room_rules(${WORK}/high.cmake)")
execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/declare_high.cmake RESULT_VARIABLE status)
expect("the rules of the higher room could not be written" status EQUAL 0)
check(${WORK}/high.cmake status output)
expect("the downward include was refused:\n${output}" status EQUAL 0)

# A room naming below it one declared later: the rule itself is refused, so no circle can be.
file(WRITE ${WORK}/circle.cmake "
cmake_policy(VERSION 3.20)
include(${SOURCE}/cmake/rooms.cmake)
quintral_room(low PATHS low/ BELOW high)
quintral_room(high PATHS high/ BELOW low)")
execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/circle.cmake RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("a room named below one declared before it was accepted" NOT status EQUAL 0)
string(FIND "${err}" "The room low names high below it, which is not declared before it" named)
expect("the refusal does not say why:\n${err}" named GREATER -1)
message(STATUS "The rooms' check refuses what runs up and what belongs to no room")
