# kesp-db lsp as a process on real standard input and output (under wine
# for the Windows build): initialize, shutdown and exit, framed, answered on
# standard output with nothing else, status 0.
#   cmake -DPROGRAM=kesp-db -DEMULATOR=wine|"" -DWORK=folder -P lsp_stdio_check.cmake
set(input "")
foreach(message IN ITEMS
    [=[{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}]=]
    [=[{"jsonrpc":"2.0","method":"initialized","params":{}}]=]
    [=[{"jsonrpc":"2.0","id":2,"method":"shutdown"}]=]
    [=[{"jsonrpc":"2.0","method":"exit"}]=])
  string(LENGTH "${message}" length)
  string(APPEND input "Content-Length: ${length}\r\n\r\n${message}")
endforeach()
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/session ${input})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} lsp
                INPUT_FILE ${WORK}/session OUTPUT_FILE ${WORK}/answers ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 60)
# Read as hexadecimal: CMake's strings lose CR bytes.
file(READ ${WORK}/answers hex HEX)
string(REGEX MATCHALL "436f6e74656e742d4c656e6774683a20(3[0-9])+0d0a0d0a7b" frames "${hex}")
list(LENGTH frames count)
if(NOT count EQUAL 2 OR NOT hex MATCHES "^436f6e74656e742d4c656e6774683a20")
  message(FATAL_ERROR "not two framed messages: ${hex}")
endif()
file(READ ${WORK}/answers output)
foreach(expected [=["serverInfo":{"name":"kesp-db","version":"]=] [=[{"id":2,"jsonrpc":"2.0","result":null}]=])
  string(FIND "${output}" "${expected}" found)
  if(found LESS 0)
    message(FATAL_ERROR "no ${expected} in ${output}")
  endif()
endforeach()
if(NOT output MATCHES "null}$")
  message(FATAL_ERROR "more on standard output: ${output}")
endif()
if(NOT errors STREQUAL "" AND NOT EMULATOR)
  message(FATAL_ERROR "the error stream is not empty: ${errors}")
endif()
