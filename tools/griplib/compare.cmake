# Runs the tool on the table and compares its output with the shipped file.
execute_process(COMMAND ${TOOL} ${TABLE} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "griplib failed on ${TABLE}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${SHIPPED} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "${SHIPPED} is not the tool's output for ${TABLE}; run: griplib ${TABLE} ${SHIPPED}")
endif()
