# Fails when a file under SOURCE includes a header of a folder above its own.
# cmake -DSOURCE=src -P include_layers.cmake
#
# Each folder may include its own headers and those of the folders in its
# row. kesp: platform (the system's seam) < output < diagnostics, text < files
# (writing files whole) < database < plan < report < driver. kesp-db sits on the
# whole of kesp's core, which includes nothing of it: at its bottom the shared
# files at the top of companion/ and cli/, then store, suggest and map, each
# on its own; check on suggest; lsp on check, store, suggest and map; the list
# of kesp-db's commands (commands) on every folder that has one; the browser's
# entry (web) on all of them.
cmake_minimum_required(VERSION 3.21)

set(core platform output diagnostics text files database plan report driver)
set(shared companion companion/cli)
set(uses_platform platform)
set(uses_output platform output)
set(uses_diagnostics platform output diagnostics)
set(uses_text platform output text)
set(uses_files platform output text files)
set(base platform output diagnostics text files)
set(uses_database ${base} database)
set(uses_plan ${base} database plan)
set(uses_report ${base} database plan report)
set(uses_driver ${core})
set(uses_companion ${core} ${shared})
set(uses_companion/cli ${core} ${shared})
set(uses_companion/store ${core} ${shared} companion/store)
set(uses_companion/suggest ${core} ${shared} companion/suggest)
set(uses_companion/map ${core} ${shared} companion/map)
set(uses_companion/check ${core} ${shared} companion/suggest companion/check)
set(uses_companion/lsp ${core} ${shared} companion/check companion/store companion/suggest companion/map companion/lsp)
set(uses_companion/completion ${core} ${shared} companion/completion)
set(uses_companion/commands ${core} ${shared} companion/check companion/store companion/suggest companion/map
    companion/lsp companion/completion companion/commands)
# The browser's entry, at the top: it calls kesp and every part of kesp-db.
set(uses_web ${core} ${shared} companion/store companion/suggest companion/map companion/check companion/lsp
    companion/completion companion/commands web)
set(folders platform output diagnostics text files database plan report driver companion companion/cli companion/completion companion/store companion/suggest
    companion/map companion/check companion/lsp companion/commands web)


if(SOURCE)
  get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
endif()
if(NOT SOURCE OR NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "include_layers: give the source folder: cmake -DSOURCE=src -P include_layers.cmake")
endif()

file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*.h" "${SOURCE}/*.cpp")
list(SORT files)
set(faults "")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  if(NOT folder IN_LIST folders)
    string(APPEND faults "\n  ${file}: its folder ${folder} has no layer; add it to tests/layers/include_layers.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    get_filename_component(header_folder "${header}" DIRECTORY)
    # Headers of no layer (generated ones, a library's own) are not judged.
    if(NOT header_folder IN_LIST folders OR header_folder IN_LIST uses_${folder})
      continue()
    endif()
    string(APPEND faults "\n  ${file} includes ${header}: ${folder} may include only ${uses_${folder}}")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "include_layers: includes that run up a layer:${faults}")
endif()
list(LENGTH files count)
message(STATUS "include_layers: ${count} files, every include runs down or within its layer")
