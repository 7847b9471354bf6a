# Builds the package as `cmake --build ... --target package` does (cpack on
# the build tree), unpacks it and checks what a machinist gets: zorb.dll, the
# user's guide with its pictures and SHA256SUMS, nothing else; the checksum;
# the DLL's exports and imports; its version resource.
# Variables: CPACK, CONFIG (CPackConfig.cmake), WORK (emptied first), VERSION,
# SOURCE (the source tree), DLL (the built zorb.dll), OBJDUMP, EMULATOR,
# FILE_VERSION.
function(fail what)
  message(FATAL_ERROR "package: ${what}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  fail("cpack failed:\n${output}${errors}")
endif()
set(name zorb-${VERSION}-win32)
set(zip ${WORK}/${name}.zip)
if(NOT EXISTS ${zip})
  fail("no ${name}.zip in ${WORK}:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("${zip} does not unpack")
endif()
set(top ${WORK}/unpacked/${name})

# Exactly the DLL, the guide, the pictures the guide shows and the checksums.
file(READ ${SOURCE}/docs/USER.md guide)
# (The links without their "]": a bracket would split a CMake list wrongly.)
string(REGEX MATCHALL "\\(images/[^)]+\\)" links "${guide}")
set(expected ${name}/SHA256SUMS ${name}/USER.md ${name}/zorb.dll)
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" picture "${link}")
  list(APPEND expected ${name}/${picture})
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT expected)
file(GLOB_RECURSE contents RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
list(SORT contents)
if(NOT contents STREQUAL expected)
  string(REPLACE ";" "\n  " contents "${contents}")
  string(REPLACE ";" "\n  " expected "${expected}")
  fail("the zip holds\n  ${contents}\nnot\n  ${expected}")
endif()

# The guide and its pictures as they are in the source tree.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${top}/USER.md ${SOURCE}/docs/USER.md RESULT_VARIABLE differ)
if(differ)
  fail("USER.md differs from docs/USER.md")
endif()
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" picture "${link}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${top}/${picture} ${SOURCE}/docs/${picture}
    RESULT_VARIABLE differ)
  if(differ)
    fail("${picture} differs from docs/${picture}")
  endif()
endforeach()

# SHA256SUMS in sha256sum's format, for the DLL that was built.
file(SHA256 ${top}/zorb.dll packed)
file(SHA256 ${DLL} built)
if(NOT packed STREQUAL built)
  fail("the packaged zorb.dll is not the built one")
endif()
file(READ ${top}/SHA256SUMS sums)
if(NOT sums STREQUAL "${packed}  zorb.dll\n")
  fail("SHA256SUMS reads \"${sums}\", not \"${packed}  zorb.dll\"")
endif()

# The DLL's five exports, only Windows system DLLs imported, its version.
execute_process(COMMAND bash ${SOURCE}/tests/scripts/check_exports.sh pe ${OBJDUMP} ${top}/zorb.dll
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 0)
  fail("the packaged zorb.dll's exports or imports are wrong")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DEMULATOR=${EMULATOR} -DFILE_VERSION=${FILE_VERSION}
    -DDLL=${top}/zorb.dll -DVERSION=${VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/check_version.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 0)
  fail("the packaged zorb.dll's version resource is wrong")
endif()
message("package: ${name}.zip holds ${contents}")
