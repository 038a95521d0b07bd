# What cmake --install puts where: the programs, the documents, the page.
include(GNUInstallDirs)
# Folders made by the installation (and so in the package) are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  # The Windows package is one folder: programs, read-me, license, example.
  set(KESP_BIN_DIR .)
  set(KESP_DOC_DIR .)
else()
  set(KESP_BIN_DIR ${CMAKE_INSTALL_BINDIR})
  set(KESP_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS kesp kesp-db RUNTIME DESTINATION ${KESP_BIN_DIR})
if(CMAKE_STRIP)
  # Installed stripped, as a package would be.
  foreach(program kesp kesp-db)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\"
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KESP_BIN_DIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}\")")
  endforeach()
endif()
install(DIRECTORY examples/ DESTINATION ${KESP_DOC_DIR}/examples)

include(${CMAKE_CURRENT_LIST_DIR}/installed_readme.cmake)
if(WIN32)
  kesp_installed_readme(${CMAKE_BINARY_DIR}/README.installed.md examples)
else()
  # The folder of the example is known only when installing (the package's prefix is /usr).
  kesp_installed_readme(${CMAKE_BINARY_DIR}/README.installed.md @KESP_EXAMPLES@)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
# The manual beside it, as Markdown.
set(KESP_MANUAL doc/kesp.md doc/kesp-db.md doc/history.md doc/editors.md doc/browser.md doc/installing.md)
set(installed_manual)
foreach(page ${KESP_MANUAL})
  get_filename_component(name ${page} NAME)
  kesp_installed_doc(${CMAKE_SOURCE_DIR}/${page} ${CMAKE_BINARY_DIR}/manual/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  list(APPEND installed_manual ${CMAKE_BINARY_DIR}/manual/${name})
endforeach()
install(FILES ${installed_manual} DESTINATION ${KESP_DOC_DIR})
# The pictures the documents show, beside them.
install(FILES doc/map.png doc/editor.png doc/browser.png doc/browser-dark.png doc/browser-narrow.png DESTINATION ${KESP_DOC_DIR})
# kesp.html, where it has been built (the web preset): on Windows beside the programs.
if(WIN32)
  set(KESP_WEB_DIR .)
else()
  set(KESP_WEB_DIR ${CMAKE_INSTALL_DATADIR}/kesp)
endif()
install(FILES ${KESP_WEB_PAGE} DESTINATION ${KESP_WEB_DIR} OPTIONAL)
if(WIN32)
  # Windows text: CR LF line ends.
  configure_file(${CMAKE_BINARY_DIR}/README.installed.md ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION ${KESP_DOC_DIR})
else()
  # Manual pages and the changelog compressed as Debian wants them: gzip -9n, no time stamp.
  set(compressed)
  foreach(source doc/kesp.1 doc/kesp-db.1 packaging/debian/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/packaging/${name}.gz
      DEPENDS ${source}
      VERBATIM)
    list(APPEND compressed ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/kesp.1.gz ${CMAKE_BINARY_DIR}/packaging/kesp-db.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz packaging/debian/copyright LICENSE
          DESTINATION ${KESP_DOC_DIR})
  install(CODE "
    file(READ \"${CMAKE_BINARY_DIR}/README.installed.md\" text)
    string(REPLACE \"@KESP_EXAMPLES@\" \"\${CMAKE_INSTALL_PREFIX}/${KESP_DOC_DIR}/examples\" text \"\${text}\")
    set(readme \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KESP_DOC_DIR}/README.md\")
    file(WRITE \"\${readme}\" \"\${text}\")
    # 0644 whatever the umask, as every installed document.
    file(CHMOD \"\${readme}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)")
endif()
