# The factory presets: the table in plugin/catalogue/FactoryPresets.cpp turned into the
# files hosts browse, as part of building the plug-ins. The LV2 bundle's presets
# are written with the rest of its Turtle (lv2/CMakeLists.txt).

set(TARNIX_VST3_PRESETS_DIR ${CMAKE_BINARY_DIR}/presets/VST3)
add_subdirectory(tools/presets)
add_dependencies(Tarnix_VST3 Tarnix_VST3_Presets)
