# Sanitizer builds (scripts/sanitize.sh drives them):
#   TARNIX_SANITIZE=address,undefined   every target (clang) instrumented for ASan + UBSan
#   TARNIX_SANITIZE=thread              every target instrumented for TSan
#   TARNIX_SANITIZE=realtime            nothing instrumented; the realtime test links RTSan's runtime (any compiler)
#   TARNIX_FUZZ=ON                      coverage for libFuzzer and the saved-state fuzz target
set(TARNIX_SANITIZE "" CACHE STRING "Sanitizers: address,undefined | thread | realtime (address and thread need clang)")
option(TARNIX_FUZZ "Build the saved-state fuzz target (clang, with TARNIX_SANITIZE=address,undefined)" OFF)

if(NOT TARNIX_SANITIZE AND NOT TARNIX_FUZZ)
    return()
endif()

# The folder of clang's sanitizer runtimes (Debian: <resource dir>/lib/linux).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(tarnix_clang ${CMAKE_CXX_COMPILER})
else()
    find_program(tarnix_clang NAMES clang++-19 clang++)
endif()
if(tarnix_clang)
    execute_process(COMMAND ${tarnix_clang} -print-file-name=libclang_rt.asan-x86_64.so
        OUTPUT_VARIABLE tarnix_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(TARNIX_SANITIZER_RUNTIME_DIR "${tarnix_asan_runtime}" DIRECTORY)
endif()
if(NOT EXISTS "${TARNIX_SANITIZER_RUNTIME_DIR}/libclang_rt.asan-x86_64.so")
    message(FATAL_ERROR "No clang sanitizer runtimes found (install clang-19 and libclang-rt-19-dev)")
endif()

if(TARNIX_SANITIZE STREQUAL "realtime")
    # Debian's clang 19 ships RTSan's runtime but not -fsanitize=realtime: the
    # test links the runtime itself and marks the audio path by hand. Nothing is
    # instrumented, so any compiler will do: the script uses the Release build's.
    set(TARNIX_RTSAN_RUNTIME "${TARNIX_SANITIZER_RUNTIME_DIR}/libclang_rt.rtsan-x86_64.a")
    if(NOT EXISTS "${TARNIX_RTSAN_RUNTIME}")
        message(FATAL_ERROR "No RealtimeSanitizer runtime at ${TARNIX_RTSAN_RUNTIME}")
    endif()
    return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARNIX_SANITIZE=${TARNIX_SANITIZE} and TARNIX_FUZZ need clang (configure with CMAKE_CXX_COMPILER=clang++-19)")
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
