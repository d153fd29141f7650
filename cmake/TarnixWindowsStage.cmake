# Script mode (cmake -P), from cmake/TarnixWindowsPackage.cmake: lays out the
# Windows files in STAGE as they land on the user's disk, and writes STAGE.nsh,
# the installer's two file lists: what it installs and, file by file, what its
# uninstaller removes (then each folder on the way that is left empty), so the
# uninstaller removes exactly what the installer put there.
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
set(roots "Common Files" "Program Files/Tarnix" "ProgramData")
set(root_Common_Files "$COMMONFILES64")
set(root_Program_Files_Tarnix "$INSTDIR")
set(root_ProgramData "$APPDATA")

function(windows_path out root relative)
    string(REGEX REPLACE "[ /]" "_" key "${root}")
    string(REPLACE "/" "\\" relative "${relative}")
    set(${out} "${root_${key}}\\${relative}" PARENT_SCOPE)
endfunction()

set(install "!macro TARNIX_INSTALL_FILES\n")
set(uninstall "!macro TARNIX_UNINSTALL_FILES\n")
set(folders "")
foreach(root ${roots})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}/${root}" "${STAGE}/${root}/*")
    list(SORT files)
    foreach(relative ${files})
        get_filename_component(folder "${relative}" DIRECTORY)
        if(folder)
            windows_path(target_folder "${root}" "${folder}")
        else()
            string(REGEX REPLACE "[ /]" "_" key "${root}")
            set(target_folder "${root_${key}}")
        endif()
        windows_path(target_file "${root}" "${relative}")
        string(APPEND install "  SetOutPath \"${target_folder}\"\n  File \"${STAGE}/${root}/${relative}\"\n")
        string(APPEND uninstall "  Delete \"${target_file}\"\n")
        while(folder)
            list(APPEND folders "${root}|${folder}")
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()
endforeach()

# Folders deepest first; RMDir without /r leaves a folder that holds anything else.
list(REMOVE_DUPLICATES folders)
set(by_depth "")
foreach(entry ${folders})
    string(REGEX MATCHALL "/" slashes "${entry}")
    list(LENGTH slashes depth)
    math(EXPR key "900 - ${depth}") # three digits, so that text order is number order
    list(APPEND by_depth "${key}|${entry}")
endforeach()
list(SORT by_depth)
foreach(entry ${by_depth})
    string(REGEX REPLACE "^[0-9]+\\|" "" entry "${entry}")
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 root)
    list(GET fields 1 folder)
    windows_path(target_folder "${root}" "${folder}")
    string(APPEND uninstall "  RMDir \"${target_folder}\"\n")
endforeach()

string(APPEND install "!macroend\n")
string(APPEND uninstall "!macroend\n")
file(WRITE "${STAGE}.nsh" "; Written by cmake/TarnixWindowsStage.cmake\n${install}${uninstall}")
