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

# --- Which formats this build packages and where each part goes. The install
# rules and every text that names a format or a folder (the package's summary and
# description, the manual pages, the archive's README) take them from here.

set(TARNIX_PACKAGED_FORMATS VST3 LV2 Standalone)
if(TARGET Tarnix_CLAP)
    list(APPEND TARNIX_PACKAGED_FORMATS CLAP)
endif()
# For the package test's file list.
file(WRITE ${TARNIX_PACKAGING_OUT}/formats.txt "${TARNIX_PACKAGED_FORMATS}\n")

# The plug-in formats as the texts name them: "VST3, LV2, CLAP" and "VST3, LV2 and CLAP".
set(TARNIX_PLUGIN_FORMATS ${TARNIX_PACKAGED_FORMATS})
list(REMOVE_ITEM TARNIX_PLUGIN_FORMATS Standalone)
list(JOIN TARNIX_PLUGIN_FORMATS ", " TARNIX_PLUGIN_FORMATS_LIST)
string(REGEX REPLACE ", ([^,]*)$" " and \\1" TARNIX_PLUGIN_FORMATS_TEXT "${TARNIX_PLUGIN_FORMATS_LIST}")

# Below the package's prefix. Plug-in bundles go whole, in the folders every
# Linux host scans: lib/, never the multiarch folder GNUInstallDirs picks for a
# /usr prefix on Debian.
set(TARNIX_PACKAGE_PREFIX /usr)
set(TARNIX_VST3_DIR lib/vst3)
set(TARNIX_LV2_DIR lib/lv2)
set(TARNIX_CLAP_DIR lib/clap)
# The folder VST3 hosts on Linux read every user's presets from.
set(TARNIX_FACTORY_PRESETS_DIR ${CMAKE_INSTALL_DATAROOTDIR}/vst3/presets/${TARNIX_VENDOR}/Tarnix)
set(TARNIX_APPLICATIONS_DIR ${CMAKE_INSTALL_DATAROOTDIR}/applications)
set(TARNIX_ICONS_DIR ${CMAKE_INSTALL_DATAROOTDIR}/icons)
set(TARNIX_MAN1_DIR ${CMAKE_INSTALL_MANDIR}/man1)
# Where the editor's preset menu saves the user's presets (plugin/presets/UserPresetFolder).
set(TARNIX_USER_PRESETS_DIR "~/.vst3/presets/${TARNIX_VENDOR}/Tarnix")

