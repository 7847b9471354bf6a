# The fault table: every file and directory operation of a session and of a
# verification run made to fail in turn, end to end through zorb-host with the
# built plug-in (natively, and under Wine for the Windows build). One CTest
# entry per row; run_fault_row.cmake plays and checks it.
#
#   row      name           the CTest name is fault_<name>
#   FAULTS   script lines   joined by "|"; {N} is each write's number with EACH
#   EACH     file name      every write of it fails in turn
#   CONDITION               a real condition instead of a script's fault
#   MESSAGE  text           what the user is told once; "" for nothing
#   KEY      1              the message waits for a key (report_error)
#   STARTS   0 or 1         Qiro starts in the faulty session
#   CONFIG   unchanged / changed: CONFIG.INI after the faulty session

add_executable(zorb_job_check ${CMAKE_CURRENT_LIST_DIR}/../scripts/job_check.cpp)
target_link_libraries(zorb_job_check PRIVATE zorb_warnings)
if(WIN32)
  # Holds CONFIG.INI open with no sharing while a session runs, as Qiro does.
  add_executable(zorb_hold_file ${CMAKE_CURRENT_LIST_DIR}/../scripts/hold_file.cpp)
  target_link_libraries(zorb_hold_file PRIVATE zorb_warnings)
  set(zorb_hold_file $<TARGET_FILE:zorb_hold_file>)
else()
  set(zorb_hold_file "")
endif()

# Rows work in a short directory of their own (the plug-in's paths hold 79
# characters), apart for each build tree.
string(MD5 zorb_fault_tree "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${zorb_fault_tree}" 0 6 zorb_fault_tree)
if(CMAKE_CROSSCOMPILING)
  set(zorb_fault_prefix w)
else()
  set(zorb_fault_prefix n)
endif()
set(zorb_fault_count 0)

function(fault_row name)
  cmake_parse_arguments(ROW "" "EACH;CONDITION;MESSAGE;KEY;STARTS;CONFIG" "FAULTS" ${ARGN})
  math(EXPR index "${zorb_fault_count} + 1")
  set(zorb_fault_count ${index} PARENT_SCOPE)
  list(JOIN ROW_FAULTS "|" faults)
  add_test(NAME fault_${name}
    COMMAND ${CMAKE_COMMAND}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DHOST=$<TARGET_FILE:zorb-host> -DPLUGIN=$<TARGET_FILE:zorb>
      -DJOB_CHECK=$<TARGET_FILE:zorb_job_check> -DHOLD_FILE=${zorb_hold_file} -DFIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures
      -DBASE=/tmp/zft-${zorb_fault_tree}-${zorb_fault_prefix}${index} -DROW_NAME=${name}
      "-DFAULTS=${faults}" "-DEACH=${ROW_EACH}" "-DCONDITION=${ROW_CONDITION}" "-DMESSAGE=${ROW_MESSAGE}"
      "-DKEY=${ROW_KEY}" "-DSTARTS=${ROW_STARTS}" "-DCONFIG=${ROW_CONFIG}"
      -P ${CMAKE_CURRENT_LIST_DIR}/run_fault_row.cmake)
  set_tests_properties(fault_${name} PROPERTIES TIMEOUT 1200)
endfunction()

# The session.
fault_row(parameter_file_read FAULTS "fail open-read zorb.prm" STARTS 1 CONFIG changed)
fault_row(parameter_file_open_write FAULTS "fail open-write zorb.prm"
          MESSAGE "message 10004: Cannot write the file {home}\\zorb.prm" STARTS 0 CONFIG unchanged)
fault_row(parameter_file_write FAULTS "fail write zorb.prm"
          MESSAGE "message 10004: Cannot write the file {home}\\zorb.prm" STARTS 0 CONFIG unchanged)
fault_row(parameter_file_close FAULTS "fail close zorb.prm"
          MESSAGE "message 10004: Cannot write the file {home}\\zorb.prm" STARTS 0 CONFIG unchanged)
