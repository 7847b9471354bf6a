# zorb-host names the plug-in it loaded and its version before the first
# session: on Windows read from the DLL's version resource. Variables:
# EMULATOR (may be empty), HOST, PLUGIN, WORK (emptied first), VERSION,
# SOURCE ("version resource" on Windows, "this build's" natively).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
# The shortest session: the user cancels the file chooser.
file(WRITE ${WORK}/cancel.session "choose-file cancel\n")
execute_process(COMMAND ${EMULATOR} ${HOST} --work ${WORK} --transcript ${WORK}/transcript.txt
    ${PLUGIN} ${WORK}/cancel.session
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r" "" output "${output}")
message("${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zorb-host exited with ${status}")
endif()
string(REPLACE "." "\\." version "${VERSION}")
if(NOT output MATCHES "^zorb-host: plug-in [^\n]*zorb[^\n]*, version ${version} \\(${SOURCE}\\)\n$")
  message(FATAL_ERROR "zorb-host did not report version ${VERSION} (${SOURCE}) of ${PLUGIN}")
endif()
