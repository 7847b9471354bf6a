# One row of the fault table: zorb-host plays a session whose verification
# run meets one fault (a fault of the script, or a real condition of the
# disk), then a session without it. Checked: both sessions run as scripted
# (the host's strictness checks pass), the user sees exactly the one message
# of the row or none, each session leaves the current directory where it
# found it, CONFIG.INI is as the row says (never truncated), the dialog still
# works after the fault, Qiro (job_check) is started only on complete jobs
# and as often as the row says, and the run without the fault succeeds.
#
# Variables: EMULATOR (may be empty), HOST, PLUGIN, JOB_CHECK, FIXTURES, BASE
# (a short directory of the row's own), FAULTS (script lines joined by "|";
# "{N}" is replaced by each write's number when EACH is set), EACH (a file
# whose every write fails in turn), CONDITION (no_wqiro, not_a_program,
# config_is_directory, config_in_use, long_home, long_wqiro), HOLD_FILE (the
# program that holds a file open while the session runs, for config_in_use),
# MESSAGE (the text the user
# must see once; empty: nothing), KEY (1: the message waits for a key),
# STARTS (Qiro starts in the faulty session), CONFIG (what becomes of
# CONFIG.INI in it: unchanged, changed; empty: not looked at).

include(${CMAKE_CURRENT_LIST_DIR}/../scripts/run_session.cmake)

# Qiro's directory as a user has it, below home; the toolpath beside the scripts.
function(lay_out home)
  file(MAKE_DIRECTORY ${home}/WQIRO/SYSTEM ${home}/WQIRO/TEMP ${home}/WQIRO/CONTROLS)
  file(COPY_FILE ${FIXTURES}/faults/CONFIG.INI ${home}/WQIRO/SYSTEM/CONFIG.INI)
  file(COPY_FILE ${JOB_CHECK} ${home}/WQIRO/WQIRO.EXE)
  file(COPY_FILE ${FIXTURES}/bad_input/part.nci ${BASE}/JOB.NCI)
  # Settings of an earlier session (their path names no file).
  string(REPEAT "A" 236 parameters)
  file(WRITE ${home}/zorb.prm "${parameters}")
endfunction()

function(write_session file faults key)
  # The dialog keeps working after the fault.
  set(after "")
  if(faults OR CONDITION)
    set(after "event 4 16 real 50\n")
  endif()
  write_run_session(${file} JOB.NCI "${faults}" "${key}" "${after}" "{work}WQIRO\\SYSTEM\\CONFIG.INI")
endfunction()

# Runs zorb-host in home on the scripts; the transcript goes to ${BASE}/transcript.txt.
function(play home)
  play_session(${HOST} ${home} ${ARGN})
  set(transcript "${transcript}" PARENT_SCOPE)
endfunction()

# Lines of Qiro's starts in home, once count of them are there (at most 30 s)
# and a moment more, so that a start too many shows.
function(starts_in home count out)
  set(lines "")
  foreach(i RANGE 150)
    if(EXISTS ${home}/WQIRO/STARTS.txt)
      file(STRINGS ${home}/WQIRO/STARTS.txt lines)
    endif()
    list(LENGTH lines n)
    if(n GREATER_EQUAL count)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.2)
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.5)
  set(lines "")
  if(EXISTS ${home}/WQIRO/STARTS.txt)
    file(STRINGS ${home}/WQIRO/STARTS.txt lines)
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(expect_starts home count)
  starts_in(${home} ${count} lines)
  list(LENGTH lines n)
  if(NOT n EQUAL count)
    fail_row("Qiro was started ${n} times, expected ${count}: ${lines}")
  endif()
  foreach(line IN LISTS lines)
    if(NOT line STREQUAL "complete")
      fail_row("Qiro was started on a job that is not complete: ${line}")
    endif()
  endforeach()
endfunction()

# The checks of the transcript of sessions that the host played.
function(check_transcript sessions_with_fault)
  # The host notes a session that left the current directory elsewhere.
  string(REGEX MATCH "current directory left at [^\n]*" moved "${transcript}")
  if(moved)
    fail_row("${moved}")
  endif()
  string(REGEX MATCHALL "m_main returned" returned "${transcript}")
  list(LENGTH returned n_returned)
  if(n_returned EQUAL 0)
    fail_row("no session returned")
  endif()
  # What the user was told: the row's message once, or nothing; {home} and
  # {qiro} in it stand for the home directory and WQIRO as Windows names
  # them (Z: is / natively and under Wine).
  string(REPLACE "/" "\\" home_shown "Z:${home}")
  string(REPLACE "{home}" "${home_shown}" told_message "${MESSAGE}")
  string(REPLACE "{qiro}" "${home_shown}\\WQIRO" told_message "${told_message}")
  expect_told("${transcript}" "${told_message}")
  if(sessions_with_fault)
    string(FIND "${transcript}" "dialog item 4 (Stock size X) shows \"50\"" shown)
    if(shown EQUAL -1)
      fail_row("the dialog did not work after the fault")
    endif()
    if(CONFIG)
      string(REGEX MATCH "watched file [^\n]*CONFIG.INI: [a-z]+" watched "${transcript}")
      if(NOT watched MATCHES ": ${CONFIG}$")
        fail_row("CONFIG.INI after the fault: '${watched}', expected ${CONFIG}")
      endif()
    endif()
  endif()
endfunction()

