# CPack runs this once the files are staged: the portable archive gets its
# install.sh and uninstall.sh beside usr/. The Debian package needs neither.
if(CPACK_GENERATOR STREQUAL "TGZ")
    file(COPY ${CPACK_TARNIX_ARCHIVE_SCRIPTS} DESTINATION ${CPACK_TEMPORARY_DIRECTORY}
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
