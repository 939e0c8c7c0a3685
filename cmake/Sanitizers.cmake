# KOLT_SANITIZERS: a list such as "address;undefined" or "thread". Applied per
# target, so the JUCE modules compiled into the shared code are instrumented too.
function(kolt_apply_sanitizers target)
    if(NOT KOLT_SANITIZERS)
        return()
    endif()
    set(flags "")
    foreach(s IN LISTS KOLT_SANITIZERS)
        list(APPEND flags "-fsanitize=${s}")
    endforeach()
    if("undefined" IN_LIST KOLT_SANITIZERS)
        # A report must fail the run, not scroll past.
        list(APPEND flags "-fno-sanitize-recover=undefined" "-fno-sanitize=vptr")
    endif()
    target_compile_options(${target} PRIVATE ${flags} -fno-omit-frame-pointer -g)
    target_link_options(${target} PRIVATE ${flags})
endfunction()