# The NCI file is opened by the chooser (1), the measurement (2), the
# display (3) and the run's scan (4). Measuring and showing fail silently.
fault_row(nci_measurement_open FAULTS "fail open-read JOB.NCI 2" STARTS 1 CONFIG changed)
fault_row(nci_display_open FAULTS "fail open-read JOB.NCI 3" STARTS 1 CONFIG changed)
fault_row(nci_scan_open FAULTS "fail open-read JOB.NCI 4" MESSAGE "prompt: setup failed!" KEY 1
          STARTS 0 CONFIG unchanged)
# The setup file, written beside its place as JOB.TMP.
fault_row(setup_file_open FAULTS "fail open-write JOB.TMP" MESSAGE "prompt: can't write {qiro}\\TEMP\\JOB.STP!" KEY 1
          STARTS 0 CONFIG unchanged)
fault_row(setup_file_each_write FAULTS "fail write JOB.TMP {N}" EACH JOB.TMP
          MESSAGE "prompt: can't write {qiro}\\TEMP\\JOB.STP!" KEY 1 STARTS 0 CONFIG unchanged)
fault_row(setup_file_close FAULTS "fail close JOB.TMP" MESSAGE "prompt: can't write {qiro}\\TEMP\\JOB.STP!" KEY 1
          STARTS 0 CONFIG unchanged)
# CONFIG.INI: read (one that cannot be opened is refused, never replaced by
# the defaults), the new file beside it, its replacing the old one.
fault_row(config_read_open FAULTS "fail open CONFIG.INI" MESSAGE "prompt: can't read {qiro}\\SYSTEM\\CONFIG.INI!" KEY 1
          STARTS 0 CONFIG unchanged)
fault_row(config_write_open FAULTS "fail open-write CONFIG.TMP" MESSAGE "prompt: can't write {qiro}\\SYSTEM\\CONFIG.INI!" KEY 1
          STARTS 0 CONFIG unchanged)
fault_row(config_each_write FAULTS "fail write CONFIG.TMP {N}" EACH CONFIG.TMP MESSAGE "prompt: can't write {qiro}\\SYSTEM\\CONFIG.INI!" KEY 1
          STARTS 0 CONFIG unchanged)
fault_row(config_close FAULTS "fail close CONFIG.TMP" MESSAGE "prompt: can't write {qiro}\\SYSTEM\\CONFIG.INI!" KEY 1 STARTS 0 CONFIG unchanged)
fault_row(config_replace CONDITION config_is_directory MESSAGE "prompt: can't read {qiro}\\SYSTEM\\CONFIG.INI!" KEY 1 STARTS 0)
# Held open with no sharing (a running Qiro) for the whole session: tried
# again for about a second, then told as in use. POSIX has no sharing modes.
if(WIN32)
  fault_row(config_in_use CONDITION config_in_use
            MESSAGE "prompt: {qiro}\\SYSTEM\\CONFIG.INI is in use: close Qiro, or wait and run again!" KEY 1 STARTS 0)
endif()
# Putting the complete files in place (the host makes the move fail).
fault_row(setup_file_rename FAULTS "fail rename JOB.STP" MESSAGE "prompt: can't write {qiro}\\TEMP\\JOB.STP!" KEY 1
          STARTS 0 CONFIG unchanged)
fault_row(config_rename FAULTS "fail rename CONFIG.INI" MESSAGE "prompt: can't write {qiro}\\SYSTEM\\CONFIG.INI!" KEY 1 STARTS 0 CONFIG unchanged)
# Starting Qiro, and the directories.
fault_row(start_not_a_program CONDITION not_a_program MESSAGE "prompt: can't start WQIRO.EXE!" KEY 1
          STARTS 0 CONFIG changed)
fault_row(home_directory_query CONDITION long_home MESSAGE "prompt: current directory path too long!" KEY 1
          STARTS 0)
fault_row(enter_qiro_directory CONDITION no_wqiro MESSAGE "prompt: can't find Qiro directory \"WQIRO\" !" KEY 1
          STARTS 0)
# Windows gives a deep Qiro directory its short form, which fits: the run
# tests pin that; here only POSIX, which has no short names, refuses it.
if(NOT CMAKE_CROSSCOMPILING)
  fault_row(qiro_directory_query CONDITION long_wqiro MESSAGE "prompt: Qiro directory path too long!" KEY 1
            STARTS 0 CONFIG unchanged)
endif()
