# Real users' folders and files, end to end through zorb-host with the built
# plug-in and the stand-in Qiro (natively, and under Wine for the Windows
# build): each row gives Qiro exactly the chosen job, or a clear refusal with
# nothing lost. One CTest entry per row; run_user_files_row.cmake plays it.
#
#   row       name            the CTest name is user_files_<name>
#   HOME      folder          the host's directory below the row's base ("home")
#   JOBS      folder          the toolpath's folder below the base ("jobs")
#   NCI       file name       the chosen toolpath ("JOB.NCI")
#   TOOLPATH  kind            good, decoy, rapids_only, drill (two holes to
#                             one depth), no_tool, many_tools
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
#   READS     file name       the toolpath Qiro's report names (with ", N moves"
#                             after it: the one of that name with N moves)
#   SESSION   file name       the user's own session, from fixtures/user_files,
#                             instead of choose and run; its comment lines
#                             "# plant PATH KIND" (a toolpath at PATH below
#                             the base), "# told TEXT" (told once, on a run
#                             that gives a job too) and "# shows TEXT" (in the
#                             transcript) add to the row
#   TWICE     1               the session runs Qiro a second time
#   SHADOWED  1               NCI and BESIDE share a short name; the chosen
#                             one is the one that name does not open
#   QIRO_LENGTH n             HOME is padded so that WQIRO's path has n
#                             characters
#   CONFIG    also unicode (UTF-16, as Notepad saves it), cr_only

string(MD5 zorb_user_files_tree "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${zorb_user_files_tree}" 0 6 zorb_user_files_tree)
if(CMAKE_CROSSCOMPILING)
  set(zorb_user_files_prefix w)
else()
  set(zorb_user_files_prefix n)
endif()
set(zorb_user_files_count 0)

function(user_files_row name)
  cmake_parse_arguments(ROW "" "HOME;JOBS;NCI;TOOLPATH;BESIDE;CONFIG;AGAIN;DECOY;NO_QIRO;WRITES;NATIVE;WINDOWS;READS;SESSION"
                        "FAULTS" ${ARGN})
  cmake_parse_arguments(MORE "" "TWICE;SHADOWED;QIRO_LENGTH" "" ${ROW_UNPARSED_ARGUMENTS})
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
      "-DSESSION=${ROW_SESSION}"
      "-DTWICE=${MORE_TWICE}" "-DSHADOWED=${MORE_SHADOWED}" "-DQIRO_LENGTH=${MORE_QIRO_LENGTH}"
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
user_files_row(config_read_only CONFIG read_only NATIVE "can't write {qiro}\\SYSTEM\\CONFIG.INI!")
user_files_row(config_unreadable FAULTS "fail open CONFIG.INI" NATIVE "can't read {qiro}\\SYSTEM\\CONFIG.INI!")
user_files_row(config_one_key CONFIG one_key NATIVE job)
# A failed setup file after a good run: the good one stays.
user_files_row(setup_write_fault_after_good_run AGAIN 1 FAULTS "fail write JOB.TMP 5"
               NATIVE "can't write {qiro}\\TEMP\\JOB.STP!")
# Either file failing to go in place leaves both as the good run left them.
user_files_row(setup_move_fault_after_good_run AGAIN 1 FAULTS "fail rename JOB.STP 1"
               NATIVE "can't write {qiro}\\TEMP\\JOB.STP!")
user_files_row(config_move_fault_after_good_run AGAIN 1 FAULTS "fail rename CONFIG.INI"
               NATIVE "can't write {qiro}\\SYSTEM\\CONFIG.INI!")
# Qiro's own program, never a copy beside the host's.
user_files_row(qiro_beside_host DECOY 1 NATIVE job)
user_files_row(qiro_beside_host_blank_above DECOY 1 HOME "MY CAM/home" NATIVE "${refused_blank}" WINDOWS job)
# What the dialog shows is what Qiro gets: a name typed relative to the CAM
# system's directory, with another toolpath of that name as seen from WQIRO;
# sizes typed after the run refused an unmeasured box; a refused name.
user_files_row(typed_name_below_cam JOBS home/jobs SESSION typed_below_cam.session NATIVE job
               READS "JOB.NCI, 4 moves")
