# "cpack" in the build folder makes the Debian package orvalin_<version>_<arch>.deb from what the
# install rules put in place, with stripped programs and dependencies read from them.
include(GNUInstallDirs)

set(ORVALIN_MAINTAINER "Orvalin developers <developers@orvalin.example>"
    CACHE STRING "Maintainer of the Debian package, as name <address>")

set(package_docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvalin)
configure_file(packaging/copyright.in copyright @ONLY)
configure_file(packaging/changelog.in changelog @ONLY)
add_custom_command(OUTPUT changelog.gz COMMAND gzip -9 -n -c changelog > changelog.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${package_docs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalin)
set(CPACK_PACKAGE_CONTACT "${ORVALIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tests whether a drive can be trusted with data")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvalin fills the free space of a USB stick, memory card or any other
drive with test files, writes every 512-byte block with zeros and then
with ones, reads each back from the medium and compares it, and reports
every I/O error and mismatch. It deletes nothing. It comes as a window
(orvalin) and as a command for scripts and servers (orvalin-cli).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A sans serif family with the widths the window was laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-croscore | fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

if(BUILD_TESTING AND ORVALIN_BUILD_WINDOW)
    add_test(NAME package
             COMMAND ${PROJECT_SOURCE_DIR}/packaging/check-package ${PROJECT_BINARY_DIR}
                     ${ORVALIN_APP_ID} ${PROJECT_VERSION})
    set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
