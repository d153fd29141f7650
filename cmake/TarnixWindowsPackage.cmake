# The Windows downloads: Tarnix-<version>-win64-setup.exe (NSIS, made on the
# build machine) and Tarnix-<version>-win64.zip with the same files. Both are
# made from one folder laid out as the files land on the user's disk:
#   Common Files/VST3/Tarnix.vst3/...          the plug-in bundle
#   Common Files/CLAP/Tarnix.clap              the CLAP plug-in
#   Program Files/Tarnix/Tarnix.exe            the standalone app
#   ProgramData/VST3 Presets/Kestro/Tarnix/    the factory presets, for all users

set(TARNIX_PACKAGE_NAME Tarnix-${PROJECT_VERSION}-win64)
set(TARNIX_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(TARNIX_PACKAGE_STAGE ${TARNIX_PACKAGE_DIR}/${TARNIX_PACKAGE_NAME})
set(TARNIX_INSTALLER ${TARNIX_PACKAGE_DIR}/${TARNIX_PACKAGE_NAME}-setup.exe)
set(TARNIX_ZIP ${TARNIX_PACKAGE_DIR}/${TARNIX_PACKAGE_NAME}.zip)

set(TARNIX_PACKAGE_FILES
    "-DVST3_BUNDLE=$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnix_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    "-DSTANDALONE=$<TARGET_FILE:Tarnix_Standalone>"
    "-DPRESETS=${TARNIX_VST3_PRESETS_DIR}")
set(TARNIX_PACKAGE_DEPENDS $<TARGET_FILE:Tarnix_VST3> $<TARGET_FILE:Tarnix_Standalone> ${TARNIX_VST3_PRESETS_DIR}/.stamp)

# The CLAP plug-in joins the downloads where it is built, into Common Files/CLAP/.
if(TARGET Tarnix_CLAP)
    list(APPEND TARNIX_PACKAGE_FILES "-DCLAP=$<TARGET_FILE:Tarnix_CLAP>")
    list(APPEND TARNIX_PACKAGE_DEPENDS $<TARGET_FILE:Tarnix_CLAP>)
endif()

add_custom_command(OUTPUT ${TARNIX_PACKAGE_DIR}/stage.stamp
    COMMAND ${CMAKE_COMMAND} ${TARNIX_PACKAGE_FILES} -DSTAGE=${TARNIX_PACKAGE_STAGE} -DSTRIP=${CMAKE_STRIP} -P ${CMAKE_SOURCE_DIR}/cmake/TarnixWindowsStage.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${TARNIX_PACKAGE_DIR}/stage.stamp
    DEPENDS ${TARNIX_PACKAGE_DEPENDS} ${CMAKE_SOURCE_DIR}/cmake/TarnixWindowsStage.cmake
    COMMENT "Laying out the Windows files"
    VERBATIM)

add_custom_command(OUTPUT ${TARNIX_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${TARNIX_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${TARNIX_ZIP} --format=zip ${TARNIX_PACKAGE_NAME}
    DEPENDS ${TARNIX_PACKAGE_DIR}/stage.stamp
    WORKING_DIRECTORY ${TARNIX_PACKAGE_DIR}
    COMMENT "Packing ${TARNIX_PACKAGE_NAME}.zip"
    VERBATIM)
set(TARNIX_PACKAGE_OUTPUTS ${TARNIX_ZIP})

find_program(TARNIX_MAKENSIS makensis)
if(TARNIX_MAKENSIS)
    # The installer's icon and pictures, drawn from the product's artwork, and
    # its license page, from packaging/copyright and the GPL's full text.
    find_program(TARNIX_CONVERT convert REQUIRED)
    find_file(TARNIX_INSTALLER_FONT LiberationSans-Bold.ttf PATHS /usr/share/fonts/truetype/liberation NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(TARNIX_INSTALLER_ART ${TARNIX_PACKAGE_DIR}/installer)
    set(TARNIX_INSTALLER_LICENSE ${TARNIX_INSTALLER_ART}/license.txt)
    add_custom_command(OUTPUT ${TARNIX_INSTALLER_ART}/Tarnix.ico ${TARNIX_INSTALLER_ART}/wizard.bmp ${TARNIX_INSTALLER_ART}/header.bmp
        COMMAND ${CMAKE_COMMAND} -DCONVERT=${TARNIX_CONVERT} -DRESOURCES=${CMAKE_SOURCE_DIR}/resources
            -DFONT=${TARNIX_INSTALLER_FONT} -DOUT=${TARNIX_INSTALLER_ART}
            -P ${CMAKE_SOURCE_DIR}/packaging/windows/MakeInstallerArt.cmake
        DEPENDS ${CMAKE_SOURCE_DIR}/packaging/windows/MakeInstallerArt.cmake ${CMAKE_SOURCE_DIR}/packaging/MakeIcons.cmake
            ${CMAKE_SOURCE_DIR}/resources/meter_face.png ${CMAKE_SOURCE_DIR}/resources/header_logo.png
            ${CMAKE_SOURCE_DIR}/resources/panel_background.png
        COMMENT "Drawing the installer's icon and pictures"
        VERBATIM)
    add_custom_command(OUTPUT ${TARNIX_INSTALLER_LICENSE}
        COMMAND ${CMAKE_COMMAND} -DCOPYRIGHT=${CMAKE_SOURCE_DIR}/packaging/copyright
            -DGPL=/usr/share/common-licenses/GPL-3 -DVERSION=${PROJECT_VERSION} -DOUT=${TARNIX_INSTALLER_LICENSE}
            -P ${CMAKE_SOURCE_DIR}/packaging/windows/MakeLicense.cmake
        DEPENDS ${CMAKE_SOURCE_DIR}/packaging/windows/MakeLicense.cmake ${CMAKE_SOURCE_DIR}/packaging/copyright
        COMMENT "Writing the installer's license text"
        VERBATIM)

    add_custom_command(OUTPUT ${TARNIX_INSTALLER}
        COMMAND ${TARNIX_MAKENSIS} -V2 -WX
            -DVERSION=${PROJECT_VERSION}
            -DFILE_LISTS=${TARNIX_PACKAGE_STAGE}.nsh
            -DART=${TARNIX_INSTALLER_ART}
            -DLICENSE=${TARNIX_INSTALLER_LICENSE}
            -DOUTFILE=${TARNIX_INSTALLER}
            ${CMAKE_SOURCE_DIR}/packaging/windows/Tarnix.nsi
        DEPENDS ${TARNIX_PACKAGE_DIR}/stage.stamp ${CMAKE_SOURCE_DIR}/packaging/windows/Tarnix.nsi
            ${TARNIX_INSTALLER_ART}/Tarnix.ico ${TARNIX_INSTALLER_ART}/wizard.bmp ${TARNIX_INSTALLER_ART}/header.bmp
            ${TARNIX_INSTALLER_LICENSE}
        COMMENT "Making ${TARNIX_PACKAGE_NAME}-setup.exe"
        VERBATIM)
    list(APPEND TARNIX_PACKAGE_OUTPUTS ${TARNIX_INSTALLER})
else()
    message(STATUS "makensis not found: no Windows installer (scripts/install-deps.sh installs nsis)")
endif()

add_custom_target(Tarnix_Windows_Package ALL DEPENDS ${TARNIX_PACKAGE_OUTPUTS})