# One fault: the faulty session, then one without the fault.
function(run_once faults)
  file(REMOVE_RECURSE ${BASE})
  file(MAKE_DIRECTORY ${BASE})
  set(home ${BASE}/home)
  if(CONDITION STREQUAL "long_home")
    # The home directory's path does not fit the run's 80 characters.
    set(home ${BASE}/h)
    string(LENGTH "${home}" length)
    math(EXPR pad "86 - ${length}")
    string(REPEAT "h" ${pad} more)
    set(home ${home}${more})
  elseif(CONDITION STREQUAL "long_wqiro")
    # Home fits, home\WQIRO does not (Windows paths are the native ones and Z:).
    set(home ${BASE}/h)
    string(LENGTH "${home}" length)
    math(EXPR pad "75 - ${length}")
    string(REPEAT "h" ${pad} more)
    set(home ${home}${more})
  endif()
  lay_out(${home})
  if(CONDITION STREQUAL "no_wqiro")
    file(REMOVE_RECURSE ${home}/WQIRO)
  elseif(CONDITION STREQUAL "not_a_program")
    file(WRITE ${home}/WQIRO/WQIRO.EXE "not a program\n")
  elseif(CONDITION STREQUAL "config_is_directory")
    file(REMOVE ${home}/WQIRO/SYSTEM/CONFIG.INI)
    file(MAKE_DIRECTORY ${home}/WQIRO/SYSTEM/CONFIG.INI)
  endif()
  write_session(${BASE}/fault.session "${faults}" "${KEY}")
  write_session(${BASE}/clean.session "" "")

  # The faulty session, then (the condition of the disk mended) a clean one.
  # Qiro runs on its own: the first session's Qiro must have read its job
  # before the next run rewrites it, so the starts are awaited in between.
  if(CONDITION STREQUAL "config_in_use")
    set(HOLD_COMMAND ${HOLD_FILE} WQIRO/SYSTEM/CONFIG.INI)
  endif()
  play(${home} ${BASE}/fault.session)
  set(HOLD_COMMAND "")
  check_transcript(1)
  if(CONDITION STREQUAL "config_in_use")
    # Tried again before the user was told, and left as it was.
    file(READ ${BASE}/trace.txt trace)
    string(REGEX MATCHALL "fopen\\([^\n]*CONFIG.INI\", \"r\\+\"\\) -> " tries "${trace}")
    list(LENGTH tries n_tries)
    if(n_tries LESS 2)
      fail_row("CONFIG.INI was tried ${n_tries} times, not again while it was in use")
    endif()
    file(READ ${home}/WQIRO/SYSTEM/CONFIG.INI now)
    file(READ ${FIXTURES}/faults/CONFIG.INI before)
    if(NOT now STREQUAL before)
      fail_row("CONFIG.INI changed while it was in use")
    endif()
  endif()
  # A failed run leaves no file half made beside the job's files.
  if(EXISTS ${home}/WQIRO)
    file(GLOB stray ${home}/WQIRO/TEMP/*.TMP ${home}/WQIRO/TEMP/*.OLD ${home}/WQIRO/SYSTEM/*.TMP)
    if(stray)
      fail_row("left behind: ${stray}")
    endif()
  endif()
  expect_starts(${home} ${STARTS})
  if(CONDITION MATCHES "^long_")
    set(home ${BASE}/home)
    lay_out(${home})
  elseif(CONDITION STREQUAL "no_wqiro")
    lay_out(${home})
  elseif(CONDITION STREQUAL "not_a_program")
    file(COPY_FILE ${JOB_CHECK} ${home}/WQIRO/WQIRO.EXE)
  elseif(CONDITION STREQUAL "config_is_directory")
    file(REMOVE_RECURSE ${home}/WQIRO/SYSTEM/CONFIG.INI)
    file(COPY_FILE ${FIXTURES}/faults/CONFIG.INI ${home}/WQIRO/SYSTEM/CONFIG.INI)
  endif()
  set(MESSAGE "")
  play(${home} ${BASE}/clean.session)
  check_transcript(0)
  math(EXPR total "${STARTS} + 1")
  expect_starts(${home} ${total})
endfunction()

if(NOT EACH)
  run_once("${FAULTS}")
  file(REMOVE_RECURSE ${BASE})
  return()
endif()

# Every write of one file fails in turn: count them in a run without faults.
file(REMOVE_RECURSE ${BASE})
file(MAKE_DIRECTORY ${BASE})
lay_out(${BASE}/home)
write_session(${BASE}/clean.session "" "")
play(${BASE}/home ${BASE}/clean.session)
file(READ ${BASE}/trace.txt trace)
string(REGEX MATCH "fclose\\(#[0-9]+ [^\n]*${EACH}\\) -> 0 after ([0-9]+) writes" counted "${trace}")
set(writes ${CMAKE_MATCH_1})
if(NOT writes GREATER 0)
  fail_row("no writes of ${EACH} in a run without faults")
endif()
message("${EACH}: ${writes} writes, each made to fail in turn")
foreach(n RANGE 1 ${writes})
  string(REPLACE "{N}" "${n}" faults "${FAULTS}")
  set(ROW_NAME "${ROW_NAME} (write ${n})")
  run_once("${faults}")
  string(REPLACE " (write ${n})" "" ROW_NAME "${ROW_NAME}")
endforeach()
file(REMOVE_RECURSE ${BASE})
