# The project's own code is built with _FORTIFY_SOURCE=2, as Debian builds its
# packages: glibc then checks the sizes of the buffers its string and memory
# functions are given, where the compiler knows them. It changes no arithmetic.
# JUCE's modules keep the flags they are built with everywhere (one compiled
# copy per configuration). The ASan and TSan builds do their own checking; the
# RTSan build keeps the plain build's flags, so the compiler cache serves it.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR TARNIX_SANITIZE MATCHES "address|thread" OR TARNIX_FUZZ)
    return()
endif()

set(tarnix_fortify "$<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>")

foreach(target tarnix_catalogue tarnix_dsp tarnix_state tarnix_ui tarnix_user_presets tarnix_preset_state
               tarnix_core Tarnix_CLAP tarnix_lv2_ui Tarnix_LV2 tarnix_render_core tarnix-render tarnix-presets)
    if(TARGET ${target})
        target_compile_definitions(${target} PRIVATE ${tarnix_fortify})
    endif()
endforeach()

# Our sources inside JUCE's targets (the processor and editor in the shared
# code, the standalone app's window): by file, so the modules beside them keep
# their flags.
foreach(target Tarnix Tarnix_Standalone)
    if(TARGET ${target})
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "^(${CMAKE_SOURCE_DIR}/)?(plugin|standalone)/.*\\.cpp$")
        set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS ${tarnix_fortify})
    endif()
endforeach()
