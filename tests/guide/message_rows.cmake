# The guide's message table as a test: for each row of the table under
# "## Messages" in docs/USER.md (and the prompts zorb shows by number), the
# message is provoked through zorb-host with the built plug-in and the
# definitions file the package ships (zorb-host's own, docs/host-definitions.txt; natively, and under Wine for the
# Windows build); the text the user saw must be the row's text, read from the
# guide when the test runs, with the real full path for <file> and <path>;
# then the row's remedy is applied and the run goes on to a stand-in Qiro
# report with "problems: 0". One CTest entry per row, played by
# run_message_row.cmake; guide_messages_covered fails for a row of the guide
# that this table does not name.
#
#   row       name          the CTest name is guide_message_<name>
#   GUIDE     text          a piece of the guide's first cell that finds the
#                           row ("**10000**", "`setup failed!`")
#   FILE      path          what <file> or <path> stands for, below the
#                           row's base (the folders: home, the CAM system's
#                           directory with WQIRO in it, and jobs); one that
#                           begins with \\ as it is
#   SETUP     steps         lay the user's files out ("|" between steps;
#                           see run_message_row.cmake)
#   FAULTS    script lines  the host's faults ("|" between lines); also
#                           FAULTS_WINDOWS for the Windows build alone
#   SESSION   script lines  the session after its faults ("|" between
#                           lines); default: choose jobs/JOB.NCI, run Qiro,
#                           press a key for the message
#   STARTS    1             Qiro is started in that session all the same
#   ALSO      text          the prompt lines that begin with it are no
#                           message (the move menu's own)
#   SHOWS     text          also in that session's transcript ({base}: the
#                           row's base as Windows names it)
#   REMEDY    steps         what the row tells the user to do
#   AGAIN     script lines  the session after the remedy (default: choose
#                           and run)
#   NATIVE    reason        the stand-ins cannot reach the row natively
#   WINDOWS   reason        the same under Wine

string(MD5 zorb_guide_tree "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${zorb_guide_tree}" 0 6 zorb_guide_tree)
if(CMAKE_CROSSCOMPILING)
  set(zorb_guide_prefix w)
else()
  set(zorb_guide_prefix n)
endif()
set(zorb_guide_count 0)
set(zorb_guide_pieces "")
if(WIN32)
  set(zorb_guide_hold $<TARGET_FILE:zorb_hold_file>)
else()
  set(zorb_guide_hold "")
endif()

function(message_row name)
  cmake_parse_arguments(ROW "" "GUIDE;FILE;NATIVE;WINDOWS;STARTS;SHOWS;ALSO"
                        "SETUP;FAULTS;FAULTS_WINDOWS;SESSION;REMEDY;AGAIN" ${ARGN})
  set(pieces "${zorb_guide_pieces}")
  string(REPLACE ";" "\\;" piece "${ROW_GUIDE}")
  list(APPEND pieces "${piece}")
  set(zorb_guide_pieces "${pieces}" PARENT_SCOPE)
  math(EXPR index "${zorb_guide_count} + 1")
  set(zorb_guide_count ${index} PARENT_SCOPE)
  if(CMAKE_CROSSCOMPILING)
    set(unreachable "${ROW_WINDOWS}")
    list(APPEND ROW_FAULTS ${ROW_FAULTS_WINDOWS})
  else()
    set(unreachable "${ROW_NATIVE}")
  endif()
  if(unreachable)
    return()
  endif()
  foreach(list SETUP FAULTS SESSION REMEDY AGAIN)
    list(JOIN ROW_${list} "|" ${list})
    string(REPLACE ";" "\\;" ${list} "${${list}}")
  endforeach()
  add_test(NAME guide_message_${name}
    COMMAND ${CMAKE_COMMAND}
      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DHOST=$<TARGET_FILE:zorb-host> -DPLUGIN=$<TARGET_FILE:zorb>
      -DQIRO=$<TARGET_FILE:wqiro> -DHOLD_FILE=${zorb_guide_hold} -DGUIDE_FILE=${PROJECT_SOURCE_DIR}/docs/USER.md
      -DFIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/fixtures
      -DBASE=/tmp/zgm-${zorb_guide_tree}-${zorb_guide_prefix}${index} -DROW_NAME=${name}
      "-DGUIDE=${ROW_GUIDE}" "-DFILE=${ROW_FILE}" "-DSETUP=${SETUP}" "-DFAULTS=${FAULTS}" "-DSESSION=${SESSION}"
      "-DREMEDY=${REMEDY}" "-DAGAIN=${AGAIN}" "-DSTARTS=${ROW_STARTS}" "-DSHOWS=${ROW_SHOWS}" "-DALSO=${ROW_ALSO}"
      -P ${CMAKE_CURRENT_LIST_DIR}/run_message_row.cmake)
  set_tests_properties(guide_message_${name} PROPERTIES TIMEOUT 300)
