# tarnix_use_juce_headers(TARGET MODULE...): the headers and module flags of the
# named JUCE modules (and kestro_modules), without compiling any module into
# TARGET. Our own libraries are object libraries built this way: whatever links
# them brings the modules, so the same objects serve the plug-in's shared code
# and programs with a JUCE build of their own (the host test, the DSP test).
function(tarnix_use_juce_headers target)
    foreach(module IN LISTS ARGN)
        target_include_directories(${target} PUBLIC $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_link_libraries(${target} PRIVATE juce::juce_recommended_config_flags juce::juce_recommended_warning_flags)
endfunction()
