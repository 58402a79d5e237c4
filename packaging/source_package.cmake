# What CPack runs to fill the source package (cpack --config
# CPackSourceConfig.cmake, or make package_source): the project's sources,
# with their modes (sources.cmake), and nothing else.
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
copy_sources(${CPACK_WORDTOOLS_SOURCE_DIR} ${CMAKE_INSTALL_PREFIX})