user_files_row(typed_name_beside_cam SESSION typed_beside_cam.session NATIVE job READS "JOB.NCI, 4 moves")
user_files_row(sizes_typed_after_no_stock_box TOOLPATH rapids_only SESSION sizes_after_refusal.session NATIVE job)
user_files_row(mistyped_name_then_run SESSION mistyped_name.session NATIVE job READS "JOB.NCI, 4 moves")
user_files_row(typed_path_too_long_then_run SESSION typed_too_long.session NATIVE job READS "JOB.NCI, 4 moves")
user_files_row(only_qiro_beside_host DECOY 1 NO_QIRO 1 NATIVE "can't find WQIRO.EXE in Qiro directory!")

# CONFIG.INI the reader cannot take is left as it is; CR-only line ends are
# lines.
user_files_row(config_unicode CONFIG unicode NATIVE "no setting found, save it as plain text!")
user_files_row(config_cr_only CONFIG cr_only NATIVE job)
# Folders outside the ASCII letters. Cyrillic and Polish are outside the
# Western code page: Windows' short form names them; the host is back home
# after each of two runs. Umlauts are in it.
user_files_row(cyrillic_cam_folder HOME "Иван/CAM" TWICE 1 NATIVE job)
user_files_row(polish_cam_folder HOME "Łukasz/CAM" TWICE 1 NATIVE job)
user_files_row(umlaut_cam_folder HOME "Jürgen/CAM" TWICE 1 NATIVE job)
# Qiro would open another file by the name it is given. POSIX has no short
# names for the blanks.
user_files_row(short_names_alike NCI "BRACKET 1018 rev A.NCI" BESIDE "BRACKET 1080 rev A.NCI" SHADOWED 1
               NATIVE "${refused_blank}" WINDOWS "Qiro would not read ")
# A file named as Wine's short form of the chosen one.
user_files_row(named_like_short_form NCI "BRACKET 1018 rev A.NCI" BESIDE "BRAC~MOW.NCI"
               NATIVE "${refused_blank}" WINDOWS "Qiro would not read ")
# A Qiro directory of 64 characters leaves no room for a 6-character name
# unless it is given in its short form; without one, its length is the cause.
user_files_row(long_qiro_directory_short_name QIRO_LENGTH 64 HOME CAM_FOLDER_OF_THE_WORKSHOP NCI PART12.NCI
               NATIVE "Qiro directory path too long!" WINDOWS job)
user_files_row(long_qiro_directory_blank_name QIRO_LENGTH 64 HOME CAM_FOLDER_OF_THE_WORKSHOP NCI "PART 12.NCI"
               NATIVE "${refused_blank}" WINDOWS job)
# A name that begins with a point.
user_files_row(name_with_leading_point NCI ".PART.NCI" NATIVE job)

# Item 1 shows the 15 characters of the name the host's split leaves;
# confirmed unchanged, it keeps the job, not the file of the cut name.
user_files_row(item_one_confirmed_unchanged NCI ABCDEFGHIJKLMNOPQRS.NCI BESIDE ABCDEFGHIJKLMNO.NCI
               SESSION confirmed_unchanged.session NATIVE job READS "ABCDEFGHIJKLMNOPQRS.NCI, 4 moves")
# A drilling job: the run asks for a size, the user types Z, and the stock
# stands with its top at part zero.
user_files_row(drilling_job_z_typed TOOLPATH drill SESSION drill_z_typed.session NATIVE job)
# A long name below a deep WQIRO: Windows gives it a short name, POSIX has
# none.
user_files_row(long_name_deep_qiro NCI ABCDEFGHIJKLMNOPQRSTU.NCI QIRO_LENGTH 55
               NATIVE "name too long for Qiro and no short name: " WINDOWS job)
