# Builds the package as `cmake --build ... --target package` does (cpack on
# the build tree), unpacks it and checks what a machinist gets: zorb.dll, the
# host definitions file, the user's guide as HTML with its PNG pictures (and
# as Markdown) and SHA256SUMS, nothing else; every link of the HTML guide
# leads somewhere in the package; the checksum; the DLL's exports and
# imports, that it is stripped, its version resource and that the guide
# names the version as Windows shows it.
# Variables: CPACK, CONFIG (CPackConfig.cmake), WORK (emptied first), VERSION,
# SOURCE (the source tree), DLL (the built zorb.dll), OBJDUMP, EMULATOR,
# FILE_VERSION.
cmake_minimum_required(VERSION 3.25)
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

# Exactly the DLL, the definitions, the guide, the pictures it shows and
# the checksums.
file(READ ${SOURCE}/docs/USER.md guide)
# (The links without their "]": a bracket would split a CMake list wrongly.)
string(REGEX MATCHALL "\\(images/[^)]+\\)" links "${guide}")
set(expected ${name}/SHA256SUMS ${name}/USER.html ${name}/USER.md ${name}/host-definitions.txt ${name}/zorb.dll)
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

# The Markdown guide and the definitions as they are in the source tree,
# with Windows' line ends (CR LF) for Notepad; the pictures as they are, PNG,
# which every browser shows.
# (file(READ) drops CRs: the comparison is byte for byte against the source
# written out with CR LF.)
foreach(file USER.md host-definitions.txt)
  file(READ ${SOURCE}/docs/${file} source_text)
  string(REPLACE "\n" "\r\n" source_text "${source_text}")
  file(WRITE ${WORK}/expected-${file} "${source_text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${top}/${file} ${WORK}/expected-${file}
    RESULT_VARIABLE differ)
  if(differ)
    fail("${file} is not docs/${file} with CR LF line ends")
  endif()
endforeach()
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\((.*)\\)$" "\\1" picture "${link}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${top}/${picture} ${SOURCE}/docs/${picture}
    RESULT_VARIABLE differ)
  if(differ)
    fail("${picture} differs from docs/${picture}")
  endif()
  file(READ ${top}/${picture} magic LIMIT 8 HEX)
  if(NOT magic STREQUAL "89504e470d0a1a0a")
    fail("${picture} is no PNG")
  endif()
endforeach()

# The HTML guide: every in-page link leads to an id of the page, every
# picture and other link to a file of the package.
file(READ ${top}/USER.html html)
if(NOT html MATCHES "^<!DOCTYPE html>.*<meta charset=\"utf-8\">.*</html>\n$")
  fail("USER.html is no whole HTML page")
endif()
string(REGEX MATCHALL " id=\"[^\"]*\"" ids "${html}")
string(REGEX MATCHALL "(href|src)=\"[^\"]*\"" html_links "${html}")
set(in_page 0)
foreach(link IN LISTS html_links)
  string(REGEX REPLACE "^(href|src)=\"(.*)\"$" "\\2" target "${link}")
  if(target MATCHES "^#(.*)$")
    math(EXPR in_page "${in_page} + 1")
    if(NOT " id=\"${CMAKE_MATCH_1}\"" IN_LIST ids)
      fail("USER.html links to ${target}, which is no id of the page")
    endif()
  elseif(NOT target MATCHES "^[a-z]+:" AND NOT EXISTS ${top}/${target})
    fail("USER.html links to ${target}, which is not in the package")
  endif()
endforeach()
if(in_page EQUAL 0 OR NOT html MATCHES "<img src=\"images/[a-z]+\\.png\"")
  fail("USER.html has no in-page link or no picture: was it made from docs/USER.md?")
endif()

# SHA256SUMS in sha256sum's format, for the DLL that was built.
file(SHA256 ${top}/zorb.dll packed)
file(SHA256 ${DLL} built)
if(NOT packed STREQUAL built)
  fail("the packaged zorb.dll is not the built one")
endif()
file(READ ${top}/SHA256SUMS sums HEX)
string(HEX "${packed}  zorb.dll\r\n" expected_sums)
if(NOT sums STREQUAL expected_sums)
  fail("SHA256SUMS is not \"${packed}  zorb.dll\" with CR LF")
endif()
find_program(SHA256SUM sha256sum)
if(SHA256SUM)
  execute_process(COMMAND ${SHA256SUM} -c SHA256SUMS WORKING_DIRECTORY ${top}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    fail("sha256sum -c SHA256SUMS does not take it:\n${output}${errors}")
  endif()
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

# Stripped: no symbols and no debug sections, which the static C++ runtime
# would otherwise bring along.
execute_process(COMMAND ${OBJDUMP} -h ${top}/zorb.dll RESULT_VARIABLE status OUTPUT_VARIABLE sections)
if(NOT status EQUAL 0 OR NOT sections MATCHES " \\.text ")
  fail("objdump -h cannot read the packaged zorb.dll")
endif()
if(sections MATCHES " (\\.debug[_a-z]*) ")
  fail("the packaged zorb.dll carries debug sections (${CMAKE_MATCH_1})")
endif()

# The guide names the version as the file's properties show it: File
# version in four numbers (1.0.0 is 1.0.0.0), Product version as the string.
include(${CMAKE_CURRENT_LIST_DIR}/four_part_version.cmake)
four_part_version("${VERSION}" four)
string(REGEX REPLACE "<[^>]*>" "" guide_text "${html}")
string(REGEX REPLACE "[ \n]+" " " guide_text "${guide_text}")
foreach(property "File version ${four}" "Product version ${VERSION}")
  string(REPLACE "." "\\." pattern "${property}")
  if(NOT guide_text MATCHES "${pattern}([^.0-9]|\\.[^0-9])")
    fail("USER.html does not name the version as Windows shows it: \"${property}\"")
  endif()
endforeach()
message("package: ${name}.zip holds ${contents}")
