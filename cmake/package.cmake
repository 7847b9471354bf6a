# The package a machinist or their CAM administrator installs:
# zorb-<version>-win32.zip with zorb.dll, the user's guide (USER.md and its
# pictures) and SHA256SUMS for the DLL. Only what is installed here goes in,
# so nothing built for testing does.
#   cmake --build --preset windows --target package
install(FILES $<TARGET_FILE:zorb> DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/USER.md DESTINATION .)
file(GLOB zorb_guide_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/images/*.svg)
install(FILES ${zorb_guide_pictures} DESTINATION images)
# The checksum of the DLL as it is packaged, in the format of sha256sum.
install(CODE [[
  set(zorb_package_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(SHA256 "${zorb_package_dir}/zorb.dll" zorb_dll_sum)
  message(STATUS "Installing: ${zorb_package_dir}/SHA256SUMS")
  file(WRITE "${zorb_package_dir}/SHA256SUMS" "${zorb_dll_sum}  zorb.dll\n")
]])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zorb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "zorb: prepares a job for Qiro from the CAM system")
set(CPACK_PACKAGE_FILE_NAME zorb-${PROJECT_VERSION}-win32)
# Unpacks into a folder of the package's name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
