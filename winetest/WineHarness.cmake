# The Windows build's tests: GoogleTest built from Debian's sources with the cross compiler, and
# every test program run under Wine through wine-run, which gives each program a Wine prefix of
# its own in the build folder. Included before the tested folders, so that their test programs
# take wine-run as their emulator. Without Wine the programs still build, and their tests skip.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
    # Not our code: its warnings under our flags are not ours to fix.
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endforeach()

set(ORVALIN_WINE_PREFIXES ${PROJECT_BINARY_DIR}/wine)
if(NOT ORVALIN_WINE)
    message(STATUS "Tests of the Windows build skip: no wine or wine64 found")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
# Discovery runs each test program; at build time that would need Wine for building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
include(GoogleTest)
if(NOT ORVALIN_WINE)
    # Without Wine nothing can list a program's tests: the program stands as one test that skips.
    function(gtest_discover_tests target)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES SKIP_RETURN_CODE 77)
    endfunction()
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY LABELS windows)
