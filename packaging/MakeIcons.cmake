# Draws the application icon from the product's own artwork: the meter face's
# glow, cut square and rounded, under the logo's three strokes. Writes
# OUT/hicolor/NxN/apps/tarnix.png for each of SIZES.
#   cmake -DCONVERT=convert -DRESOURCES=resources -DOUT=dir "-DSIZES=16;32" -P MakeIcons.cmake
set(master ${OUT}/tarnix-512.png)
file(MAKE_DIRECTORY ${OUT})
# No time stamps in the files, so every build writes the same bytes.
set(png_options -strip -define png:exclude-chunks=date,time)
execute_process(
    COMMAND ${CONVERT}
        # the face's glow, above its lettering, as a square
        ${RESOURCES}/meter_face.png -gravity north -crop 160x160+0+0 +repage -resize 512x512!
        # rounded corners
        ( -size 512x512 xc:none -fill white -draw "roundrectangle 8,8 503,503 100,100" )
        -alpha off -compose CopyOpacity -composite
        # the logo's strokes, from the left of the header logo
        ( ${RESOURCES}/header_logo.png -gravity northwest -crop 472x472+0+0 +repage -trim +repage -resize 340x340 )
        -gravity center -compose over -composite
        ${png_options} ${master}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "convert could not draw the icon (${result})")
endif()
foreach(size ${SIZES})
    set(dir ${OUT}/hicolor/${size}x${size}/apps)
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${CONVERT} ${master} -filter Lanczos -resize ${size}x${size} ${png_options} ${dir}/tarnix.png
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "convert could not scale the icon to ${size} (${result})")
    endif()
endforeach()
file(REMOVE ${master})
