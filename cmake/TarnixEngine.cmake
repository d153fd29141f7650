# tarnix_engine: the engine (tarnix::dsp::Chain), the catalogue and the state
# code with the JUCE modules they need and none of the plug-in's: for programs
# that run the effect without the plug-in (tarnix-render, the DSP test, the
# engine benchmark). The modules are compiled once, into tarnix_juce_modules,
# for all of them; the engine's own objects are the ones the shared code links.
# Nothing in the default build needs the library by itself: it is built for
# what links it.

# Audio files in FLAC and Ogg Vorbis through Debian's codec libraries, as the
# shared code reads and writes them.
if(TARNIX_AUDIO_FILE_CODECS)
    pkg_check_modules(TARNIX_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
endif()

add_library(tarnix_juce_modules STATIC EXCLUDE_FROM_ALL)
target_link_libraries(tarnix_juce_modules
    PRIVATE
        juce::juce_dsp
        juce::juce_audio_formats
        juce::juce_data_structures
        juce::juce_recommended_config_flags
        $<$<BOOL:${TARNIX_AUDIO_FILE_CODECS}>:PkgConfig::TARNIX_AUDIO_CODECS>)
target_compile_definitions(tarnix_juce_modules
    PUBLIC
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=${TARNIX_AUDIO_FILE_CODECS}
        JUCE_USE_OGGVORBIS=${TARNIX_AUDIO_FILE_CODECS}
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0)
# JUCE's own arithmetic on the audio path (filter coefficients, sample
# conversion) as the shared code computes it: no fused multiply-adds.
target_compile_options(tarnix_juce_modules PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-ffp-contract=off>)

add_library(tarnix_engine INTERFACE)
target_link_libraries(tarnix_engine INTERFACE tarnix_juce_modules juce::juce_recommended_config_flags)
target_include_directories(tarnix_engine INTERFACE
    $<TARGET_PROPERTY:tarnix_juce_modules,INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:tarnix_catalogue,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:tarnix_dsp,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:tarnix_state,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(tarnix_engine INTERFACE $<TARGET_PROPERTY:tarnix_juce_modules,COMPILE_DEFINITIONS>)
target_compile_options(tarnix_engine INTERFACE $<TARGET_PROPERTY:tarnix_dsp,INTERFACE_COMPILE_OPTIONS>)
target_sources(tarnix_engine INTERFACE
    $<TARGET_OBJECTS:tarnix_catalogue>
    $<TARGET_OBJECTS:tarnix_dsp>
    $<TARGET_OBJECTS:tarnix_state>)
