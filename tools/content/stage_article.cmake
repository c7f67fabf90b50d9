# Stages one article: the LF source becomes the issue entry with CR LF line ends (the reader's
# line end), written to a temporary file and renamed so a failed step leaves no partial entry.
# Run as: cmake -DIN=<source> -DOUT=<staged entry> -P stage_article.cmake
if(NOT EXISTS "${IN}")
  message(FATAL_ERROR "${IN}:0: article missing (named by content/toc.txt)")
endif()
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
