# Runs zorb-host on one script and checks its exit status, its transcript
# and the picture. Variables: EMULATOR (may be empty), HOST, PLUGIN, SCRIPT,
# WORK (emptied first), STATUS (expected exit status), EXPECT (a regular
# expression the transcript or the error output must match).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${EMULATOR} ${HOST} --work ${WORK} --transcript ${WORK}/transcript.txt
          --trace ${WORK}/trace.txt --entities ${WORK}/entities.txt --svg ${WORK}/picture.svg
          ${PLUGIN} ${SCRIPT}
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
file(READ ${WORK}/transcript.txt transcript)
message("${transcript}${errors}")
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "zorb-host exited with ${status}, expected ${STATUS}")
endif()
if(NOT "${transcript}${errors}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "neither transcript nor errors match: ${EXPECT}")
endif()
file(READ ${WORK}/picture.svg picture)
if(NOT picture MATCHES "^<svg .*</svg>\n$")
  message(FATAL_ERROR "no picture in ${WORK}/picture.svg")
endif()
