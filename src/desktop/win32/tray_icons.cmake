# Makes tray_<STATE>.ico in OUT_DIR from the tray icon's drawing: six sizes, 32 bits per pixel, the
# largest stored as PNG. Every state but "plain" adds a round badge in the state's colour at the
# bottom right, ringed in white so that it reads on any drawing behind it.
#   cmake -DSTATE=... -DDRAWING=tray_icon.svg -DOUT_DIR=... -DRSVG_CONVERT=... -DICOTOOL=... -P tray_icons.cmake
file(READ ${DRAWING} drawing)
set(badge_colours running "#00a03c" paused "#8c8c8c" failing "#dc1e1e")
list(FIND badge_colours ${STATE} at)
if(at GREATER_EQUAL 0)
  math(EXPR at "${at} + 1")
  list(GET badge_colours ${at} colour)
  # The drawing's view box is 256 units square; the badge is about two fifths of it.
  string(REPLACE "</svg>"
         "<circle cx=\"201.75\" cy=\"201.75\" r=\"53.75\" fill=\"${colour}\" stroke=\"#ffffff\" stroke-width=\"10.7\"/></svg>"
         drawing "${drawing}")
endif()
set(svg ${OUT_DIR}/tray_${STATE}.svg)
file(WRITE ${svg} "${drawing}")
set(pngs)
foreach(size 16 32 48 64 128 256)
  set(png ${OUT_DIR}/tray_${STATE}_${size}.png)
  execute_process(COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg} COMMAND_ERROR_IS_FATAL ANY)
  if(size EQUAL 256)
    list(APPEND pngs -r ${png})
  else()
    list(APPEND pngs ${png})
  endif()
endforeach()
execute_process(COMMAND ${ICOTOOL} -c -o ${OUT_DIR}/tray_${STATE}.ico ${pngs} COMMAND_ERROR_IS_FATAL ANY)
