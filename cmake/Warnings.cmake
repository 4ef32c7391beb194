# Every target of ours compiles with the same strict warnings. They are errors where
# CMAKE_COMPILE_WARNING_AS_ERROR is on (the dev preset, and CI through the release preset), and
# plain warnings for anyone else's compiler and flags.
function(orvalin_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wsign-conversion -Wnon-virtual-dtor)
    # GCC 12 reports std::string concatenation at -O3 as overlapping copies (its bug 105329).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()
