# Zips the project's sources (sources.cmake) into OUTPUT, from a copy with
# the modes that copy_sources gives them.
#
# usage: cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE -P sources_zip.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)

set(tree ${OUTPUT}.tree)
file(REMOVE_RECURSE ${tree})
copy_sources(${SOURCE_DIR} ${tree})
list(JOIN source_files "\n" file_list)
file(WRITE ${OUTPUT}.files "${file_list}\n")
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip --files-from=${OUTPUT}.files
  WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT}.files)
file(REMOVE_RECURSE ${tree})
