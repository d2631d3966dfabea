# Writes the table of what each file of the voice library says, as C++ for
# VoiceWords.cpp, from the same table of words and the same spelling of the
# years that the library is rendered from.
#   cmake -DWORDS=words.tsv -DYEARS=years.awk -DAWK=awk -DFIRST_YEAR=2000 -DLAST_YEAR=2100 -DOUTPUT=out.inc -P VoiceWordsTable.cmake
file(STRINGS "${WORDS}" rows ENCODING UTF-8 REGEX "^[a-z0-9]+\t")
execute_process(COMMAND "${AWK}" -v first=${FIRST_YEAR} -v last=${LAST_YEAR} -f "${YEARS}"
                OUTPUT_VARIABLE years RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${YEARS} failed: ${status}")
endif()
string(REPLACE "\n" ";" year_rows "${years}")

set(text "// Generated from ${WORDS} and ${YEARS}; do not edit.\n")
foreach(row IN LISTS rows year_rows)
  if(row STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "\t.*" "" name "${row}")
  string(REGEX REPLACE "^[^\t]*\t" "" words "${row}")
  string(STRIP "${words}" words)
  string(REPLACE "\\" "\\\\" words "${words}")
  string(REPLACE "\"" "\\\"" words "${words}")
  string(APPEND text "{\"${name}.wav\", u8\"${words}\"},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
