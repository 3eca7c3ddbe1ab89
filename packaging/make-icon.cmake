# SPDX-License-Identifier: GPL-3.0-or-later
# Draws one application icon: cmake -DCONVERT=convert -DSIZE=48 -DKIND=launcher|trovel -DOUT=x.png -P
# The launcher's is the green tray icon's disc (black rim, white spot), drawn at SIZE instead of
# scaled from 32 pixels; Trovel's is the yellow disc with a magnifier.
math(EXPR k100 "${SIZE} * 100 / 32")
function(px var value) # value in tray-icon pixels (times 100) scaled to SIZE, two decimals
  math(EXPR v "${value} * ${k100} / 100")
  set(sign "")
  if(v LESS 0)
    set(sign "-")
    math(EXPR v "-${v}")
  endif()
  math(EXPR whole "${v} / 100")
  math(EXPR frac "${v} % 100")
  if(frac LESS 10)
    set(frac "0${frac}")
  endif()
  set(${var} "${sign}${whole}.${frac}" PARENT_SCOPE)
endfunction()

math(EXPR c2 "(${SIZE} - 1) * 50") # centre, times 100
math(EXPR cw "${c2} / 100")
math(EXPR cf "${c2} % 100")
if(cf LESS 10)
  set(cf "0${cf}")
endif()
set(c "${cw}.${cf}")
px(rim 1400)
px(disc 1200)

get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(draw -size ${SIZE}x${SIZE} xc:none
  -fill black -draw "translate ${c},${c} circle 0,0 ${rim},0")
if(KIND STREQUAL "trovel")
  px(off -200)
  px(lens 500) # rim of the lens: -2 + 7
  px(glass 320) # the glass: -2 + 5.2
  px(h1 300)
  px(h2 850)
  px(hw 300)
  list(APPEND draw
    -fill "rgb(224,192,32)" -draw "translate ${c},${c} circle 0,0 ${disc},0"
    -stroke black -strokewidth ${hw} -draw "translate ${c},${c} line ${h1},${h1} ${h2},${h2}"
    -stroke none -fill black -draw "translate ${c},${c} circle ${off},${off} ${lens},${off}"
    -fill "rgb(230,240,255)" -draw "translate ${c},${c} circle ${off},${off} ${glass},${off}")
else()
  px(spotx -500)
  px(spot -330) # -5 + 1.7
  list(APPEND draw
    -fill "rgb(32,160,32)" -draw "translate ${c},${c} circle 0,0 ${disc},0"
    -fill white -draw "translate ${c},${c} circle ${spotx},${spotx} ${spot},${spotx}")
endif()
# No time stamps in the file, so that each build gives the same bytes.
execute_process(COMMAND ${CONVERT} ${draw} -strip -define png:exclude-chunks=date,time PNG32:${OUT}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "convert failed for ${OUT}")
endif()
