# Runs when installing (cmake --install, CPack), with the KOLT_* paths of the build set
# by cmake/Install.cmake. The layout follows the prefix: ~/.local is the user's own
# install, whose plug-ins go where hosts look for a user's plug-ins (~/.vst3, ~/.lv2);
# any other prefix is system-wide (PREFIX/lib/vst3, PREFIX/lib/lv2). Nothing here
# reads or writes the user's data folder.

get_filename_component(kolt_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    get_filename_component(kolt_user_prefix "$ENV{HOME}/.local" ABSOLUTE)
endif()
if(kolt_user_prefix AND kolt_prefix STREQUAL "${kolt_user_prefix}")
    get_filename_component(kolt_vst3_dir "$ENV{HOME}/.vst3" ABSOLUTE)
    get_filename_component(kolt_lv2_dir "$ENV{HOME}/.lv2" ABSOLUTE)
    message(STATUS "Installing for this user (prefix ${kolt_prefix})")
else()
    set(kolt_vst3_dir "${kolt_prefix}/lib/vst3")
    set(kolt_lv2_dir "${kolt_prefix}/lib/lv2")
    message(STATUS "Installing system-wide (prefix ${kolt_prefix})")
endif()

set(kolt_installed_binaries "")

if(KOLT_VST3_BINARY)
    get_filename_component(bundle "${KOLT_VST3_BINARY}" DIRECTORY)
    get_filename_component(bundle "${bundle}/../.." ABSOLUTE)
    file(INSTALL "${bundle}" DESTINATION "${kolt_vst3_dir}" USE_SOURCE_PERMISSIONS)
    get_filename_component(bundle_name "${bundle}" NAME)
    get_filename_component(binary_name "${KOLT_VST3_BINARY}" NAME)
    get_filename_component(arch_dir "${KOLT_VST3_BINARY}" DIRECTORY)
    get_filename_component(arch_dir "${arch_dir}" NAME)
    list(APPEND kolt_installed_binaries "${kolt_vst3_dir}/${bundle_name}/Contents/${arch_dir}/${binary_name}")
endif()

if(KOLT_LV2_BUNDLE)
    file(INSTALL "${KOLT_LV2_BUNDLE}" DESTINATION "${kolt_lv2_dir}" USE_SOURCE_PERMISSIONS)
    get_filename_component(bundle_name "${KOLT_LV2_BUNDLE}" NAME)
    file(GLOB lv2_binaries RELATIVE "${KOLT_LV2_BUNDLE}" "${KOLT_LV2_BUNDLE}/*.so")
    foreach(binary IN LISTS lv2_binaries)
        list(APPEND kolt_installed_binaries "${kolt_lv2_dir}/${bundle_name}/${binary}")
    endforeach()
endif()

if(KOLT_STANDALONE)
    # A name without spaces: menus, terminals and scripts all call it.
    file(INSTALL DESTINATION "${kolt_prefix}/bin" TYPE PROGRAM RENAME kolt-vessa FILES "${KOLT_STANDALONE}")
    list(APPEND kolt_installed_binaries "${kolt_prefix}/bin/kolt-vessa")

    set(has_icon FALSE)
    if(KOLT_ICON_DIR)
        foreach(size IN LISTS KOLT_ICON_SIZES)
            file(INSTALL DESTINATION "${kolt_prefix}/share/icons/hicolor/${size}x${size}/apps" TYPE FILE
                 FILES "${KOLT_ICON_DIR}/${size}/${KOLT_APP_ID}.png")
        endforeach()
        set(has_icon TRUE)
    endif()

    # The menu entry names the program by its full path: ~/.local/bin is not on every
    # desktop session's PATH. Quoted when the path has spaces; a path with characters
    # that would need escaping inside the quotes falls back to the bare name.
    set(exec "${kolt_prefix}/bin/kolt-vessa")
    if(exec MATCHES "[\"`$\\\\]")
        set(exec kolt-vessa)
    elseif(NOT exec MATCHES "^[-A-Za-z0-9/._+]+$")
        set(exec "\"${exec}\"")
    endif()
    string(REPLACE "%" "%%" exec "${exec}")

    set(entry "[Desktop Entry]\nType=Application\nName=${KOLT_PRODUCT_NAME}\nGenericName=Synthesizer\n")
    string(APPEND entry "Comment=Polyphonic synthesiser with an eight-track step sequencer\n")
    string(APPEND entry "Exec=${exec}\n")
    if(has_icon)
        string(APPEND entry "Icon=${KOLT_APP_ID}\n")
    endif()
    string(APPEND entry "Terminal=false\nCategories=AudioVideo;Audio;Midi;\n")
    string(APPEND entry "Keywords=synthesizer;synth;sequencer;drum machine;instrument;\n")

    # Written in place rather than staged in the build folder, which a `sudo` install
    # would leave owned by root.
    set(entry_file "${kolt_prefix}/share/applications/${KOLT_APP_ID}.desktop")
    message(STATUS "Installing: $ENV{DESTDIR}${entry_file}")
    file(WRITE "$ENV{DESTDIR}${entry_file}" "${entry}")
    file(CHMOD "$ENV{DESTDIR}${entry_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry_file}")
endif()

# `cmake --install --strip` and the Debian package strip the plug-ins and the program.
if(CMAKE_INSTALL_DO_STRIP AND KOLT_STRIP)
    foreach(binary IN LISTS kolt_installed_binaries)
        execute_process(COMMAND "${KOLT_STRIP}" --strip-unneeded "$ENV{DESTDIR}${binary}" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "could not strip $ENV{DESTDIR}${binary}")
        endif()
    endforeach()
endif()
