# Reads the version resource of DLL as Windows does (FILE_VERSION, a Windows
# program, run through EMULATOR) and checks it against the project's VERSION:
# the fixed file and product versions and the strings the file's properties
# show.
execute_process(COMMAND ${EMULATOR} ${FILE_VERSION} ${DLL}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\r" "" output "${output}")
message("${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "no readable version resource in ${DLL}")
endif()

# 1.0.0 is 1.0.0.0 in the fixed, four-number form.
include(${CMAKE_CURRENT_LIST_DIR}/four_part_version.cmake)
four_part_version("${VERSION}" four)

foreach(line
    "file-version ${four}" "product-version ${four}" "file-type dll"
    "FileVersion ${VERSION}" "ProductVersion ${VERSION}" "ProductName zorb" "OriginalFilename zorb.dll")
  string(FIND "\n${output}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the version resource of ${DLL} lacks \"${line}\"")
  endif()
endforeach()
if(NOT output MATCHES "\nFileDescription [^(\n][^\n]*\n")
  message(FATAL_ERROR "the version resource of ${DLL} has no description")
endif()
