# Read by cpack before it makes a package: for the Debian package, the
# Depends field from dpkg-shlibdeps on the program and its window module as
# built.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_LINTROVA_DPKG_SHLIBDEPS)
  # dpkg-shlibdeps reads a debian/control in its working folder; an empty
  # one will do.
  set(work "${CPACK_LINTROVA_BINARY_DIR}/deb-depends")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "")
  execute_process(COMMAND "${CPACK_LINTROVA_DPKG_SHLIBDEPS}" -O ${CPACK_LINTROVA_ELF_FILES}
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  file(REMOVE_RECURSE "${work}")
  if(NOT status EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${errors}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
