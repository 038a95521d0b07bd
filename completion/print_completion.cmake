# cmake -DKESP_DB=PROGRAM -DSHELL=NAME -DOUTPUT=FILE -P print_completion.cmake:
# FILE becomes what `PROGRAM completion NAME` prints, whole or not at all.
execute_process(COMMAND ${KESP_DB} completion ${SHELL} OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "kesp-db completion ${SHELL} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
