# CPack runs this once the files are staged (after DebianDepends.cmake): the
# portable archive gets its install.sh, uninstall.sh and README beside usr/, and
# manual pages that name the folders in the user's home where install.sh puts
# Tarnix. The Debian package needs none of these.
if(CPACK_GENERATOR STREQUAL "TGZ")
    file(COPY ${CPACK_TARNIX_ARCHIVE_FILES} DESTINATION ${CPACK_TEMPORARY_DIRECTORY}
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # Only the scripts are programs.
    file(CHMOD ${CPACK_TEMPORARY_DIRECTORY}/README PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    foreach(page ${CPACK_TARNIX_ARCHIVE_MAN_PAGES})
        get_filename_component(name ${page} NAME)
        file(COPY_FILE ${page} ${CPACK_TEMPORARY_DIRECTORY}${CPACK_TARNIX_MAN1_DIR}/${name})
    endforeach()
    # The libraries it needs, one a line, as the Debian package depends on them.
    string(REPLACE ", " "\n  " libraries "  ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
    file(APPEND ${CPACK_TEMPORARY_DIRECTORY}/README "${libraries}\n")
endif()
