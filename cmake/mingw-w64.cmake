# Cross-compiling for 64-bit Windows with Debian's mingw-w64, the variant with posix threads
# (std::thread, std::mutex and the rest of the C++ library's threads): make windows, and the
# libraries that scripts/build-windows-libs.sh builds for it.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUINTRAL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUINTRAL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUINTRAL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUINTRAL_MINGW_TRIPLE}-windres)
# Headers and libraries only from the target's own tree (zlib of libz-mingw-w64-dev is there) and
# the prefixes a build adds; programs from this machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUINTRAL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program is linked statically (the C and C++ runtimes, winpthreads, the stack protector's
# libssp), so that it needs only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
