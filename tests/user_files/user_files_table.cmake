# Real users' folders and files, end to end through zorb-host with the built
# plug-in and the stand-in Qiro (natively, and under Wine for the Windows
# build): each row gives Qiro exactly the chosen job, or a clear refusal with
# nothing lost. One CTest entry per row; run_user_files_row.cmake plays it.
#
#   row       name            the CTest name is user_files_<name>
#   HOME      folder          the host's directory below the row's base ("home")
#   JOBS      folder          the toolpath's folder below the base ("jobs")
#   NCI       file name       the chosen toolpath ("JOB.NCI")
#   TOOLPATH  kind            good, decoy, rapids_only, no_tool, many_tools
#   BESIDE    file name       a file named as the host's cut, beside it, with
#                             another toolpath
#   CONFIG    kind            full (an earlier job's), one_key, read_only
#   FAULTS    script lines    joined by "|"
#   AGAIN     1               a good run first; the row's run comes after it
#   DECOY     1               zorb-host runs beside a WQIRO.EXE of its own
#   NO_QIRO   1               WQIRO holds no WQIRO.EXE
#   WRITES    1               the refusal comes after the job files are written
#   NATIVE    outcome         "job", or the message the user must see
#   WINDOWS   outcome         the same under Wine (default: NATIVE)
#   READS     file name       the toolpath Qiro's report names

string(MD5 zorb_user_files_tree "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${zorb_user_files_tree}" 0 6 zorb_user_files_tree)
if(CMAKE_CROSSCOMPILING)
  set(zorb_user_files_prefix w)
else()
  set(zorb_user_files_prefix n)
endif()
set(zorb_user_files_count 0)

function(user_files_row name)
  cmake_parse_arguments(ROW "" "HOME;JOBS;NCI;TOOLPATH;BESIDE;CONFIG;AGAIN;DECOY;NO_QIRO;WRITES;NATIVE;WINDOWS;READS"
                        "FAULTS" ${ARGN})
  math(EXPR index "${zorb_user_files_count} + 1")
  set(zorb_user_files_count ${index} PARENT_SCOPE)
  if(NOT DEFINED ROW_WINDOWS)
    set(ROW_WINDOWS "${ROW_NATIVE}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(outcome "${ROW_WINDOWS}")
  else()
    set(outcome "${ROW_NATIVE}")
  endif()
  list(JOIN ROW_FAULTS "|" faults)
  add_test(NAME user_files_${name}
    COMMAND ${CMAKE_COMMAND}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DHOST=$<TARGET_FILE:zorb-host> -DPLUGIN=$<TARGET_FILE:zorb>
      -DQIRO=$<TARGET_FILE:wqiro> -DMARK=$<TARGET_FILE:zorb_mark_started>
      -DFIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures
      -DBASE=/tmp/zuf-${zorb_user_files_tree}-${zorb_user_files_prefix}${index} -DROW_NAME=${name}
      "-DHOME=${ROW_HOME}" "-DJOBS=${ROW_JOBS}" "-DNCI=${ROW_NCI}" "-DTOOLPATH=${ROW_TOOLPATH}"
      "-DBESIDE=${ROW_BESIDE}" "-DCONFIG=${ROW_CONFIG}" "-DFAULTS=${faults}" "-DAGAIN=${ROW_AGAIN}"
      "-DDECOY=${ROW_DECOY}" "-DNO_QIRO=${ROW_NO_QIRO}" "-DWRITES=${ROW_WRITES}" "-DOUTCOME=${outcome}" "-DREADS=${ROW_READS}"
      -P ${CMAKE_CURRENT_LIST_DIR}/run_user_files_row.cmake)
  set_tests_properties(user_files_${name} PROPERTIES TIMEOUT 300)
endfunction()

set(refused_blank "blank in path and no short name: ")

# Names: a blank in the toolpath's folder, in its name, above Qiro's
# directory. Windows gives short names for them; POSIX has none.
user_files_row(blank_in_folder JOBS "MY JOBS" NATIVE "${refused_blank}" WINDOWS job)
user_files_row(blank_in_name NCI "PART 1.NCI" NATIVE "${refused_blank}" WINDOWS job)
user_files_row(blank_above_qiro HOME "MY CAM/home" NATIVE "${refused_blank}" WINDOWS job)
# The whole name, not the host's 15 characters, beside a file of that cut.
user_files_row(long_name_beside_its_cut NCI ABCDEFGHIJKLMNOPQRS.NCI BESIDE ABCDEFGHIJKLMNO.NCI
               NATIVE job READS ABCDEFGHIJKLMNOPQRS.NCI)
user_files_row(long_extension NCI JOB.NCIXY NATIVE "NCI file extension too long for Qiro!" WINDOWS job)
user_files_row(name_with_equals NCI "A=B.NCI" NATIVE "${refused_blank}" WINDOWS job)
# Jobs Qiro cannot verify.
user_files_row(no_stock_box TOOLPATH rapids_only NATIVE "no stock box: measure the toolpath or type its size!")
user_files_row(no_tool TOOLPATH no_tool NATIVE "no tool change in the toolpath!")
user_files_row(no_name NCI ".NCI" NATIVE "NCI file has no name!")
user_files_row(many_tool_changes TOOLPATH many_tools NATIVE "more than 100 tool changes: Qiro takes at most 100!")
# CONFIG.INI: the user's own settings are never lost.
user_files_row(config_read_only CONFIG read_only NATIVE "can't write ")
user_files_row(config_unreadable FAULTS "fail open CONFIG.INI" NATIVE "can't read ")
user_files_row(config_one_key CONFIG one_key NATIVE job)
# A failed setup file after a good run: the good one stays.
user_files_row(setup_write_fault_after_good_run AGAIN 1 FAULTS "fail write JOB.TMP 5"
               NATIVE "can't write TEMP\\JOB.STP!")
# Either file failing to go in place leaves both as the good run left them.
user_files_row(setup_move_fault_after_good_run AGAIN 1 FAULTS "fail rename JOB.STP 1"
               NATIVE "can't write TEMP\\JOB.STP!")
user_files_row(config_move_fault_after_good_run AGAIN 1 FAULTS "fail rename CONFIG.INI" NATIVE "CONFIG.INI!")
# Qiro's own program, never a copy beside the host's.
user_files_row(qiro_beside_host DECOY 1 NATIVE job)
user_files_row(qiro_beside_host_blank_above DECOY 1 HOME "MY CAM/home" NATIVE "${refused_blank}" WINDOWS job)
user_files_row(only_qiro_beside_host DECOY 1 NO_QIRO 1 WRITES 1 NATIVE "can't start WQIRO.EXE!")
