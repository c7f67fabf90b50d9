# Read by CPack when it packs (CPACK_PROJECT_CONFIG_FILE): the package's summary and description
# in the issue's words, which the build made from the issue's sources.
include(${CPACK_QUINTRAL_WORDS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${ISSUE_SUMMARY}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The reader of ${ISSUE_TITLE}, a disk magazine of the late 1990s: a
full-screen 640x480, 256-colour magazine with an animated intro, a section
menu, hyperlinked articles that scroll by the pixel, linked full-screen
pictures, background music with a song player, and a quit dialog.

It was written for DOS; this is the same program on Linux, in a window of
its own, with a complete issue made for it: ${ISSUE_ARTICLE_WORDS} articles with their
pictures, fonts and music.")
