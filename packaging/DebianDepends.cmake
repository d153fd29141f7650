# CPack runs this once the files are staged: the Debian package's Depends,
# computed by dpkg-shlibdeps from the binaries as CPack's own
# CPACK_DEBIAN_PACKAGE_SHLIBDEPS would. That option also gives the package a
# postinst and postrm calling ldconfig whenever a shared object lies one folder
# below /usr/lib, as Tarnix.clap does in /usr/lib/clap; the package holds no
# library for others to link, so it needs no maintainer script at all.
# The archive's README lists the same libraries.
if(NOT CPACK_GENERATOR MATCHES "^(DEB|TGZ)$")
    return()
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(binaries)
foreach(path IN LISTS staged)
    if(NOT IS_SYMLINK "${path}")
        file(READ "${path}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            list(APPEND binaries "${path}")
        endif()
    endif()
endforeach()
if(NOT binaries)
    message(FATAL_ERROR "DebianDepends: no program or plug-in staged in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

# dpkg-shlibdeps wants a debian/control where it runs; it reads nothing from it.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-shlibdeps --ignore-missing-info -O ${binaries}
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE shlibdeps
    ERROR_VARIABLE shlibdeps_errors
    RESULT_VARIABLE shlibdeps_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT shlibdeps_result EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=")
    message(FATAL_ERROR "DebianDepends: dpkg-shlibdeps failed: ${shlibdeps_errors}")
endif()
string(REGEX REPLACE "^.*shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${shlibdeps}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
