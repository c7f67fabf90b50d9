# The web page's last step, once the program is linked: a gzip -9 copy and a brotli copy beside
# each large file (quintral.wasm, quintral.js, quintra2.dat; cmake/compressed_copies.cmake);
# quintral.html from its source with the size of the download, whole and compressed, where it
# says @PAGE_DOWNLOAD_...@, its contents as links
# (@PAGE_CONTENTS@, from CONTENTS) and, when SITE_URL is given, its links to itself (canonical,
# og:url, an absolute og:image); the service worker from its source with the build's version and
# the page's files; and, with SITE_URL, robots.txt and sitemap.xml. The issue's words stand where
# the page says @ISSUE_..._HTML@ (the native build's issue_words.cmake).
# Run as: cmake -DSITE=... -DPAGE=.../quintral.html -DWORKER=.../service_worker.js
#         -DCONTENTS=.../contents.html -DSITE_URL=... -DVERSION=... -DWORDS=.../issue_words.cmake
#         -P web_site.cmake
# The size of the download is told compressed with gzip, which every server can give.
include(${CMAKE_CURRENT_LIST_DIR}/compressed_copies.cmake)
set(whole 0)
set(packed 0)
set(fetched 0)
foreach(name quintral.wasm quintral.js quintra2.dat)
  write_compressed_copies(${SITE}/${name})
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
file(READ ${CONTENTS} PAGE_CONTENTS)

# The page's address, ending in a slash: its own links name it.
set(SITE_LINKS "")
set(SITE_URL_PREFIX "")
if(SITE_URL)
  if(NOT SITE_URL MATCHES "^https?://[^ \"<>]+$")
    message(FATAL_ERROR "SITE_URL must be an http:// or https:// address -- ${SITE_URL}")
  endif()
  set(SITE_URL_PREFIX "${SITE_URL}")
  if(NOT SITE_URL_PREFIX MATCHES "/$")
    string(APPEND SITE_URL_PREFIX "/")
  endif()
  set(SITE_LINKS "<link rel=\"canonical\" href=\"${SITE_URL_PREFIX}quintral.html\">\n<meta property=\"og:url\" content=\"${SITE_URL_PREFIX}quintral.html\">\n")
  file(WRITE ${SITE}/robots.txt "User-agent: *\nAllow: /\nSitemap: ${SITE_URL_PREFIX}sitemap.xml\nSitemap: ${SITE_URL_PREFIX}text/sitemap.xml\n")
  file(WRITE ${SITE}/sitemap.xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n<url><loc>${SITE_URL_PREFIX}quintral.html</loc></url>\n</urlset>\n")
else()
  file(REMOVE ${SITE}/robots.txt ${SITE}/sitemap.xml)
endif()
configure_file(${PAGE} ${SITE}/quintral.html @ONLY)

# The files the service worker keeps, and the build's version: the program's version and a hash
# of the files, so that every build that changes one has a cache of its own.
set(kept quintral.html page.css contents.js layout.js audio.js address.js keys.js text.js quintral.js
         page.js audio_worklet.js quintral.wasm quintra2.dat cover.png icon-32.png icon-192.png
         quintral.webmanifest)
set(hashes "")
set(PAGE_FILES "")
foreach(name ${kept})
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashes "${hash} ${name}\n")
  if(PAGE_FILES)
    string(APPEND PAGE_FILES ", ")
  endif()
  string(APPEND PAGE_FILES "'${name}'")
endforeach()
string(SHA256 hash "${hashes}")
string(SUBSTRING ${hash} 0 12 hash)
set(BUILD_VERSION "${VERSION}-${hash}")
configure_file(${WORKER} ${SITE}/service_worker.js @ONLY)
