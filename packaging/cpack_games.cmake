# Run by CPack once it has staged the package's files (CPACK_PRE_BUILD_SCRIPTS): the reader goes
# to /usr/games, where Debian keeps the programs of the section games (`cmake --install` keeps
# it in bin/ under the prefix). It finds its issue beside itself there too (games/../share/).
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${staged}/bin/quintral")
  message(FATAL_ERROR "cpack_games.cmake: no ${staged}/bin/quintral to move to games/")
endif()
file(MAKE_DIRECTORY "${staged}/games")
file(RENAME "${staged}/bin/quintral" "${staged}/games/quintral")
file(GLOB left "${staged}/bin/*")
if(NOT left)
  file(REMOVE_RECURSE "${staged}/bin")
endif()
