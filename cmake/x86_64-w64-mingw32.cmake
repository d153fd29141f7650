# Cross build for Windows x64 with Debian's MinGW-w64 (the posix thread model,
# which std::thread needs); the results run under Wine.
#   cmake -S . -B build-win64 -G Ninja --toolchain cmake/x86_64-w64-mingw32.cmake \
#     -DTARNIX_WINDOWS_LIBS=build-win64/deps/prefix
# scripts/test-windows.sh builds libpng and libjpeg into TARNIX_WINDOWS_LIBS first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Every binary carries its C and C++ runtimes and pthreads, so a plug-in or the
# app needs no MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Libraries and headers come from MinGW's root and from the static libpng and
# libjpeg built for this toolchain; programs from the build machine.
set(TARNIX_WINDOWS_LIBS "" CACHE PATH "Prefix of the static libpng and libjpeg built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TARNIX_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package lives in the build machine's multiarch folder, which
# CMake does not search when the target is Windows.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ZLIB_USE_STATIC_LIBS ON)

# The compiler checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNIX_WINDOWS_LIBS)

# pkg-config reads only the Windows libraries' descriptions, and leaves MinGW's
# own folders off the command lines (as -I they would come before the C++ headers).
set(ENV{PKG_CONFIG_LIBDIR} "${TARNIX_WINDOWS_LIBS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} /usr/x86_64-w64-mingw32/include)
set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} /usr/x86_64-w64-mingw32/lib)

# JUCE's CMake package and its code generator come from the build machine.
if(NOT JUCE_DIR)
    file(GLOB TARNIX_HOST_JUCE_DIRS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake/JUCE-*)
    if(TARNIX_HOST_JUCE_DIRS)
        list(GET TARNIX_HOST_JUCE_DIRS 0 TARNIX_HOST_JUCE_DIR)
        set(JUCE_DIR ${TARNIX_HOST_JUCE_DIR} CACHE PATH "JUCE's CMake package of the build machine")
    endif()
endif()

# ctest, test discovery and the build's own steps (the preset files) run the
# programs under Wine, in a Wine folder of the build's own, never ~/.wine.
set(TARNIX_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "The Wine folder the Windows programs run in")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${TARNIX_WINEPREFIX})
