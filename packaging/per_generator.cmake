# Read by CPack for each generator: the Debian package holds the host
# programs, their man pages and documents; the ZIPs are the FreeDOS
# package and the Windows one, of those that the build makes.
#
# Every file in them is dated the release date, unless the environment
# gives a SOURCE_DATE_EPOCH of its own, so that two builds of one version
# make the same packages, byte for byte.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_WORDTOOLS_SOURCE_DATE_EPOCH})
endif()
if(CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
  set(CPACK_INSTALL_SCRIPTS ${CPACK_WORDTOOLS_SOURCE_SCRIPT})  # the source package
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL host)
  set(CPACK_POST_BUILD_SCRIPTS ${CPACK_WORDTOOLS_DEB_MEMBERS_SCRIPT})
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  if(NOT CPACK_WORDTOOLS_ZIP_COMPONENTS)
    message(FATAL_ERROR "No ZIP to make: the build makes neither the DOS nor the Windows programs")
  endif()
  set(CPACK_COMPONENTS_ALL ${CPACK_WORDTOOLS_ZIP_COMPONENTS})
endif()
