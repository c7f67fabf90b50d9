# A file with the issue's words where it says @ISSUE_...@ (the build's issue_words.cmake).
# Run as: cmake -DWORDS=.../issue_words.cmake -DIN=... -DOUT=... -P issue_words.cmake
include(${WORDS})
configure_file(${IN} ${OUT} @ONLY)
