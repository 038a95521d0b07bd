# cpack -G DEB (Linux): a Debian package; cpack -G ZIP (Windows build): a folder to unpack.
set(CPACK_PACKAGE_NAME kesp)
set(CPACK_PACKAGE_VENDOR "the kesp authors")
set(CPACK_PACKAGE_CONTACT "kesp developers <developers@kesp.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "kesp checks the flight plans a user writes as text against the simulator's
node database (NODES.BIN), warns about legs that leave radio range, and files
each route into the simulator's clearance-route database (ROUTES.BIN), byte for
byte in the simulator's own format. It also prints stored routes back as plan
text. The file is replaced atomically, so a failed run never loses it.
.
kesp-db inspects a database: it lists the nodes (nodes), prints every route
(dump), checks both files (check), makes a new or a sample database (new,
sample), compacts the routes (compact), lints a plan before it is filed
(lint), draws the nodes and routes as an SVG picture or an HTML page (map) and
suggests a route that stays in radio range (suggest); help shows how to use
each.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_folder_modes.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "kesp-${PROJECT_VERSION}-win64")
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
