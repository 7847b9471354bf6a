# Runs the built WQIRO.EXE in a prepared verifier directory, as the plug-in
# starts it (no arguments, current directory = the verifier directory), and
# checks its exit status and report: a clean job, a malformed one, no job.
# Variables: EMULATOR (may be empty), PROGRAM, FIXTURES (the typical job's
# files), WORK (emptied first).
file(REMOVE_RECURSE ${WORK})
foreach(dir WQIRO/SYSTEM WQIRO/TEMP WQIRO/CONTROLS JOBS)
  file(MAKE_DIRECTORY ${WORK}/${dir})
endforeach()
file(REAL_PATH ${WORK} work)

# The fixtures name D:\QIRO\WQIRO and C:\JOBS\; here both lie below WORK,
# which Windows (and the stand-ins' path mapping) sees on drive Z:.
string(REPLACE "/" "\\" windows "Z:${work}")
file(READ ${FIXTURES}/CONFIG.INI config)
string(REPLACE "D:\\QIRO\\WQIRO" "${windows}\\WQIRO" config "${config}")
string(REPLACE "C:\\JOBS\\" "${windows}\\JOBS\\" config "${config}")
string(REPLACE "Drive = D:" "Drive = Z:" config "${config}")
file(READ ${FIXTURES}/PART1.STP setup)
string(REPLACE "D:\\QIRO\\WQIRO" "${windows}\\WQIRO" setup "${setup}")
file(WRITE ${WORK}/WQIRO/SYSTEM/CONFIG.INI "${config}")
file(WRITE ${WORK}/WQIRO/TEMP/PART1.STP "${setup}")
file(COPY ${FIXTURES}/PART1.NCI DESTINATION ${WORK}/JOBS)

function(run_verifier expected_status report expect)
  file(REMOVE ${WORK}/WQIRO/TEMP/${report})
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} WORKING_DIRECTORY ${WORK}/WQIRO
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
  if(NOT EXISTS ${WORK}/WQIRO/TEMP/${report})
    message(FATAL_ERROR "no TEMP/${report}; status ${status}\n${errors}")
  endif()
  file(READ ${WORK}/WQIRO/TEMP/${report} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  message("${report}:\n${text}${errors}")
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "WQIRO.EXE exited with ${status}, expected ${expected_status}")
  endif()
  if(NOT text MATCHES "${expect}")
    message(FATAL_ERROR "the report does not match: ${expect}")
  endif()
endfunction()

run_verifier(0 PART1.txt "^job: PART1\n.*\ntool: T2 DRILL D=0.2500\n.*\nproblems: 0\n$")
file(READ ${WORK}/WQIRO/TEMP/PART1.svg picture)
if(NOT picture MATCHES "^<svg .*</svg>\n$")
  message(FATAL_ERROR "no picture in TEMP/PART1.svg")
endif()

string(REPLACE "D2 = 0.1250" "D2 = 0.2500" setup "${setup}")
file(WRITE ${WORK}/WQIRO/TEMP/PART1.STP "${setup}")
run_verifier(1 PART1.txt "\nproblem: PART1.STP: D2 = 0.2500 but half the diameter of tool T2 is 0.1250\nproblems: 1\n$")

file(REMOVE ${WORK}/WQIRO/SYSTEM/CONFIG.INI)
run_verifier(2 QIRO.txt "^problem: no SYSTEM.CONFIG.INI in .*\nproblems: 1\n$")

file(REMOVE_RECURSE ${WORK})
