# The page's files that name the issue (index.html, quintral.webmanifest) in the words of the issue
# they are built for (cmake/web_words.cmake), as the build makes those words (quintral-stage
# texts): for the shipped issue they read as they always have; for an issue whose name holds what
# HTML and JSON escape, index.html holds it as HTML text and the manifest is JSON that names it.
#   cmake -DSOURCE=<the tree> -DDAT=.../quintral-dat -DSTAGE=.../quintral-stage -DWORK=<a scratch folder>
#         -P page_words_test.cmake
cmake_policy(VERSION 3.20)
set(page ${SOURCE}/src/platform/hosts/web)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# expect(WHAT CONDITION...): fails with WHAT unless the condition holds.
function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

# expect_same(WHAT ACTUAL EXPECTED): fails with WHAT unless the two texts are the same.
function(expect_same what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: \n${actual}\ninstead of\n${expected}")
  endif()
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect("${ARGN} failed (${status}):\n${out}${err}" status EQUAL 0)
endfunction()

# The page's two files in the words of the issue in FOLDER, into OUT.
function(page_files folder out)
  run(${STAGE} texts ${folder} ${out}/generated)
  foreach(file index.html quintral.webmanifest)
    run(${CMAKE_COMMAND} -DWORDS=${out}/generated/issue_words.cmake -DIN=${page}/${file} -DOUT=${out}/${file}
        -P ${SOURCE}/cmake/web_words.cmake)
  endforeach()
endfunction()

# The shipped issue: its page's files as they were before they took its words.
page_files(${SOURCE}/content ${WORK}/shipped)
file(READ ${WORK}/shipped/index.html index)
expect_same("the shipped issue's index.html changed" "${index}"
            "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Quintral issue 2</title>\n<script>location.replace('quintral.html' + location.search + location.hash);</script>\n<a href=\"quintral.html\">Quintral issue 2</a>\n")
file(READ ${WORK}/shipped/quintral.webmanifest manifest)
string(JSON name GET "${manifest}" name)
string(JSON short_name GET "${manifest}" short_name)
expect_same("the shipped issue's manifest's name" "${name}" "Quintral issue 2")
expect_same("the shipped issue's manifest's short name" "${short_name}" "Quintral 2")

# An issue of its own, whose name holds a backslash, an ampersand, angle brackets, a letter beyond
# ASCII and a semicolon.
run(${DAT} new ${WORK}/own)
file(READ ${WORK}/own/issue.txt issue)
string(REGEX REPLACE "\nname \"[^\"]*\"\nnumber \"[^\"]*\"" "\nname \"Back\\\\slash & <Café>; Co\"\nnumber \"12b\""
       issue "${issue}")
file(WRITE ${WORK}/own/issue.txt "${issue}")
page_files(${WORK}/own ${WORK}/own-page)
file(READ ${WORK}/own-page/index.html index)
set(title_html "Back\\slash &amp; &lt;Café&gt;; Co issue 12b")
string(FIND "${index}" "<title>${title_html}</title>" title_at)
string(FIND "${index}" ">${title_html}</a>" link_at)
expect("index.html does not name the issue as HTML text:\n${index}" title_at GREATER -1 AND link_at GREATER -1)
file(READ ${WORK}/own-page/quintral.webmanifest manifest)
string(JSON name ERROR_VARIABLE error GET "${manifest}" name)
expect("the manifest is not JSON (${error}):\n${manifest}" error STREQUAL "NOTFOUND")
string(JSON short_name GET "${manifest}" short_name)
string(JSON start GET "${manifest}" start_url)
expect_same("the manifest's name" "${name}" "Back\\slash & <Café>; Co issue 12b")
expect_same("the manifest's short name" "${short_name}" "Back\\slash & <Café>; Co 12b")
expect_same("the manifest's start" "${start}" "quintral.html")
foreach(file index.html quintral.webmanifest)
  file(READ ${WORK}/own-page/${file} text)
  string(FIND "${text}" "@" at)
  expect("${file} keeps a placeholder:\n${text}" at EQUAL -1)
endforeach()
