# A file of the page with the issue's words (the native build's issue_words.cmake) where it says
# @ISSUE_...@: as HTML text where it says @ISSUE_..._HTML@ (index.html), as the text of a JSON
# string where it says @ISSUE_..._JSON@ (quintral.webmanifest). The words are printable text (the
# issue's check refuses control characters), so a JSON string needs only its quotes and
# backslashes escaped.
# Run as: cmake -DWORDS=.../issue_words.cmake -DIN=... -DOUT=... -P web_words.cmake
include(${WORDS})
foreach(word NAME NUMBER TITLE DESCRIPTION TAGLINE ARTICLES ARTICLE_WORDS MUSICIANS SUMMARY)
  string(REPLACE "\\" "\\\\" json "${ISSUE_${word}}")
  string(REPLACE "\"" "\\\"" json "${json}")
  set(ISSUE_${word}_JSON "${json}")
endforeach()
configure_file(${IN} ${OUT} @ONLY)
