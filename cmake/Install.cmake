# Installing on Linux. `cmake --install build/release` installs for the current user
# (prefix ~/.local: plug-ins in ~/.vst3 and ~/.lv2, the Standalone in ~/.local/bin with a
# menu entry); a prefix such as /usr installs system-wide. The layout is picked when
# installing (cmake/InstallFiles.cmake), so `--prefix` needs no new configure.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# Per user unless a prefix was chosen. Trees configured before the project installed
# anything carry CMake's /usr/local default, which is switched once.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT
   OR (NOT KOLT_INSTALL_PREFIX_SEEN AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH
        "Install prefix: ~/.local installs for this user, /usr system-wide" FORCE)
endif()
set(KOLT_INSTALL_PREFIX_SEEN ON CACHE INTERNAL "")

set(kolt_app_id com.koltaudio.vessa)
set(kolt_icon_sizes 48 256)

# The desktop icon, cut from the panel's background picture at the sizes menus use.
if(TARGET KoltVessa_Standalone AND TARGET vessa-picture)
    set(kolt_icons "")
    foreach(size IN LISTS kolt_icon_sizes)
        set(icon "${CMAKE_BINARY_DIR}/icons/${size}/${kolt_app_id}.png")
        add_custom_command(OUTPUT "${icon}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}"
            COMMAND vessa-picture --icon "${CMAKE_SOURCE_DIR}/resources/vessa.png" "${icon}" ${size}
            DEPENDS vessa-picture "${CMAKE_SOURCE_DIR}/resources/vessa.png"
            VERBATIM)
        list(APPEND kolt_icons "${icon}")
    endforeach()
    add_custom_target(KoltVessaIcons ALL DEPENDS ${kolt_icons})
    set(kolt_install_icon_dir "${CMAKE_BINARY_DIR}/icons")
endif()

# What the build made, handed to the install-time script. The VST3 binary sits two
# folders below its bundle.
string(CONCAT kolt_install_vars
    "set(KOLT_APP_ID \"${kolt_app_id}\")\n"
    "set(KOLT_PRODUCT_NAME \"Kolt VESSA\")\n"
    "set(KOLT_STRIP \"${CMAKE_STRIP}\")\n"
    "set(KOLT_ICON_DIR \"${kolt_install_icon_dir}\")\n"
    "set(KOLT_ICON_SIZES \"${kolt_icon_sizes}\")\n")
if(TARGET KoltVessa_VST3)
    string(APPEND kolt_install_vars "set(KOLT_VST3_BINARY \"$<TARGET_FILE:KoltVessa_VST3>\")\n")
endif()
if(TARGET KoltVessa_LV2)
    string(APPEND kolt_install_vars "set(KOLT_LV2_BUNDLE \"$<TARGET_FILE_DIR:KoltVessa_LV2>\")\n")
endif()
if(TARGET KoltVessa_Standalone)
    string(APPEND kolt_install_vars "set(KOLT_STANDALONE \"$<TARGET_FILE:KoltVessa_Standalone>\")\n")
endif()

install(CODE "${kolt_install_vars}" COMPONENT vessa)
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/InstallFiles.cmake" COMPONENT vessa)
# A list of what was installed, for scripts/uninstall.sh. Its own component, so the
# Debian package (whose files dpkg lists) leaves it out.
install(SCRIPT "${CMAKE_SOURCE_DIR}/cmake/InstallList.cmake" COMPONENT uninstall-list)
