# A text file of the source tree as a C++ array of its bytes, so that a
# program prints it as it is kept, on every platform, with no tool beyond
# cmake itself.
#
# Included: kesp_embed_text(TARGET FILE SYMBOL) makes the array
# `extern const char SYMBOL[]` (the bytes, then a NUL) part of TARGET, made
# again whenever FILE changes.
# As a script: cmake -DINPUT=FILE -DOUTPUT=SOURCE -DSYMBOL=NAME -P embed_text.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  # Each byte as \xNN, 32 to a line: an escape is followed only by another
  # or by the end of its literal, so none runs into the next character.
  string(LENGTH "${hex}" size)
  set(lines "")
  set(at 0)
  while(at LESS size)
    string(SUBSTRING "${hex}" ${at} 64 chunk)
    string(REGEX REPLACE "(..)" "\\\\x\\1" chunk "${chunk}")
    string(APPEND lines "    \"${chunk}\"\n")
    math(EXPR at "${at} + 64")
  endwhile()
  get_filename_component(name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.new"
       "// Made by the build from ${name}: its bytes, then a NUL.\n"
       "extern const char ${SYMBOL}[];\n"
       "const char ${SYMBOL}[] =\n"
       "${lines}"
       "    \"\";\n")
  file(RENAME "${OUTPUT}.new" "${OUTPUT}")
  return()
endif()

set(KESP_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(kesp_embed_text target file symbol)
  set(input ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
                             -P ${KESP_EMBED_TEXT_SCRIPT}
                     DEPENDS ${input} ${KESP_EMBED_TEXT_SCRIPT}
                     COMMENT "Embedding ${file}"
                     VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
