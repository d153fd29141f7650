# The factory presets: the table in plugin/catalogue/FactoryPresets.cpp turned into the
# files hosts browse, as part of building the plug-ins.

set(TARNIX_VST3_PRESETS_DIR ${CMAKE_BINARY_DIR}/presets/VST3)
add_subdirectory(tools/presets)
add_dependencies(Tarnix_VST3 Tarnix_VST3_Presets)

# JUCE's helper rewrites manifest.ttl after every link of the LV2 bundle;
# post-build commands run in the order they were added, so ours follows it.
if(TARGET Tarnix_LV2)
    add_dependencies(Tarnix_LV2 tarnix-presets)
    add_custom_command(TARGET Tarnix_LV2 POST_BUILD
        COMMAND tarnix-presets --lv2 "$<TARGET_FILE_DIR:Tarnix_LV2>"
        VERBATIM)
endif()
