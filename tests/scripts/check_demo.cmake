# Plays the demo as the README's first command does (scripts/demo.sh on an
# existing build tree) and checks its transcript: the session ran, Qiro
# found no problem, and the prompts show the wording of texts 10005 and
# 10006 as the host definitions file gives it.
# Variables: SOURCE (the source tree), BUILD, OUT, PLATFORM (empty or --windows).
execute_process(COMMAND bash ${SOURCE}/scripts/demo.sh ${PLATFORM} --build ${BUILD} --out ${OUT}
  WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r" "" output "${output}")
message("${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/demo.sh exited with ${status}")
endif()

file(STRINGS ${SOURCE}/docs/host-definitions.txt definitions REGEX "^text 1000[56] ")
set(expected "")
foreach(line IN LISTS definitions)
  if(line MATCHES "^text 10005 (.*)$")
    list(APPEND expected "prompt: ${CMAKE_MATCH_1}: ")
  elseif(line MATCHES "^text 10006 (.*)$")
    list(APPEND expected "prompt 10006: ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
list(LENGTH expected count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "docs/host-definitions.txt lacks text 10005 or 10006")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the demo's transcript lacks \"${line}\"")
  endif()
endforeach()
if(NOT output MATCHES "\nm_main returned [1-9][0-9]* \\(the session is over; ")
  message(FATAL_ERROR "the demo's transcript does not say what m_main's result means")
endif()
