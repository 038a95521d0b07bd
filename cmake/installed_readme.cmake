# The README and the manual as installed beside the programs. What a user of
# the installed programs needs: the README without building from source,
# commands without the build folder, links to the documents beside it; a link
# to what is not installed (the benchmark, the notes for contributors) becomes
# its text.
#
#   kesp_installed_readme(OUTPUT EXAMPLES_DIR)
#   kesp_installed_doc(SOURCE OUTPUT)

# Links to the files that are not installed keep only their text; the manual
# pages are read with man.
function(kesp_installed_links text_variable)
  set(text "${${text_variable}}")
  string(REPLACE "[doc/kesp.1](doc/kesp.1)" "`man kesp`" text "${text}")
  string(REPLACE "[doc/kesp-db.1](doc/kesp-db.1)" "`man kesp-db`" text "${text}")
  string(REPLACE "[doc/kesp.1](kesp.1)" "`man kesp`" text "${text}")
  string(REPLACE "[doc/kesp-db.1](kesp-db.1)" "`man kesp-db`" text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\((\\.\\./)?(bench/README\\.md|CONTRIBUTING\\.md|CMakePresets\\.json)\\)" "\\1" text "${text}")
  set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()

function(kesp_installed_readme output examples_dir)
  file(READ ${PROJECT_SOURCE_DIR}/README.md text)
  # The section on building from source goes: from its heading to the next one.
  string(FIND "${text}" "\n## Quick start\n" quick_start)
  if(quick_start LESS 0)
    message(FATAL_ERROR "kesp: README.md lacks its Quick start, which the installed README leaves out")
  endif()
  string(SUBSTRING "${text}" 0 ${quick_start} head)
  math(EXPR after_heading "${quick_start} + 1")
  string(SUBSTRING "${text}" ${after_heading} -1 rest)
  string(FIND "${rest}" "\n## " next_section)
  string(SUBSTRING "${rest}" ${next_section} -1 rest)
  set(text "${head}${rest}")
  string(REPLACE "/path/to/kesp/build/" "" text "${text}")
  string(REPLACE "/path/to/kesp/examples/" "${examples_dir}/" text "${text}")
  string(REPLACE "](doc/" "](" text "${text}")
  kesp_installed_links(text)
  file(WRITE ${output} "${text}")
endfunction()

function(kesp_installed_doc source output)
  file(READ ${source} text)
  kesp_installed_links(text)
  # The README beside them, and the example under examples/.
  string(REPLACE "](../README.md)" "](README.md)" text "${text}")
  string(REPLACE "](../examples/" "](examples/" text "${text}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\(\\.\\./[^)]*\\)" "\\1" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()
