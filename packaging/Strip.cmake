# Strips the installed programs and plug-ins as Debian's packaging does: no
# symbols, no .comment or .note section. Runs only when the install strips
# (cmake --install --strip, and CPack with CPACK_STRIP_FILES).
if(NOT CMAKE_INSTALL_DO_STRIP OR NOT TARNIX_STRIP)
    return()
endif()
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB programs "${root}/bin/tarnix" "${root}/bin/tarnix-render")
file(GLOB_RECURSE plugins "${root}/lib/vst3/Tarnix.vst3/*.so" "${root}/lib/lv2/Tarnix.lv2/*.so" "${root}/lib/clap/Tarnix.clap")
foreach(file ${programs})
    execute_process(COMMAND ${TARNIX_STRIP} --remove-section=.comment --remove-section=.note "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(file ${plugins})
    execute_process(COMMAND ${TARNIX_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
