# The plug-in: one shared-code library (JUCE modules + our sources) linked by every
# format, and by the tests, benchmarks and tools through tarnix_shared below.

juce_add_module(${CMAKE_SOURCE_DIR}/kestro_modules/kestro_modules)

set(TARNIX_FORMATS VST3 Standalone)
if(APPLE)
    set(TARNIX_FORMATS AU VST3 Standalone)
elseif(WIN32)
    set(TARNIX_FORMATS VST3 Standalone)
endif()
if(TARNIX_SHARED_CODE_ONLY)
    # JUCE's shared code compiles only with some format enabled; its target stays out of "all".
    set(TARNIX_FORMATS VST3)
endif()

# For the host tests; the LV2 plug-in (lv2/, not one of JUCE's formats) takes
# it from lv2/Lv2Ports.h.
set(TARNIX_LV2_URI "https://kestro.audio/plugins/tarnix")

juce_add_plugin(Tarnix
    PRODUCT_NAME "Tarnix"
    COMPANY_NAME "Kestro"
    COMPANY_WEBSITE "https://kestro.audio"
    BUNDLE_ID "audio.kestro.tarnix"
    PLUGIN_MANUFACTURER_CODE Kstr
    PLUGIN_CODE Trnx
    DESCRIPTION "Tape hiss, vinyl dust and vintage colour"
    FORMATS ${TARNIX_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    AU_MAIN_TYPE kAudioUnitType_Effect
    AU_EXPORT_PREFIX kestrotarnixAU
    VST3_CATEGORIES Fx Distortion)

if(TARNIX_SHARED_CODE_ONLY)
    set_target_properties(Tarnix_VST3 PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

# The standalone app is JUCE's with an application class and window of our
# own (standalone/). Only the app's target takes the flag: on the shared code
# it would rebuild every JUCE module.
if(TARGET Tarnix_Standalone)
    target_compile_definitions(Tarnix_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    # On Linux main is ours too: it answers --help and --version, and says
    # when there is no display, before JUCE starts.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_compile_definitions(Tarnix_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
    endif()
    target_sources(Tarnix_Standalone PRIVATE
        standalone/StandaloneApp.cpp
        standalone/StandaloneWindow.cpp
        standalone/CommandLine.cpp)
endif()

juce_generate_juce_header(Tarnix)

# What a host talks to: the processor, its parameters and its editor. The
# engine, the state reader, the catalogue and the images are libraries of
# their own in plugin/'s folders, linked into the shared code.
target_sources(Tarnix PRIVATE
    plugin/Globals.cpp
    plugin/Parameters.cpp
    plugin/PluginProcessor.cpp
    plugin/PluginEditor.cpp
    plugin/Header.cpp
    plugin/EditorPresetMenu.cpp
    plugin/PresetLoading.cpp
    plugin/x11/BareServerErrors.cpp)
# X11's macros (None, Status, Bool...) must not reach the sources compiled after it.
set_source_files_properties(plugin/x11/BareServerErrors.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

target_include_directories(Tarnix PUBLIC ${CMAKE_SOURCE_DIR}/plugin)

include(cmake/TarnixJuceHeaders.cmake)
foreach(library catalogue dsp state ui presets)
    add_subdirectory(plugin/${library})
endforeach()
target_link_libraries(Tarnix PUBLIC tarnix_catalogue tarnix_dsp tarnix_state tarnix_ui)
# Its objects only: its headers are reached as "presets/...", so that JUCE's
# modules in the shared code keep the flags they were compiled with.
target_sources(Tarnix PRIVATE $<TARGET_OBJECTS:tarnix_user_presets>)

target_compile_definitions(Tarnix
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=${TARNIX_AUDIO_FILE_CODECS}
        JUCE_USE_OGGVORBIS=${TARNIX_AUDIO_FILE_CODECS}
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0)

file(GLOB TARNIX_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.png)
juce_add_binary_data(TarnixBinaryData NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES ${TARNIX_RESOURCES})
# JUCE regenerates the embedded data only when the list of files changes;
# redrawn images must be embedded again too.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_TarnixBinaryData/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${TARNIX_RESOURCES})

target_link_libraries(Tarnix
    PRIVATE
        TarnixBinaryData
        kestro_modules
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        PkgConfig::TARNIX_CODECS
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Everything else links the shared code without compiling the JUCE modules again:
# it takes the include paths and definitions of the shared code and its archive.
add_library(tarnix_shared INTERFACE)
target_link_libraries(tarnix_shared INTERFACE Tarnix TarnixBinaryData PkgConfig::TARNIX_CODECS)
target_include_directories(tarnix_shared INTERFACE
    $<TARGET_PROPERTY:Tarnix,INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:TarnixBinaryData,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(tarnix_shared INTERFACE
    $<FILTER:$<TARGET_PROPERTY:Tarnix,COMPILE_DEFINITIONS>,EXCLUDE,JUCE_SHARED_CODE>)

add_subdirectory(${CMAKE_SOURCE_DIR}/plugin/core ${CMAKE_BINARY_DIR}/plugin/core)

# tarnix_join_own_threads(TARGET): the plug-in binary joins the threads its
# code starts (JUCE detaches them) before the host unloads it.
function(tarnix_join_own_threads target)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/plugin/lifetime/OwnThreads.cpp)
        target_link_options(${target} PRIVATE -Wl,--wrap=pthread_create -Wl,--wrap=pthread_detach)
    endif()
endfunction()

# Only the VST3 entry points leave the module: everything else, inline
# variables and JUCE's own objects included, stays private to this copy, so a
# host can unload it and a second copy (another version, another folder) keeps
# its own code and data.
if(TARGET Tarnix_VST3 AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    tarnix_join_own_threads(Tarnix_VST3)
    target_link_options(Tarnix_VST3 PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/Vst3Exports.map)
    set_property(TARGET Tarnix_VST3 APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/Vst3Exports.map)
endif()
