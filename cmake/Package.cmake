# The Debian package (scripts/package.sh runs CPack in build/release): the system-wide
# install under /usr, stripped, depending on the shared libraries the binaries link
# as dpkg-shlibdeps finds them.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolt-vessa)
set(CPACK_PACKAGE_VENDOR "KOLT Audio Engineering")
set(CPACK_PACKAGE_CONTACT "KOLT Audio Engineering <plugins@kolt-audio.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://plugins.kolt-audio.com")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "polyphonic synthesiser and step sequencer (VST3, LV2, Standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "Kolt VESSA is a sixteen-voice synthesiser with an eight-track step sequencer in one
window. The package holds the VST3 and LV2 plug-ins and the Standalone program.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The panel opens X11 at run time (dlopen), which shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_STRIP_FILES ON)

# Installed through DESTDIR with the real prefix, so what the install writes into files
# (the menu entry's program path) names /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};vessa;/")

include(CPack)
