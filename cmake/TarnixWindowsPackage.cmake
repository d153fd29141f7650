# The Windows downloads: Tarnix-<version>-win64-setup.exe (NSIS, made on the
# build machine) and Tarnix-<version>-win64.zip with the same files. Both are
# made from one folder laid out as the files land on the user's disk:
#   Common Files/VST3/Tarnix.vst3/...          the plug-in bundle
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
    list(APPEND TARNIX_PACKAGE_FILES "-DCLAP=$<GENEX_EVAL:$<TARGET_PROPERTY:Tarnix_CLAP,JUCE_PLUGIN_ARTEFACT_FILE>>")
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
    add_custom_command(OUTPUT ${TARNIX_INSTALLER}
        COMMAND ${TARNIX_MAKENSIS} -V2 -WX
            -DVERSION=${PROJECT_VERSION}
            -DSTAGE=${TARNIX_PACKAGE_STAGE}
            -DFILE_LISTS=${TARNIX_PACKAGE_STAGE}.nsh
            -DOUTFILE=${TARNIX_INSTALLER}
            ${CMAKE_SOURCE_DIR}/packaging/windows/Tarnix.nsi
        DEPENDS ${TARNIX_PACKAGE_DIR}/stage.stamp ${CMAKE_SOURCE_DIR}/packaging/windows/Tarnix.nsi
        COMMENT "Making ${TARNIX_PACKAGE_NAME}-setup.exe"
        VERBATIM)
    list(APPEND TARNIX_PACKAGE_OUTPUTS ${TARNIX_INSTALLER})
else()
    message(STATUS "makensis not found: no Windows installer (scripts/install-deps.sh installs nsis)")
endif()

add_custom_target(Tarnix_Windows_Package ALL DEPENDS ${TARNIX_PACKAGE_OUTPUTS})
