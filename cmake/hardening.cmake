# Debian's hardening flags, for the release and package builds: not for the
# sanitizer and fuzz builds, nor at -O0, where fortify only warns.
option(KESP_HARDENING "Build with the hardening flags of dpkg-buildflags, where it is installed" ON)
find_program(KESP_DPKG_BUILDFLAGS dpkg-buildflags)
if(KESP_HARDENING AND KESP_DPKG_BUILDFLAGS AND NOT WIN32 AND NOT EMSCRIPTEN AND NOT KESP_SANITIZE AND NOT KESP_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${KESP_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type chooses optimisation and debug information.
    list(FILTER flags EXCLUDE REGEX "^-(g|O[0-3s])$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
  message(STATUS "kesp: built with the hardening flags of dpkg-buildflags")
endif()
