# Runs last when installing: writes every file this install put down (paths without
# DESTDIR) to PREFIX/share/kolt-vessa/install-manifest.txt, which scripts/uninstall.sh
# reads. The build folder's own install_manifest.txt is not used for that: any later
# install from the same build (a test's, the package's) overwrites it.

set(kolt_list_file "${CMAKE_INSTALL_PREFIX}/share/kolt-vessa/install-manifest.txt")
get_filename_component(kolt_list_file "${kolt_list_file}" ABSOLUTE)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${kolt_list_file}")
list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)
list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" kolt_list)
message(STATUS "Installing: $ENV{DESTDIR}${kolt_list_file}")
file(WRITE "$ENV{DESTDIR}${kolt_list_file}" "${kolt_list}\n")
