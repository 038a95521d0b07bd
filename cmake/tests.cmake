# The tests (tests/), built where GoogleTest is found.
# ctest finds no tests rather than no test folder when they are not built,
# so that ctest --no-tests=error fails.
enable_testing()
if(KESP_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # No GoogleTest for the target system is installed: it is built from its sources.
    set(KESP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
    set(KESP_HAVE_GTEST FALSE)
    if(EXISTS ${KESP_GOOGLETEST_SOURCE}/CMakeLists.txt)
      set(KESP_HAVE_GTEST TRUE)
    endif()
  else()
    find_package(GTest QUIET)
    set(KESP_HAVE_GTEST ${GTest_FOUND})
  endif()
  if(KESP_HAVE_GTEST)
    add_subdirectory(tests)
  else()
    message(NOTICE "kesp: GoogleTest not found, so the tests are not built: install libgtest-dev, or turn them off with -DKESP_TESTS=OFF")
  endif()
endif()
