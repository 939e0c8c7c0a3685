# Which folder of src/ may include which: run as a test with
#   cmake -DSRC=<src folder> -P CheckLayers.cmake
# The shared helpers in dsp/ and the file saving in files/ stand alone; the effects, the
# sampler, the presets and the sequencer never reach into the processor; the voice and
# the sampler meet only at the sampler's engine and player; and only the panel's seam includes the processor's header.
set(forbidden_dsp "core/;params/;voice/;fx/;sampler/;sequencer/;persistence/;editor/;ui/")
set(forbidden_files "core/;params/;voice/;fx/;sampler/;sequencer/;persistence/;editor/;ui/")
set(forbidden_params "core/;voice/;fx/;sampler/;sequencer/;persistence/;editor/;ui/")
set(forbidden_fx "core/;voice/;sampler/;sequencer/;persistence/;editor/;ui/")
set(forbidden_sampler "core/;voice/;fx/;sequencer/;persistence/;editor/;ui/")
set(forbidden_voice "core/;fx/;sequencer/;persistence/;editor/;ui/")
set(forbidden_sequencer "core/;voice/;fx/;sampler/;persistence/;editor/;ui/")
set(forbidden_persistence "core/;voice/;fx/;editor/;ui/")
set(forbidden_core "editor/;ui/")
set(forbidden_ui "core/;editor/")

set(failures "")
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    file(STRINGS "${SRC}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" header "${line}")
        foreach(prefix IN LISTS forbidden_${folder})
            string(FIND "${header}" "${prefix}" at)
            if(at EQUAL 0)
                list(APPEND failures "${source} includes ${header}")
            endif()
        endforeach()
        # A voice plays through the sampler's engine and player, and nothing else of it.
        if(folder STREQUAL "voice" AND header MATCHES "^sampler/"
           AND NOT header MATCHES "^sampler/Sample(Player|Engine)\\.h$")
            list(APPEND failures "${source} includes ${header}")
        endif()
        if(header STREQUAL "core/PluginProcessor.h" AND folder MATCHES "^(editor|ui)$"
           AND NOT source STREQUAL "editor/ProcessorLink.cpp")
            list(APPEND failures "${source} includes the processor; only editor/ProcessorLink.cpp may")
        endif()
    endforeach()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "Includes across layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files keep to their layers")