endfunction()

set(choose "nci-directory \"{script}\"" "choose-file JOB.NCI" "dialog zorb")
set(run_told "event 15 16" "key" "close confirm")
set(config home/WQIRO/SYSTEM/CONFIG.INI)
set(no_short_names_natively "POSIX has no short names")
# Natively the platform layer gives the fault of the call that stands for
# Windows' own; under Wine, the real cause with Windows' short names turned
# off ("fail short-name").
set(no_short_name "fail short-name")

# The CAM system's numbered texts.
message_row(file_not_found GUIDE "**10000**" FILE jobs/JOB.NCI
            SESSION ${choose} "event 1 16 text JOBX" "close confirm"
            AGAIN ${choose} "event 1 16 text JOB.NCI" "event 15 16" "close confirm")
# The job's toolpath file goes while the dialog is open.
message_row(file_gone_show_toolpath GUIDE "**10001**" FILE jobs/JOB.NCI
            SESSION ${choose} "move-file {script}JOB.NCI {script}JOB.GONE" "event 3 16" "close confirm"
            REMEDY "move jobs/JOB.GONE jobs/JOB.NCI")
message_row(file_gone_move_menu GUIDE "**10001**" FILE jobs/JOB.NCI
            SESSION ${choose} "move-file {script}JOB.NCI {script}JOB.GONE" "event 16 16" "menu 8" "menu done"
                    "close confirm"
            ALSO "prompt: Move step: "
            REMEDY "move jobs/JOB.GONE jobs/JOB.NCI")
message_row(settings_not_written GUIDE "**10004**" FILE home/zorb.prm
            SETUP "run" "read-only home/zorb.prm" SESSION ${choose} "event 15 16" "close confirm"
            REMEDY "writable home/zorb.prm")
# Choosing the file.
# A name typed relative to the CAM system's directory.
set(long_folder a_folder_whose_name_makes_the_full_path_too_long)
message_row(path_too_long GUIDE "`NCI file path longer than 79" SETUP "toolpath good home/${long_folder}/JOB.NCI"
            SESSION ${choose} "event 1 16 text ${long_folder}\\JOB.NCI" "key" "close confirm"
            REMEDY "move home/${long_folder}/JOB.NCI jobs/PART1.NCI"
            AGAIN "nci-directory \"{script}\"" "choose-file PART1.NCI" "dialog zorb" "event 15 16" "close confirm")
# The host's item 1 takes only a name that names a file (host_file_exists),
# which a device is not: the chooser (item 2), which opens it, gives it to
# the plug-in.
message_row(no_plain_path GUIDE "`<path> is no plain path" FILE "\\\\.\\COM1"
            NATIVE "natively no device opens: the chooser gives the plug-in no \\\\.\\COM1"
            SESSION ${choose} "event 2 16" "choose-file \\\\.\\COM1" "key" "close confirm"
            AGAIN ${choose} "event 1 16 text {script}JOB.NCI" "event 15 16" "close confirm")
message_row(no_full_path GUIDE "`can't make the NCI file's full path!`"
            FAULTS "fail full-path" SESSION "nci-directory \"{script}\"" "choose-file JOB.NCI" "key")
# A Cyrillic folder on a Western Windows, named relative to the CAM system's
# directory, with no short name.
message_row(no_full_path_outside_code_page GUIDE "`can't make the NCI file's full path!`"
            NATIVE "POSIX names every folder: there is no code page to fall outside"
            SETUP "home Иван/CAM" "move jobs/JOB.NCI Иван/CAM/JOB.NCI" FAULTS "${no_short_name}"
            SESSION "choose-file JOB.NCI" "key" REMEDY "move Иван/CAM/JOB.NCI jobs/JOB.NCI")
