# Warnings for the project's own code. JUCE's module sources are compiled into the
# shared code too, so their own warnings are left to JUCE's recommended flags.
function(kolt_project_warnings target)
    get_target_property(srcs ${target} SOURCES)
    set(own "")
    foreach(src IN LISTS srcs)
        if(src MATCHES "^${CMAKE_SOURCE_DIR}/(src|tests|tools|bench)/")
            list(APPEND own "${src}")
        endif()
    endforeach()
    set(flags -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wreorder -Wunused
              -Wcast-align -Wswitch-enum -Wredundant-decls -Wuninitialized -Wzero-as-null-pointer-constant)
    if(KOLT_WERROR)
        list(APPEND flags -Werror)
    endif()
    if(own)
        set_source_files_properties(${own} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${flags}")
    endif()
endfunction()
