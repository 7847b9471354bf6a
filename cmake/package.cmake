# The package a machinist or their CAM administrator installs:
# zorb-<version>-win32.zip with zorb.dll, the host definitions file (the
# dialog, texts and menu the CAM system must hold), the user's guide as HTML
# with its PNG pictures (and as Markdown) and SHA256SUMS for the DLL. Only
# what is installed here goes in, so nothing built for testing does.
#   cmake --preset package && cmake --build --preset package
# builds only this (no stand-ins, no tests); the windows preset's
# `--target package` makes the same zip after building everything.

# The guide as one HTML page (cmark-gfm, installed by scripts/setup.sh).
find_program(ZORB_CMARK_GFM cmark-gfm)
if(NOT ZORB_CMARK_GFM)
  message(FATAL_ERROR "cmark-gfm not found: it makes the guide's HTML for the package (bash scripts/setup.sh as root)")
endif()
set(zorb_guide_html ${CMAKE_BINARY_DIR}/guide/USER.html)
file(GLOB zorb_guide_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/images/*.png)
add_custom_command(OUTPUT ${zorb_guide_html}
  COMMAND ${CMAKE_COMMAND} -DCMARK=${ZORB_CMARK_GFM} -DMARKDOWN=${PROJECT_SOURCE_DIR}/docs/USER.md
    -DHTML=${zorb_guide_html} -P ${PROJECT_SOURCE_DIR}/cmake/guide_html.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/USER.md ${PROJECT_SOURCE_DIR}/cmake/guide_html.cmake
    ${PROJECT_SOURCE_DIR}/docs/host-definitions.txt ${zorb_guide_pictures}
  COMMENT "The user's guide as HTML (USER.html)")
add_custom_target(zorb_guide ALL DEPENDS ${zorb_guide_html})

install(FILES $<TARGET_FILE:zorb> DESTINATION .)
install(FILES ${zorb_guide_html} DESTINATION .)
install(FILES ${zorb_guide_pictures} DESTINATION images)
# The text files the administrator opens (in Notepad, say) with Windows'
# line ends, CR LF; the checksum of the DLL as it is packaged, in the format
# of sha256sum (whose -c takes CR LF lines too).
install(CODE "set(zorb_docs \"${PROJECT_SOURCE_DIR}/docs\")")
install(CODE [[
  set(zorb_package_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  foreach(zorb_text host-definitions.txt USER.md)
    file(READ "${zorb_docs}/${zorb_text}" zorb_content)
    string(REPLACE "\r\n" "\n" zorb_content "${zorb_content}")
    string(REPLACE "\n" "\r\n" zorb_content "${zorb_content}")
    message(STATUS "Installing: ${zorb_package_dir}/${zorb_text}")
    file(WRITE "${zorb_package_dir}/${zorb_text}" "${zorb_content}")
  endforeach()
  file(SHA256 "${zorb_package_dir}/zorb.dll" zorb_dll_sum)
  message(STATUS "Installing: ${zorb_package_dir}/SHA256SUMS")
  file(WRITE "${zorb_package_dir}/SHA256SUMS" "${zorb_dll_sum}  zorb.dll\r\n")
]])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zorb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "zorb: prepares a job for Qiro from the CAM system")
set(CPACK_PACKAGE_FILE_NAME zorb-${PROJECT_VERSION}-win32)
# Unpacks into a folder of the package's name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
