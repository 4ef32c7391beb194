# Cross-builds Windows programs on Linux with Debian's mingw-w64, posix thread variant: the win32
# variant has no std::thread, and installing it makes the unsuffixed compiler name point at it, so
# the posix compiler is named here. Programs link statically and need no DLL beyond Windows' own.
set(mingw_triplet x86_64-w64-mingw32)
find_program(ORVALIN_MINGW_CXX ${mingw_triplet}-g++-posix)
if(NOT ORVALIN_MINGW_CXX)
    # The top level then builds nothing and stands one test that says why.
    set(ORVALIN_CROSS_COMPILER_MISSING "${mingw_triplet}-g++-posix is not installed")
    return()
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVALIN_MINGW_CXX})
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Header-only and the same for every architecture: the host's copy serves.
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "nlohmann_json's CMake package")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets CMake run what it builds: gtest_discover_tests and the tests themselves.
find_program(ORVALIN_WINE NAMES wine wine64)
if(ORVALIN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVALIN_WINE})
endif()

# Qt for Windows, which scripts/build-qt-mingw builds into a cache folder outside the clone: where
# ORVALIN_QT_MINGW_PREFIX (a cache or environment variable) names it, the window is built too.
# Named, not looked up, so that a machine where the cache happens to be builds what any other does.
if(NOT ORVALIN_QT_MINGW_PREFIX AND DEFINED ENV{ORVALIN_QT_MINGW_PREFIX})
    set(ORVALIN_QT_MINGW_PREFIX $ENV{ORVALIN_QT_MINGW_PREFIX} CACHE PATH "Qt built for mingw-w64")
endif()
if(ORVALIN_QT_MINGW_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${ORVALIN_QT_MINGW_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${ORVALIN_QT_MINGW_PREFIX})
    # The host's moc, rcc and uic: the same Qt version, which the script made sure of.
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
