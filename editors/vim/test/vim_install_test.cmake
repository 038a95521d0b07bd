# Vim finds the installed files with the one line the manual (doc/editors.md) gives for a
# /usr/local prefix. The files are installed as for that prefix under a
# staging folder, so the line runs with the staging folder in front of its
# path; Vim reads nothing else (-u), so no other copy of the files is found.
#   cmake -DBUILD=... -DREADME=... -DVIM=... -DPLAN=... -DWORK=... -P vim_install_test.cmake
file(STRINGS ${README} lines REGEX "^    set runtimepath\\+=/usr/local/")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "doc/editors.md has ${count} lines for Vim with a /usr/local prefix, not one: ${lines}")
endif()
string(STRIP "${lines}" line)

set(stage ${WORK}/stage)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage}
                        ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr/local --component editors
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install: ${status}")
endif()

string(REPLACE "=/usr/local/" "=${stage}/usr/local/" staged "${line}")
file(WRITE ${WORK}/vimrc "${staged}\nfiletype plugin on\nsyntax on\n")
configure_file(${PLAN} ${WORK}/plan.txt COPYONLY)
file(WRITE ${WORK}/check.vim "
edit ${WORK}/plan.txt
let s:sourced = filter(split(execute('scriptnames'), '\\n'), 'v:val =~# \"ftplugin/kesp.vim\"')
call writefile([&filetype, get(b:, 'current_syntax', ''), &commentstring] + s:sourced, '${WORK}/result')
qall!
")
execute_process(COMMAND ${VIM} -N -u ${WORK}/vimrc -i NONE -es -S ${WORK}/check.vim RESULT_VARIABLE status)
file(STRINGS ${WORK}/result result)
list(LENGTH result count)
if(NOT status EQUAL 0 OR count LESS 4)
  message(FATAL_ERROR "Vim (status ${status}) after \"${line}\": ${result}")
endif()
list(GET result 0 filetype)
list(GET result 1 syntax)
list(GET result 2 commentstring)
list(GET result 3 sourced)
if(NOT filetype STREQUAL "kesp" OR NOT syntax STREQUAL "kesp" OR NOT commentstring STREQUAL ";%s"
   OR NOT sourced MATCHES "${stage}/usr/local/share/vim/vimfiles/ftplugin/kesp.vim")
  message(FATAL_ERROR "after \"${line}\": filetype '${filetype}', syntax '${syntax}', "
                      "commentstring '${commentstring}', ftplugin ${sourced}")
endif()
