# The shipped issue, built from content/, is the archive it has always been, byte for byte: its
# SHA-256 against the one kept beside the golden pictures. A change to content/ or to the tools
# that build it which is meant to change the archive renews the digest on purpose
# (QUINTRAL_UPDATE_GOLDEN=1 ctest -R shipped_archive), and the commit says why.
#   cmake -DARCHIVE=.../issue/quintra2.dat -DDIGEST=tests/golden/quintra2.dat.sha256 -P shipped_archive_test.cmake
cmake_policy(VERSION 3.20)
if(NOT EXISTS "${ARCHIVE}")
  message(FATAL_ERROR "${ARCHIVE} was not built")
endif()
file(SHA256 "${ARCHIVE}" actual)
if("$ENV{QUINTRAL_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE "${DIGEST}" "${actual}\n")
  message(STATUS "renewed ${DIGEST}: ${actual}")
  return()
endif()
file(READ "${DIGEST}" expected)
string(STRIP "${expected}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "the shipped archive ${ARCHIVE} changed: SHA-256 ${actual} where it was "
                      "${expected} (tests/golden/quintra2.dat.sha256). If the change is meant, renew "
                      "the digest with QUINTRAL_UPDATE_GOLDEN=1 and say why in the commit.")
endif()