# The job.
message_row(no_stock_box GUIDE "`no stock box" SETUP "toolpath rapids_only"
            AGAIN ${choose} "event 4 16 real 50" "event 5 16 real 40" "event 6 16 real 20" "event 15 16"
                  "close confirm")
message_row(no_stock_left GUIDE "`no stock left"
            SESSION ${choose} "event 7 16 real -100" ${run_told}
            AGAIN ${choose} "event 7 16 real 0" "event 15 16" "close confirm")
message_row(no_name GUIDE "`NCI file has no name!`" SETUP "move jobs/JOB.NCI jobs/.NCI" SESSION
            "nci-directory \"{script}\"" "choose-file .NCI" "dialog zorb" ${run_told}
            REMEDY "move jobs/.NCI jobs/PART1.NCI"
            AGAIN "nci-directory \"{script}\"" "choose-file PART1.NCI" "dialog zorb" "event 15 16" "close confirm")
# The directories.
message_row(no_current_directory GUIDE "`can't get current directory!`" FAULTS "fail current-directory")
# The query in WQIRO, after the run's two of the CAM system's directory
# (natively one: POSIX keeps it whole with getcwd, which the host does not
# watch).
message_row(no_current_directory_in_qiro GUIDE "`can't get current directory!`"
            FAULTS "fail current-directory 2" FAULTS_WINDOWS "fail current-directory 3")
message_row(home_too_long GUIDE "`current directory path too long!`"
            SETUP "home a_cam_folder_whose_path_is_eighty_characters_or_longer_for_sure_xyz"
            REMEDY "home cam")
message_row(no_qiro_directory GUIDE "`can't find Qiro directory" SETUP "move home/WQIRO elsewhere/WQIRO"
            REMEDY "move elsewhere/WQIRO home/WQIRO")
message_row(qiro_directory_unnamed GUIDE "`Qiro directory has letters"
            NATIVE "POSIX names every directory: there is no code page to fall outside"
            SETUP "home Иван/CAM" FAULTS "${no_short_name}" REMEDY "home CAM")
message_row(qiro_directory_too_long GUIDE "`Qiro directory path too long!`"
            SETUP "qiro-length 64" "move jobs/JOB.NCI jobs/PART12.NCI" FAULTS_WINDOWS "${no_short_name}"
            SESSION "nci-directory \"{script}\"" "choose-file PART12.NCI" "dialog zorb" ${run_told}
            REMEDY "home home"
            AGAIN "nci-directory \"{script}\"" "choose-file PART12.NCI" "dialog zorb" "event 15 16" "close confirm")
# The NCI file's name as Qiro must read it.
message_row(extension_too_long GUIDE "`NCI file extension too long" SETUP "move jobs/JOB.NCI jobs/JOB.NCIXY"
            FAULTS_WINDOWS "${no_short_name}"
            SESSION "nci-directory \"{script}\"" "choose-file JOB.NCIXY" "dialog zorb" ${run_told}
            REMEDY "move jobs/JOB.NCIXY jobs/JOB.NCI")
message_row(blank_in_path GUIDE "`blank in path" FILE "MY JOBS/JOB.NCI" SETUP "move jobs/JOB.NCI \"MY JOBS/JOB.NCI\""
            FAULTS_WINDOWS "${no_short_name}"
            SESSION "nci-directory \"{script}..\\MY JOBS\\\"" "choose-file JOB.NCI" "dialog zorb" ${run_told}
            REMEDY "move \"MY JOBS/JOB.NCI\" jobs/JOB.NCI")
message_row(name_too_long GUIDE "`name too long for Qiro" FILE jobs/ABCDEFGHIJKLMNOP.NCI
            SETUP "qiro-length 56" "move jobs/JOB.NCI jobs/ABCDEFGHIJKLMNOP.NCI" FAULTS_WINDOWS "${no_short_name}"
            SESSION "nci-directory \"{script}\"" "choose-file ABCDEFGHIJKLMNOP.NCI" "dialog zorb" ${run_told}
            REMEDY "move jobs/ABCDEFGHIJKLMNOP.NCI jobs/PART1.NCI"
            AGAIN "nci-directory \"{script}\"" "choose-file PART1.NCI" "dialog zorb" "event 15 16" "close confirm")
