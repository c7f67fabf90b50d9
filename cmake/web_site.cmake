# The web page's last step, once the program is linked: a gzip -9 copy beside each large file
# (quintral.wasm, quintral.js, quintra2.dat), and quintral.html from its source with the size
# of the download, whole and compressed, where it says @PAGE_DOWNLOAD_...@.
# The issue's words stand where it says @ISSUE_..._HTML@ (the native build's issue_words.cmake).
# Run as: cmake -DSITE=... -DPAGE=.../quintral.html -DWORDS=.../issue_words.cmake -P web_site.cmake
set(whole 0)
set(packed 0)
set(fetched 0)
foreach(name quintral.wasm quintral.js quintra2.dat)
  execute_process(COMMAND gzip -9 -n -c ${SITE}/${name} OUTPUT_FILE ${SITE}/${name}.gz RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${SITE}/${name}")
  endif()
  file(SIZE ${SITE}/${name} size)
  file(SIZE ${SITE}/${name}.gz size_gz)
  math(EXPR whole "${whole} + ${size}")
  math(EXPR packed "${packed} + ${size_gz}")
  # The progress bar counts the two that the page fetches itself.
  if(NOT name STREQUAL "quintral.js")
    math(EXPR fetched "${fetched} + ${size}")
  endif()
endforeach()
# Megabytes with one decimal.
function(megabytes bytes out)
  math(EXPR tenths "(${bytes} + 50000) / 100000")
  math(EXPR units "${tenths} / 10")
  math(EXPR rest "${tenths} % 10")
  set(${out} "${units}.${rest}" PARENT_SCOPE)
endfunction()
megabytes(${whole} PAGE_DOWNLOAD_MB)
megabytes(${packed} PAGE_DOWNLOAD_GZ_MB)
set(PAGE_DOWNLOAD_BYTES ${fetched})
include(${WORDS})
configure_file(${PAGE} ${SITE}/quintral.html @ONLY)
