# Cross build for arm64 Linux with Debian's cross compiler and the :arm64
# packages of the libraries; the results run under qemu-user.
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# ctest and test discovery run the binaries through the emulator. The loader
# under -L comes from the cross C library; the library path keeps it with its
# own libc, not the :arm64 package's (a mismatched pair hangs in pthread_create).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)

# pkg-config reads only the arm64 libraries' descriptions.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# JUCE's CMake package and its code generator come from the build machine.
if(NOT JUCE_DIR)
    file(GLOB TARNIX_HOST_JUCE_DIRS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake/JUCE-*)
    if(TARNIX_HOST_JUCE_DIRS)
        list(GET TARNIX_HOST_JUCE_DIRS 0 TARNIX_HOST_JUCE_DIR)
        set(JUCE_DIR ${TARNIX_HOST_JUCE_DIR} CACHE PATH "JUCE's CMake package of the build machine")
    endif()
endif()
