# Fails when a library links one of a layer above its own: each library's
# layers are the folders of its sources, and a library it links is allowed
# where each of that library's folders is one that some folder of its own may
# use (layers.cmake). GRAPH is the file the build writes of every library's
# sources and links (link_graph.cmake in the build folder).
# cmake -DGRAPH=build/link_graph.cmake -P link_layers.cmake
cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

if(NOT GRAPH OR NOT EXISTS "${GRAPH}")
  message(FATAL_ERROR "link_layers: give the link graph: cmake -DGRAPH=build/link_graph.cmake -P link_layers.cmake")
endif()
include(${GRAPH})

# The folders under src/ of a library's sources; generated ones have none.
function(library_folders library result)
  set(found "")
  foreach(source IN LISTS sources_${library})
    string(REGEX MATCH "(^|/)src/(.*)/[^/]+$" matched "${source}")
    if(matched)
      list(APPEND found "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(library IN LISTS libraries)
  library_folders(${library} own)
  foreach(linked IN LISTS links_${library})
    if(NOT linked IN_LIST libraries)
      continue()  # a library of the system's, or of Debian's
    endif()
    library_folders(${linked} theirs)
    foreach(folder IN LISTS theirs)
      set(allowed FALSE)
      foreach(mine IN LISTS own)
        if(folder IN_LIST uses_${mine})
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        string(APPEND faults "\n  ${library} (${own}) links ${linked}, whose ${folder} is above it")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "link_layers: links that run up a layer:${faults}")
endif()
list(LENGTH libraries count)
message(STATUS "link_layers: ${count} libraries, every link runs down or within its layer")
