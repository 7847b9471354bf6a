# What the end-to-end tables share: a session script that chooses a toolpath
# and runs Qiro (the dialog's item 15), playing it, the check of what the
# user was told, and the row's failure. The caller sets EMULATOR, PLUGIN,
# BASE and ROW_NAME.

function(fail_row what)
  message(FATAL_ERROR "${ROW_NAME}: ${what}")
endfunction()

# Writes a session that takes the toolpath `nci` beside the script, meets the
# faults (script lines joined by "|"), runs Qiro, presses a key for the run's
# message when `key` is set, plays the lines `after` and closes the dialog.
# `watch`: a file whose fate the host reports at the session's end.
function(write_run_session file nci faults key after watch)
  set(text "nci-directory \"{script}\"\nnci-name JOB\nnci-extension .NCI\n")
  if(watch)
    string(APPEND text "watch ${watch}\n")
  endif()
  string(REPLACE "|" "\n" fault_lines "${faults}")
  if(fault_lines)
    string(APPEND text "${fault_lines}\n")
  endif()
  string(APPEND text "choose-file \"${nci}\"\ndialog zorb\nevent 15 16\n")
  if(key)
    string(APPEND text "key\n")
  endif()
  string(APPEND text "${after}close confirm\n")
  file(WRITE "${file}" "${text}")
endfunction()

# What the user was told in the transcript: `message` once, or (empty)
# nothing.
function(expect_told transcript message)
  # A host text may hold ";", which would split the list of what was told.
  string(REPLACE ";" "," transcript "${transcript}")
  string(REPLACE ";" "," message "${message}")
  string(REGEX MATCHALL "\n(prompt: |message 1)[^\n]*" told "\n${transcript}")
  list(LENGTH told n_told)
  if(message)
    if(NOT n_told EQUAL 1)
      fail_row("the user was told ${n_told} things, expected \"${message}\" once: ${told}")
    endif()
    string(FIND "${told}" "${message}" at)
    if(at EQUAL -1)
      fail_row("the user was told ${told}, expected \"${message}\"")
    endif()
  elseif(NOT n_told EQUAL 0)
    fail_row("the user was told ${told}, expected nothing")
  endif()
endfunction()

# zorb-host (the program `host`) plays the scripts in the directory `home`,
# started through HOLD_COMMAND (a program and its first arguments) when set,
# tracing every call into ${BASE}/trace.txt; the transcript goes to
# ${BASE}/transcript.txt and into `transcript`.
function(play_session host home)
  # Started in `home` rather than told its name: under Wine the host's
  # arguments pass through the ANSI code page, which may not hold it.
  execute_process(
    COMMAND ${EMULATOR} ${HOLD_COMMAND} ${host} --work . --transcript ${BASE}/transcript.txt --trace ${BASE}/trace.txt
            ${PLUGIN} ${ARGN}
    WORKING_DIRECTORY ${home}
    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
  file(READ ${BASE}/transcript.txt transcript)
  set(transcript "${transcript}" PARENT_SCOPE)
  if(NOT status EQUAL 0)
    message("${transcript}${errors}")
    fail_row("zorb-host exited with ${status}")
  endif()
endfunction()

# A tool block (definition 1013, change 1001) for a toolpath below.
function(tool_block out diameter number)
  set(${out} "1013\n0 ${diameter} 0. 1 0 0 0 0 ${number}\n1001\nT${number} 0 0 ${number} ${number} 0 0 0.5 0.5 0 0 0 0 0 0 0 0 0\n" PARENT_SCOPE)
endfunction()

# A small toolpath of a kind: good (one tool, a rapid and three feed
# moves), decoy (another tool, the feed moves only), rapids_only, drill (two
# holes drilled by feed to one depth: a box with no height), no_tool,
# many_tools (101 tool changes).
function(toolpath kind out)
  set(moves "1\n0 0. 0. 0. 10.\n1\n0 40. 0. -5. 10.\n1\n0 40. 30. -10. 10.\n")
  if(kind STREQUAL "good")
    tool_block(text 6. 1)
    set(text "${text}0\n0 0. 0. 10.\n${moves}")
  elseif(kind STREQUAL "decoy")
    tool_block(text 9. 7)
    set(text "${text}${moves}")
  elseif(kind STREQUAL "rapids_only")
    tool_block(text 6. 1)
    set(text "${text}0\n0 0. 0. 10.\n0\n0 40. 30. 10.\n")
  elseif(kind STREQUAL "drill")
    tool_block(text 6. 1)
    set(text "${text}0\n0 10. 10. 5.\n1\n0 10. 10. -12. 10.\n0\n0 10. 10. 5.\n0\n0 30. 20. 5.\n1\n0 30. 20. -12. 10.\n0\n0 30. 20. 5.\n")
  elseif(kind STREQUAL "no_tool")
    set(text "${moves}")
  elseif(kind STREQUAL "many_tools")
    set(text "")
    foreach(n RANGE 1 101)
      tool_block(block 2. ${n})
      string(APPEND text "${block}${moves}")
    endforeach()
  else()
    fail_row("no toolpath of the kind ${kind}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Qiro's report in the TEMP of the Qiro directory qiro, once complete (at
# most 60 s: Wine starts slowly); empty when none came.
function(await_report out qiro)
  set(report "")
  foreach(i RANGE 300)
    file(GLOB reports ${qiro}/TEMP/*.txt)
    if(reports)
      list(GET reports 0 report)
      file(READ ${report} text)
      if(text MATCHES "problems: [0-9]+\n$")
        break()
      endif()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.2)
  endforeach()
  set(${out} "${report}" PARENT_SCOPE)
endfunction()

# The report of a job Qiro found no problem in: waited for in the Qiro
# directory qiro, its text into out and its path into out_path; the row
# fails when none came (transcript tells why) or it has problems.
function(expect_clean_report out out_path qiro transcript)
  await_report(report ${qiro})
  if(NOT report)
    fail_row("Qiro wrote no report:\n${transcript}")
  endif()
  file(READ ${report} text)
  if(NOT text MATCHES "\nproblems: 0\n$")
    fail_row("Qiro found problems:\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
  set(${out_path} "${report}" PARENT_SCOPE)
endfunction()
