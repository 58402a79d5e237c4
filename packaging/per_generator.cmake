# Read by CPack for each generator: the Debian package holds the host
# programs, their man pages and documents; the ZIPs are the FreeDOS
# package and the Windows one, of those that the build makes.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL host)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  if(NOT CPACK_WORDTOOLS_ZIP_COMPONENTS)
    message(FATAL_ERROR "No ZIP to make: the build makes neither the DOS nor the Windows programs")
  endif()
  set(CPACK_COMPONENTS_ALL ${CPACK_WORDTOOLS_ZIP_COMPONENTS})
endif()
