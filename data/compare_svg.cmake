# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the scalable icon anew and compares it with the file kept in data/icons.
execute_process(COMMAND ${RENDER} --svg ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "render_icons --svg failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SOURCE} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${SOURCE} differs from the icon drawing code; after a deliberate change "
                      "of the drawing, copy ${OUT} over it")
endif()
