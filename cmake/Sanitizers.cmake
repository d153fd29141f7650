# Sanitizer builds (clang only; scripts/sanitize.sh drives them):
#   TARNIX_SANITIZE=address,undefined   every target instrumented for ASan + UBSan
#   TARNIX_SANITIZE=thread              every target instrumented for TSan
#   TARNIX_SANITIZE=realtime            nothing instrumented; the realtime test links RTSan's runtime
#   TARNIX_FUZZ=ON                      coverage for libFuzzer and the saved-state fuzz target
set(TARNIX_SANITIZE "" CACHE STRING "Sanitizers: address,undefined | thread | realtime (clang only)")
option(TARNIX_FUZZ "Build the saved-state fuzz target (clang, with TARNIX_SANITIZE=address,undefined)" OFF)

if(NOT TARNIX_SANITIZE AND NOT TARNIX_FUZZ)
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARNIX_SANITIZE and TARNIX_FUZZ need clang (configure with CMAKE_CXX_COMPILER=clang++-19)")
endif()

# The folder of clang's sanitizer runtimes (Debian: <resource dir>/lib/linux).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
    OUTPUT_VARIABLE tarnix_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(TARNIX_SANITIZER_RUNTIME_DIR "${tarnix_asan_runtime}" DIRECTORY)
if(NOT EXISTS "${TARNIX_SANITIZER_RUNTIME_DIR}/libclang_rt.asan-x86_64.so")
    message(FATAL_ERROR "No sanitizer runtimes next to ${CMAKE_CXX_COMPILER} (install libclang-rt-19-dev)")
endif()

if(TARNIX_SANITIZE STREQUAL "realtime")
    # Debian's clang 19 ships RTSan's runtime but not -fsanitize=realtime: the
    # test links the runtime itself and marks the audio path by hand.
    set(TARNIX_RTSAN_RUNTIME "${TARNIX_SANITIZER_RUNTIME_DIR}/libclang_rt.rtsan-x86_64.a")
    if(NOT EXISTS "${TARNIX_RTSAN_RUNTIME}")
        message(FATAL_ERROR "No RealtimeSanitizer runtime at ${TARNIX_RTSAN_RUNTIME}")
    endif()
    return()
endif()

set(tarnix_sanitize_flags -fno-omit-frame-pointer -gline-tables-only)
if(TARNIX_SANITIZE)
    list(APPEND tarnix_sanitize_flags -fsanitize=${TARNIX_SANITIZE})
endif()
if(TARNIX_FUZZ)
    list(APPEND tarnix_sanitize_flags -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${tarnix_sanitize_flags})

# JUCE links the plug-in modules with --no-undefined, so they take the shared
# runtime too; the rpath finds it without LD_LIBRARY_PATH. The shared runtime
# also leaves the tests' own operator new in charge (the static TSan one clashes).
if(TARNIX_SANITIZE)
    add_link_options(-fsanitize=${TARNIX_SANITIZE} -shared-libsan "LINKER:-rpath,${TARNIX_SANITIZER_RUNTIME_DIR}")
endif()
