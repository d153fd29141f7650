# Script mode (cmake -P), from cmake/TarnixWindowsPackage.cmake: lays out the
# Windows files in STAGE as they land on the user's disk, and writes STAGE.nsh,
# the installer's file lists, two for each component: what it installs and,
# file by file, what its uninstaller removes (then each folder on the way that
# is left empty), so the uninstaller removes exactly what the installer put there.
# The binaries are shipped without their symbol tables (a third of their size).
#   -DSTAGE=DIR -DVST3_BUNDLE=DIR -DSTANDALONE=EXE -DPRESETS=DIR -DSTRIP=TOOL [-DCLAP=FILE]

file(REMOVE_RECURSE ${STAGE})
file(COPY ${VST3_BUNDLE} DESTINATION "${STAGE}/Common Files/VST3")
file(COPY ${STANDALONE} DESTINATION "${STAGE}/Program Files/Tarnix")
file(GLOB presets ${PRESETS}/*.vstpreset)
file(COPY ${presets} DESTINATION "${STAGE}/ProgramData/VST3 Presets/Kestro/Tarnix")
if(CLAP)
    file(COPY ${CLAP} DESTINATION "${STAGE}/Common Files/CLAP")
endif()

file(GLOB_RECURSE binaries "${STAGE}/*.vst3" "${STAGE}/*.exe" "${STAGE}/*.clap")
foreach(binary ${binaries})
    if(NOT IS_DIRECTORY "${binary}")
        execute_process(COMMAND ${STRIP} --strip-unneeded "${binary}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()

# Each top folder of the stage and where it is on Windows (NSIS names: the
# app's folder is the one the user picks; the installer works for all users,
# so $APPDATA is C:\ProgramData).
set(root_Common_Files "$COMMONFILES64")
set(root_Program_Files_Tarnix "$INSTDIR")
set(root_ProgramData "$APPDATA")

# The installer's components: each one's top folder and the part of it that
# is the component's ("" for all of it).
set(components VST3 CLAP APP PRESETS)
set(VST3_root "Common Files")
set(VST3_part "VST3")
set(CLAP_root "Common Files")
set(CLAP_part "CLAP")
set(APP_root "Program Files/Tarnix")
set(APP_part "")
set(PRESETS_root "ProgramData")
set(PRESETS_part "")

function(windows_path out root relative)
    string(REGEX REPLACE "[ /]" "_" key "${root}")
    if(NOT relative STREQUAL "")
        string(REPLACE "/" "\\" relative "${relative}")
        set(${out} "${root_${key}}\\${relative}" PARENT_SCOPE)
    else()
        set(${out} "${root_${key}}" PARENT_SCOPE)
    endif()
endfunction()

# For each component with files, TARNIX_HAS_<name> and two macros:
# TARNIX_INSTALL_<name> and TARNIX_UNINSTALL_<name>.
set(lists "; Written by cmake/TarnixWindowsStage.cmake\n")
foreach(component ${components})
    set(root "${${component}_root}")
    set(part "${${component}_part}")
    if(NOT part STREQUAL "")
        set(pattern "${STAGE}/${root}/${part}/*")
    else()
        set(pattern "${STAGE}/${root}/*")
    endif()
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}/${root}" "${pattern}")
    if(NOT files)
        continue()
    endif()
    list(SORT files)

    set(install "")
    set(uninstall "")
    set(folders "")
    foreach(relative ${files})
        get_filename_component(folder "${relative}" DIRECTORY)
        windows_path(target_folder "${root}" "${folder}")
        windows_path(target_file "${root}" "${relative}")
        string(APPEND install "  SetOutPath \"${target_folder}\"\n  File \"${STAGE}/${root}/${relative}\"\n")
        string(APPEND uninstall "  Delete \"${target_file}\"\n")
        while(folder)
            list(APPEND folders "${folder}")
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()

    # Folders deepest first; RMDir without /r leaves a folder that holds anything else.
    list(REMOVE_DUPLICATES folders)
    set(by_depth "")
    foreach(folder ${folders})
        string(REGEX MATCHALL "/" slashes "${folder}")
        list(LENGTH slashes depth)
        math(EXPR key "900 - ${depth}") # three digits, so that text order is number order
        list(APPEND by_depth "${key}|${folder}")
    endforeach()
    list(SORT by_depth)
    foreach(entry ${by_depth})
        string(REGEX REPLACE "^[0-9]+\\|" "" folder "${entry}")
        windows_path(target_folder "${root}" "${folder}")
        string(APPEND uninstall "  RMDir \"${target_folder}\"\n")
    endforeach()

    string(APPEND lists "!define TARNIX_HAS_${component}\n"
        "!macro TARNIX_INSTALL_${component}\n${install}!macroend\n"
        "!macro TARNIX_UNINSTALL_${component}\n${uninstall}!macroend\n")
endforeach()
file(WRITE "${STAGE}.nsh" "${lists}")
