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

include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)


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
