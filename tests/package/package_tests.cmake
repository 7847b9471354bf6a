# The release: zorb-host reports the version of the plug-in it loaded; on
# Windows, zorb.dll's version resource as Windows reads it, and the package
# unpacked and checked.
if(TARGET zorb-host)
  if(WIN32)
    set(version_source "version resource")
  else()
    set(version_source "this build's")
  endif()
  add_test(NAME host_reports_plugin_version
    COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DHOST=$<TARGET_FILE:zorb-host>
      -DPLUGIN=$<TARGET_FILE:zorb> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/host_reports_plugin_version
      -DVERSION=${PROJECT_VERSION} "-DSOURCE=${version_source}"
      -P ${CMAKE_CURRENT_LIST_DIR}/check_host_version.cmake)
  set_tests_properties(host_reports_plugin_version PROPERTIES TIMEOUT 120)
endif()

if(NOT WIN32)
  return()
endif()

add_executable(zorb_file_version ${CMAKE_CURRENT_SOURCE_DIR}/scripts/file_version.cpp)
target_link_libraries(zorb_file_version PRIVATE zorb_warnings version)

add_test(NAME version_resource
  COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DFILE_VERSION=$<TARGET_FILE:zorb_file_version> -DDLL=$<TARGET_FILE:zorb> -DVERSION=${PROJECT_VERSION}
    -P ${CMAKE_CURRENT_LIST_DIR}/check_version.cmake)
set_tests_properties(version_resource PROPERTIES TIMEOUT 120)

add_test(NAME package
  COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package -DVERSION=${PROJECT_VERSION} -DSOURCE=${PROJECT_SOURCE_DIR}
    -DDLL=$<TARGET_FILE:zorb> -DOBJDUMP=${ZORB_OBJDUMP} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DFILE_VERSION=$<TARGET_FILE:zorb_file_version>
    -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
set_tests_properties(package PROPERTIES TIMEOUT 300)
