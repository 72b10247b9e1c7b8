# Runs the skyvette tool on real files.
#   MODE=compare     check-ini INI must exit 0 and print exactly EXPECTED
#   MODE=unreadable  check-ini on a missing file must fail with a message
#   MODE=roundtrip   gen-ini OUT, then check-ini OUT: 0 defaulted, 0 invalid
cmake_minimum_required(VERSION 3.20)

if(MODE STREQUAL "compare")
  execute_process(COMMAND ${TOOL} check-ini ${INI} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check-ini ${INI} exited ${rc}: ${err}")
  endif()
  file(READ ${EXPECTED} expected)
  if(NOT out STREQUAL expected)
    file(WRITE ${WORK}/actual.txt "${out}")
    message(FATAL_ERROR "check-ini ${INI} printed something else than ${EXPECTED}; "
                        "see ${WORK}/actual.txt")
  endif()
elseif(MODE STREQUAL "unreadable")
  execute_process(COMMAND ${TOOL} check-ini ${WORK}/no-such-file.ini
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err MATCHES "cannot read .*no-such-file.ini")
    message(FATAL_ERROR "an unreadable file gave exit ${rc}, output '${out}', message '${err}'")
  endif()
elseif(MODE STREQUAL "roundtrip")
  execute_process(COMMAND ${TOOL} gen-ini ${WORK}/Skyvette.ini RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gen-ini exited ${rc}")
  endif()
  execute_process(COMMAND ${TOOL} check-ini ${WORK}/Skyvette.ini OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  string(REGEX MATCH "^[^\n]*" first "${out}")
  if(NOT rc EQUAL 0 OR NOT first STREQUAL "Config loaded from Skyvette.ini: 375 keys, 0 defaulted, 0 invalid")
    message(FATAL_ERROR "the generated file loads as '${first}' (exit ${rc})")
  endif()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
