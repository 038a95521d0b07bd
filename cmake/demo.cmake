# Makes the sample database in a fresh folder and runs kesp on it:
# the sample plan, then a report of two of the routes it filed.
# Called by the `demo` target with KESP, KESP_DB, PLAN and FOLDER set.

file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
file(COPY "${PLAN}" DESTINATION "${FOLDER}")

function(demo_step)
  string(REPLACE ";" " " shown "${ARGN}")
  get_filename_component(program "${ARGV0}" NAME_WE)
  list(REMOVE_AT ARGN 0)
  string(REPLACE ";" " " arguments "${ARGN}")
  message("\n$ ${program} ${arguments}")
  execute_process(COMMAND ${ARGV} WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${shown} ended with status ${status}")
  endif()
endfunction()

message("Demo folder: ${FOLDER}")
demo_step("${KESP_DB}" sample)
demo_step("${KESP}" plan.txt)
demo_step("${KESP}" REPORT PHX-LAS lax-sfo)