message_row(no_qiro_program GUIDE "`can't find WQIRO.EXE" SETUP "remove home/WQIRO/WQIRO.EXE" REMEDY "install-qiro")
message_row(qiro_program_is_a_directory GUIDE "`can't find WQIRO.EXE"
            SETUP "remove home/WQIRO/WQIRO.EXE" "directory home/WQIRO/WQIRO.EXE"
            REMEDY "remove home/WQIRO/WQIRO.EXE" "install-qiro")
# Wine's short form of "BRACKET 1018 rev A.NCI" is BRAC~MOW.NCI: a file of
# that name beside it is what Qiro would open.
message_row(name_leads_elsewhere GUIDE "`Qiro would not read" FILE "jobs/BRACKET 1018 rev A.NCI"
            NATIVE "${no_short_names_natively}"
            SETUP "move jobs/JOB.NCI \"jobs/BRACKET 1018 rev A.NCI\"" "toolpath decoy jobs/BRAC~MOW.NCI"
            SESSION "nci-directory \"{script}\"" "choose-file \"BRACKET 1018 rev A.NCI\"" "dialog zorb" ${run_told}
            REMEDY "move \"jobs/BRACKET 1018 rev A.NCI\" jobs/BRKT1018.NCI"
            AGAIN "nci-directory \"{script}\"" "choose-file BRKT1018.NCI" "dialog zorb" "event 15 16" "close confirm")
# The run's files.
message_row(setup_failed GUIDE "`setup failed!`" FAULTS "fail open-read JOB.NCI 4")
message_row(no_tool_change GUIDE "`no tool change" SETUP "toolpath no_tool" REMEDY "toolpath good")
message_row(too_many_tool_changes GUIDE "`more than 100 tool changes" SETUP "toolpath many_tools"
            REMEDY "toolpath good jobs/PART1.NCI"
            AGAIN "nci-directory \"{script}\"" "choose-file PART1.NCI" "dialog zorb" "event 15 16" "close confirm")
message_row(config_unreadable GUIDE "`can't read <file>!`" FILE ${config} FAULTS "fail open CONFIG.INI")
message_row(config_in_use GUIDE "is in use: close Qiro" FILE ${config} NATIVE "POSIX has no sharing modes"
            SETUP "hold ${config}")
# Held by an editor or a virus scanner, which lets others in: in use all
# the same, once the retries are over.
message_row(config_held_fully_shared GUIDE "is in use: close Qiro" FILE ${config}
            NATIVE "POSIX has no sharing modes" SETUP "hold-shared ${config}")
message_row(setup_file_in_use GUIDE "is in use: close Qiro" FILE home/WQIRO/TEMP/JOB.STP
            NATIVE "POSIX has no sharing modes" SETUP "run" "hold home/WQIRO/TEMP/JOB.STP")
message_row(config_no_setting GUIDE "no setting found" FILE ${config} SETUP "config unicode" REMEDY "config plain")
message_row(config_read_only GUIDE "`can't write <file>!`" FILE ${config} SETUP "read-only ${config}"
            REMEDY "writable ${config}")
message_row(setup_file_not_put_in_place GUIDE "`can't write <file>!`" FILE home/WQIRO/TEMP/JOB.STP
            FAULTS "fail rename JOB.STP")
# After a good run, CONFIG.INI is not put in place and the last setup file
# cannot be put back either.
message_row(last_setup_file_left GUIDE "`run failed; the last setup file" FILE home/WQIRO/TEMP/JOB.OLD
            SETUP "run" FAULTS "fail rename CONFIG.INI" "fail rename JOB.STP 2")
message_row(qiro_does_not_start GUIDE "`can't start WQIRO.EXE!`" SETUP "not-a-program home/WQIRO/WQIRO.EXE"
            REMEDY "install-qiro")
# Qiro is started; the CAM system is left in WQIRO until it is started again.
message_row(no_way_home GUIDE "`can't return to home directory!`" FAULTS "fail enter-directory 2" STARTS 1
            SHOWS "current directory left at {base}\\home\\WQIRO\\, not {base}\\home\\")

# Every row of the guide's table is one of the rows above.
string(REPLACE ";" "|" pieces "${zorb_guide_pieces}")
add_test(NAME guide_messages_covered
  COMMAND ${CMAKE_COMMAND} -DGUIDE_FILE=${PROJECT_SOURCE_DIR}/docs/USER.md "-DPIECES=${pieces}"
          -P ${CMAKE_CURRENT_LIST_DIR}/check_message_rows.cmake)
