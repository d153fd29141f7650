# Script mode (cmake -P), from cmake/TarnixWindowsPackage.cmake: the Windows
# installer's pictures, from the product's artwork. Writes in OUT:
#   Tarnix.ico    the application icon (packaging/MakeIcons.cmake's drawing) at
#                 the sizes Windows shows: installer, uninstaller, shortcuts,
#                 the installed-programs list
#   wizard.bmp    the welcome and finish pages' side picture, 164x314
#   header.bmp    the other pages' header picture, 150x57
#   cmake -DCONVERT=convert -DRESOURCES=resources -DFONT=LiberationSans-Bold.ttf -DOUT=dir -P MakeInstallerArt.cmake
# Windows reads only uncompressed 24-bit BMP (BMP3) for the pages' pictures.

if(NOT EXISTS "${FONT}")
    message(FATAL_ERROR "MakeInstallerArt: no font at '${FONT}' (scripts/install-deps.sh installs fonts-liberation)")
endif()

set(SIZES 16 20 24 32 40 48 64 256)
set(icons ${OUT}/icons)
set(out ${OUT})
set(OUT ${icons})
include(${CMAKE_CURRENT_LIST_DIR}/../MakeIcons.cmake)
set(OUT ${out})

set(pngs "")
foreach(size ${SIZES})
    list(APPEND pngs ${icons}/hicolor/${size}x${size}/apps/tarnix.png)
endforeach()
set(icon_256 ${icons}/hicolor/256x256/apps/tarnix.png)

function(run what)
    execute_process(COMMAND ${CONVERT} ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "convert could not draw ${what} (${result})")
    endif()
endfunction()

run("the installer icon" ${pngs} ${OUT}/Tarnix.ico)

# The editor's panel, the icon and the name, and the maker's logo at the
# foot, as the editor's header shows it (white at 70 %).
run("the welcome picture"
    ${RESOURCES}/panel_background.png -gravity center -crop 600x1150+0+0 +repage -resize 164x314!
    ( ${icon_256} -resize 96x96 ) -gravity north -geometry +0+58 -compose over -composite
    -font ${FONT} -pointsize 22 -fill white -gravity north -annotate +0+166 Tarnix
    ( ${RESOURCES}/header_logo.png -resize 132x -channel A -evaluate multiply 0.7 +channel )
    -gravity south -geometry +0+18 -compose over -composite
    -alpha off -type TrueColor BMP3:${OUT}/wizard.bmp)

run("the header picture"
    ${RESOURCES}/panel_background.png -gravity center -crop 600x228+0+0 +repage -resize 150x57!
    ( ${RESOURCES}/header_logo.png -resize 126x -channel A -evaluate multiply 0.7 +channel )
    -gravity center -compose over -composite
    -alpha off -type TrueColor BMP3:${OUT}/header.bmp)

file(REMOVE_RECURSE ${icons})
