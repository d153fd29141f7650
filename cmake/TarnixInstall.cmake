# Where Tarnix goes on a Linux system, and the two packages made from that:
# a Debian package and a portable archive (CPack's DEB and TGZ generators).
#
#   cmake --build build --target package     (or scripts/package.sh)
#
# Paths are relative to the install prefix, /usr in both packages. The files
# that only packaging needs (desktop entry, manual pages, copyright, icons)
# live in packaging/; the icons and compressed pages are made at build time.

include(GNUInstallDirs)

set(TARNIX_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TARNIX_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
get_target_property(TARNIX_VENDOR Tarnix JUCE_COMPANY_NAME)
set(TARNIX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnix)

# --- Build-time files: icons from the product's artwork, compressed manual pages

find_program(TARNIX_CONVERT convert REQUIRED)
find_program(TARNIX_GZIP gzip REQUIRED)

set(TARNIX_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(TARNIX_ICON_OUTPUTS)
foreach(size ${TARNIX_ICON_SIZES})
    list(APPEND TARNIX_ICON_OUTPUTS ${TARNIX_PACKAGING_OUT}/icons/hicolor/${size}x${size}/apps/tarnix.png)
endforeach()
add_custom_command(OUTPUT ${TARNIX_ICON_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -DCONVERT=${TARNIX_CONVERT} -DRESOURCES=${CMAKE_SOURCE_DIR}/resources
            -DOUT=${TARNIX_PACKAGING_OUT}/icons "-DSIZES=${TARNIX_ICON_SIZES}"
            -P ${TARNIX_PACKAGING_DIR}/MakeIcons.cmake
    DEPENDS ${TARNIX_PACKAGING_DIR}/MakeIcons.cmake
            ${CMAKE_SOURCE_DIR}/resources/meter_face.png ${CMAKE_SOURCE_DIR}/resources/header_logo.png
    COMMENT "Drawing the application icons"
    VERBATIM)

# Manual pages carry the project version; Debian wants them compressed with gzip -9n.
set(TARNIX_MAN_PAGES tarnix.1 tarnix-render.1)
set(TARNIX_MAN_OUTPUTS)
foreach(page ${TARNIX_MAN_PAGES})
    configure_file(${TARNIX_PACKAGING_DIR}/${page}.in ${TARNIX_PACKAGING_OUT}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${TARNIX_PACKAGING_OUT}/man/${page}.gz
        COMMAND sh -c "'${TARNIX_GZIP}' -9n -c '${page}' > '${page}.gz'"
        DEPENDS ${TARNIX_PACKAGING_OUT}/man/${page}
        WORKING_DIRECTORY ${TARNIX_PACKAGING_OUT}/man
        VERBATIM)
    list(APPEND TARNIX_MAN_OUTPUTS ${TARNIX_PACKAGING_OUT}/man/${page}.gz)
endforeach()

add_custom_command(OUTPUT ${TARNIX_PACKAGING_OUT}/changelog.gz
    COMMAND sh -c "'${TARNIX_GZIP}' -9n -c '${TARNIX_PACKAGING_DIR}/changelog' > changelog.gz"
    DEPENDS ${TARNIX_PACKAGING_DIR}/changelog
    WORKING_DIRECTORY ${TARNIX_PACKAGING_OUT}
    VERBATIM)

add_custom_target(tarnix_package_files ALL DEPENDS ${TARNIX_ICON_OUTPUTS} ${TARNIX_MAN_OUTPUTS} ${TARNIX_PACKAGING_OUT}/changelog.gz)

# --- What goes where

# Plug-in bundles go whole, in the folders every Linux host scans: lib/, never
# the multiarch folder GNUInstallDirs picks for a /usr prefix on Debian.
set(TARNIX_PLUGIN_DIR lib)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnix_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION ${TARNIX_PLUGIN_DIR}/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnix_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION ${TARNIX_PLUGIN_DIR}/lv2 USE_SOURCE_PERMISSIONS)
# CLAP: installs as /usr/lib/clap/Tarnix.clap as soon as the build defines Tarnix_CLAP
# (defined before this file is included); packaging/install.sh and the package test follow.
if(TARGET Tarnix_CLAP)
    install(FILES "$<TARGET_FILE:Tarnix_CLAP>"
            DESTINATION ${TARNIX_PLUGIN_DIR}/clap RENAME Tarnix.clap
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# The factory presets, in the system folder VST3 hosts on Linux read them from.
install(DIRECTORY ${TARNIX_VST3_PRESETS_DIR}/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/vst3/presets/${TARNIX_VENDOR}/Tarnix
        FILES_MATCHING PATTERN "*.vstpreset")

# Commands are lower case, like every other command on the system.
install(PROGRAMS "$<TARGET_FILE:Tarnix_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME tarnix)
install(TARGETS tarnix-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${TARNIX_PACKAGING_DIR}/tarnix.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(DIRECTORY ${TARNIX_PACKAGING_OUT}/icons/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)
install(FILES ${TARNIX_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TARNIX_PACKAGING_DIR}/copyright ${TARNIX_PACKAGING_OUT}/changelog.gz DESTINATION ${TARNIX_DOC_DIR})

# Bundles and the renamed app are copied, not installed as targets, so nothing
# strips them: when the install strips (CPack does), strip every program and plug-in.
install(CODE "set(TARNIX_STRIP \"${CMAKE_STRIP}\")")
install(SCRIPT ${TARNIX_PACKAGING_DIR}/Strip.cmake)

# Symbols resolved at load time, as Debian links its packages (a link option only:
# no object changes).
foreach(target Tarnix_VST3 Tarnix_LV2 Tarnix_CLAP Tarnix_Standalone tarnix-render)
    if(TARGET ${target})
        target_link_options(${target} PRIVATE LINKER:-z,relro,-z,now)
    endif()
endforeach()

# Which formats this build packages, for the package test's file list.
set(TARNIX_PACKAGED_FORMATS VST3 LV2 Standalone)
if(TARGET Tarnix_CLAP)
    list(APPEND TARNIX_PACKAGED_FORMATS CLAP)
endif()
file(WRITE ${TARNIX_PACKAGING_OUT}/formats.txt "${TARNIX_PACKAGED_FORMATS}\n")

# --- Packages

# Debian's names for the processors we build for; the archive keeps the kernel's.
set(TARNIX_ARCH ${CMAKE_SYSTEM_PROCESSOR})
set(TARNIX_DEB_ARCH ${CMAKE_SYSTEM_PROCESSOR})
if(TARNIX_ARCH MATCHES "^(x86_64|AMD64|amd64)$")
    set(TARNIX_ARCH x86_64)
    set(TARNIX_DEB_ARCH amd64)
elseif(TARNIX_ARCH MATCHES "^(aarch64|arm64|ARM64)$")
    set(TARNIX_ARCH aarch64)
    set(TARNIX_DEB_ARCH arm64)
endif()

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME tarnix)
set(CPACK_PACKAGE_VENDOR ${TARNIX_VENDOR})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vintage tape and vinyl effect (VST3, LV2, CLAP and standalone)")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kestro.audio")
set(CPACK_PACKAGE_CONTACT "Kestro <support@kestro.audio>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips: install(TARGETS) strips its own, packaging/Strip.cmake the rest.
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The archive: tarnix-VERSION-linux-ARCH/ with usr/ and the scripts that install it
# into the user's home (added by packaging/ArchiveScripts.cmake).
set(CPACK_PACKAGE_FILE_NAME tarnix-${PROJECT_VERSION}-linux-${TARNIX_ARCH})
set(CPACK_PRE_BUILD_SCRIPTS ${TARNIX_PACKAGING_DIR}/ArchiveScripts.cmake)
set(TARNIX_ARCHIVE_SCRIPTS_DIR ${TARNIX_PACKAGING_OUT}/archive)
configure_file(${TARNIX_PACKAGING_DIR}/install.sh.in ${TARNIX_ARCHIVE_SCRIPTS_DIR}/install.sh @ONLY)
configure_file(${TARNIX_PACKAGING_DIR}/uninstall.sh ${TARNIX_ARCHIVE_SCRIPTS_DIR}/uninstall.sh COPYONLY)
set(CPACK_TARNIX_ARCHIVE_SCRIPTS ${TARNIX_ARCHIVE_SCRIPTS_DIR}/install.sh ${TARNIX_ARCHIVE_SCRIPTS_DIR}/uninstall.sh)

# The Debian package: tarnix_VERSION_ARCH.deb, its dependencies computed by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TARNIX_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary is the package's one-line synopsis, this file its long description.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${TARNIX_PACKAGING_DIR}/description.txt)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
