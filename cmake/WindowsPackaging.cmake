# "cpack" in the Windows build folder makes the installer Orvalin-<version>-win64.exe (NSIS, with
# a Start menu entry for the window and an uninstaller) and Orvalin-<version>-win64.zip, both
# holding the programs, stripped, and the licence.
set(ORVALIN_MAINTAINER "Orvalin developers <developers@orvalin.example>"
    CACHE STRING "Maintainer named in the licence file")
configure_file(packaging/copyright.in LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Orvalin)
set(CPACK_PACKAGE_VENDOR "The Orvalin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tells whether a drive can be trusted with data")
set(CPACK_PACKAGE_FILE_NAME Orvalin-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Orvalin)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
set(CPACK_STRIP_FILES ON)

# A 64-bit installer for 64-bit programs: it runs where they run, also under a 64-bit-only Wine.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME Orvalin)
set(CPACK_NSIS_PACKAGE_NAME Orvalin)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/orvalin.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/app/orvalin.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(TARGET orvalin)
    # The Start menu entry, and the icon Windows shows for the installed program.
    set(CPACK_PACKAGE_EXECUTABLES orvalin Orvalin)
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\orvalin.exe")
else()
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\orvalin-cli.exe")
endif()
include(CPack)

if(BUILD_TESTING)
    set(programs orvalin-cli)
    if(TARGET orvalin)
        list(APPEND programs orvalin)
    endif()
    add_test(NAME installer
             COMMAND ${PROJECT_SOURCE_DIR}/winetest/installer-check.sh ${PROJECT_BINARY_DIR}
                     ${PROJECT_BINARY_DIR}/wine-run ${PROJECT_VERSION} ${programs})
    set_tests_properties(installer PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS windows)
endif()
