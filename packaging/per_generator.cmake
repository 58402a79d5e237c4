# Read by CPack for each generator: the Debian package holds the host
# programs and their man pages, the ZIP the DOS programs and their README.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL host)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL dos)
endif()
