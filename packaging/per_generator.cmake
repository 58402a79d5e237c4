# Read by CPack for each generator: the Debian package holds the host
# programs, their man pages and documents, the ZIP the FreeDOS package.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL host)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_COMPONENTS_ALL dos)
endif()