# Sets out to where the relative install path goes: below the package's prefix
# for "system", in the home folder for "user" (as the archive's install.sh maps
# it); empty for what stays in the archive.
function(tarnix_installed_path out kind relative)
    if(kind STREQUAL "system")
        set(path "${TARNIX_PACKAGE_PREFIX}/${relative}")
    elseif(relative MATCHES "^lib/(vst3|lv2|clap)(/.*)?$")
        set(path "~/.${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    elseif(relative MATCHES "^share/vst3/presets(/.*)?$")
        set(path "~/.vst3/presets${CMAKE_MATCH_1}")
    elseif(relative MATCHES "^bin(/.*)?$")
        set(path "~/.local/bin${CMAKE_MATCH_1}")
    elseif(relative MATCHES "^share/(applications|icons|man)(/.*)?$")
        set(path "~/.local/share/${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    else()
        set(path "")
    endif()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Appends one FILES entry, as roff, to the variable var.
function(tarnix_man_entry var path text)
    string(REPLACE "-" "\\-" path "${path}")
    set(${var} "${${var}}.TP\n.I ${path}\n${text}\n" PARENT_SCOPE)
endfunction()

# The manual pages' FILES section for one kind of install.
function(tarnix_man_files out kind)
    set(files)
    foreach(item
            "${CMAKE_INSTALL_BINDIR}/tarnix|The standalone application."
            "${CMAKE_INSTALL_BINDIR}/tarnix-render|The renderer: audio files through the effect, without a host."
            "${TARNIX_VST3_DIR}/Tarnix.vst3|The VST3 plug-in."
            "${TARNIX_LV2_DIR}/Tarnix.lv2|The LV2 plug-in, with its factory presets and its editor."
            "${TARNIX_CLAP_DIR}/Tarnix.clap|The CLAP plug-in."
            "${TARNIX_FACTORY_PRESETS_DIR}|The twelve factory presets as .vstpreset files, where VST3 hosts look for presets."
            "${TARNIX_APPLICATIONS_DIR}/tarnix.desktop|The standalone application's entry in the desktop menu."
            "${TARNIX_ICONS_DIR}/hicolor/*/apps/tarnix.png|Its icon, 16 to 512 pixels square."
            "${TARNIX_MAN1_DIR}|These manual pages, tarnix.1.gz and tarnix-render.1.gz."
            "${TARNIX_DOC_DIR}|The copyright and the changelog.")
        string(REPLACE "|" ";" item "${item}")
        list(GET item 0 relative)
        list(GET item 1 text)
        if(relative MATCHES "\\.clap$" AND NOT CLAP IN_LIST TARNIX_PACKAGED_FORMATS)
            continue()
        endif()
        tarnix_installed_path(path ${kind} "${relative}")
        if(path STREQUAL TARNIX_USER_PRESETS_DIR)
            # The archive installs the factory presets into the user's own preset folder.
            set(text "The twelve factory presets, and your own presets saved from the preset menu (a right-click on the editor): .vstpreset files, sub-folders shown as sub-menus.")
        elseif(path STREQUAL "")
            set(path "usr/${relative}")
            set(text "${text} They stay in the unpacked archive, beside its README.")
        endif()
        tarnix_man_entry(files "${path}" "${text}")
    endforeach()
    if(kind STREQUAL "system")
        tarnix_man_entry(files "${TARNIX_USER_PRESETS_DIR}" "Your own presets, saved from the preset menu (a right-click on the editor): .vstpreset files, sub-folders shown as sub-menus.")
    else()
        tarnix_man_entry(files "~/.local/share/tarnix/manifest" "Every file and folder install.sh made; uninstall.sh beside it removes exactly those.")
        set(files "The archive's install.sh puts Tarnix in your home folder;\n.I \\%~/.local/share\nstands for\n.B $XDG_DATA_HOME\nwhen that is set.\n${files}")
    endif()
    tarnix_man_entry(files "~/.config/Tarnix.settings" "The standalone application's audio device and last settings.")
    string(REGEX REPLACE "\n$" "" files "${files}")
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Manual pages carry the project version and the paths of one kind of install:
# the package's (system folders) and the archive's (the user's home). Debian
# wants them compressed with gzip -9n.
set(TARNIX_MAN_PAGES tarnix.1 tarnix-render.1)
set(TARNIX_MAN_OUTPUTS)
set(TARNIX_ARCHIVE_MAN_OUTPUTS)
foreach(kind system user)
    tarnix_man_files(TARNIX_MAN_FILES ${kind})
    if(kind STREQUAL "system")
        set(dir ${TARNIX_PACKAGING_OUT}/man)
    else()
        set(dir ${TARNIX_PACKAGING_OUT}/archive/man)
    endif()
    foreach(page ${TARNIX_MAN_PAGES})
        configure_file(${TARNIX_PACKAGING_DIR}/${page}.in ${dir}/${page} @ONLY)
        add_custom_command(OUTPUT ${dir}/${page}.gz
            COMMAND sh -c "'${TARNIX_GZIP}' -9n -c '${page}' > '${page}.gz'"
            DEPENDS ${dir}/${page}
            WORKING_DIRECTORY ${dir}
            VERBATIM)
        if(kind STREQUAL "system")
            list(APPEND TARNIX_MAN_OUTPUTS ${dir}/${page}.gz)
        else()
            list(APPEND TARNIX_ARCHIVE_MAN_OUTPUTS ${dir}/${page}.gz)
        endif()
    endforeach()
endforeach()

add_custom_command(OUTPUT ${TARNIX_PACKAGING_OUT}/changelog.gz
    COMMAND sh -c "'${TARNIX_GZIP}' -9n -c '${TARNIX_PACKAGING_DIR}/changelog' > changelog.gz"
    DEPENDS ${TARNIX_PACKAGING_DIR}/changelog
    WORKING_DIRECTORY ${TARNIX_PACKAGING_OUT}
    VERBATIM)

add_custom_target(tarnix_package_files ALL DEPENDS ${TARNIX_ICON_OUTPUTS} ${TARNIX_MAN_OUTPUTS}
                  ${TARNIX_ARCHIVE_MAN_OUTPUTS} ${TARNIX_PACKAGING_OUT}/changelog.gz)

# --- What goes where

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnix_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION ${TARNIX_VST3_DIR} USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnix_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION ${TARNIX_LV2_DIR} USE_SOURCE_PERMISSIONS)
# CLAP: installs as /usr/lib/clap/Tarnix.clap as soon as the build defines Tarnix_CLAP
# (defined before this file is included); packaging/install.sh and the package test follow.
if(TARGET Tarnix_CLAP)
    install(FILES "$<TARGET_FILE:Tarnix_CLAP>"
            DESTINATION ${TARNIX_CLAP_DIR} RENAME Tarnix.clap
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

install(DIRECTORY ${TARNIX_VST3_PRESETS_DIR}/
        DESTINATION ${TARNIX_FACTORY_PRESETS_DIR}
        FILES_MATCHING PATTERN "*.vstpreset")

# Commands are lower case, like every other command on the system.
install(PROGRAMS "$<TARGET_FILE:Tarnix_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME tarnix)
install(TARGETS tarnix-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${TARNIX_PACKAGING_DIR}/tarnix.desktop DESTINATION ${TARNIX_APPLICATIONS_DIR})
install(DIRECTORY ${TARNIX_PACKAGING_OUT}/icons/ DESTINATION ${TARNIX_ICONS_DIR})
install(FILES ${TARNIX_MAN_OUTPUTS} DESTINATION ${TARNIX_MAN1_DIR})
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vintage tape and vinyl effect (${TARNIX_PLUGIN_FORMATS_LIST} and standalone)")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kestro.audio")
set(CPACK_PACKAGE_CONTACT "Kestro <support@kestro.audio>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${TARNIX_PACKAGE_PREFIX})
# Stripped as Debian strips: install(TARGETS) strips its own, packaging/Strip.cmake the rest.
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Run once the files are staged: the package's Depends, then the archive's own files.
set(CPACK_PRE_BUILD_SCRIPTS ${TARNIX_PACKAGING_DIR}/DebianDepends.cmake ${TARNIX_PACKAGING_DIR}/ArchiveScripts.cmake)

# The archive: tarnix-VERSION-linux-ARCH/ with usr/, the scripts that install it
# into the user's home, a README, and manual pages that name the home's folders
# (added by packaging/ArchiveScripts.cmake).
set(CPACK_PACKAGE_FILE_NAME tarnix-${PROJECT_VERSION}-linux-${TARNIX_ARCH})
set(TARNIX_ARCHIVE_SCRIPTS_DIR ${TARNIX_PACKAGING_OUT}/archive)
configure_file(${TARNIX_PACKAGING_DIR}/install.sh.in ${TARNIX_ARCHIVE_SCRIPTS_DIR}/install.sh @ONLY)
configure_file(${TARNIX_PACKAGING_DIR}/uninstall.sh ${TARNIX_ARCHIVE_SCRIPTS_DIR}/uninstall.sh COPYONLY)
set(TARNIX_README_PLUGINS)
foreach(item "VST3 plug-in|${TARNIX_VST3_DIR}/Tarnix.vst3" "factory presets|${TARNIX_FACTORY_PRESETS_DIR}/"
             "LV2 plug-in|${TARNIX_LV2_DIR}/Tarnix.lv2" "CLAP plug-in|${TARNIX_CLAP_DIR}/Tarnix.clap"
             "standalone app|${CMAKE_INSTALL_BINDIR}/tarnix" "renderer|${CMAKE_INSTALL_BINDIR}/tarnix-render")
    string(REPLACE "|" ";" item "${item}")
    list(GET item 0 what)
    list(GET item 1 relative)
    if(NOT (what MATCHES "CLAP" AND NOT CLAP IN_LIST TARNIX_PACKAGED_FORMATS))
        tarnix_installed_path(path user "${relative}")
        string(LENGTH "${what}" length)
        math(EXPR length "18 - ${length}")
        string(REPEAT " " ${length} gap)
        string(APPEND TARNIX_README_PLUGINS "  ${what}${gap}${path}\n")
    endif()
endforeach()
configure_file(${TARNIX_PACKAGING_DIR}/archive-README.in ${TARNIX_ARCHIVE_SCRIPTS_DIR}/README @ONLY)
set(CPACK_TARNIX_ARCHIVE_FILES ${TARNIX_ARCHIVE_SCRIPTS_DIR}/install.sh ${TARNIX_ARCHIVE_SCRIPTS_DIR}/uninstall.sh
    ${TARNIX_ARCHIVE_SCRIPTS_DIR}/README)
set(CPACK_TARNIX_ARCHIVE_MAN_PAGES ${TARNIX_ARCHIVE_MAN_OUTPUTS})
set(CPACK_TARNIX_MAN1_DIR ${TARNIX_PACKAGE_PREFIX}/${TARNIX_MAN1_DIR})

# The Debian package: tarnix_VERSION_ARCH.deb. Its Depends are computed by
# dpkg-shlibdeps in packaging/DebianDepends.cmake, not by CPack's own
# CPACK_DEBIAN_PACKAGE_SHLIBDEPS, which also adds maintainer scripts calling ldconfig.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TARNIX_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# The summary is the package's one-line synopsis, this file its long description
# (no apostrophe in it: CPack writes one into the control file as &apos;; no line
# starting with a dot, which the control file takes for a control statement).
configure_file(${TARNIX_PACKAGING_DIR}/description.txt.in ${TARNIX_PACKAGING_OUT}/description.txt @ONLY)
set(CPACK_PACKAGE_DESCRIPTION_FILE ${TARNIX_PACKAGING_OUT}/description.txt)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
