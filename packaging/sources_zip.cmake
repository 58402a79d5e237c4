# Zips the project's sources into OUTPUT: every file in the folders and the
# files at the top named here, as the tree holds them. It needs no git, so
# a tree unpacked from a tarball zips the same as a clone; what Python
# leaves next to the tests is not a source.
#
# usage: cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE -P sources_zip.cmake
set(folders .ci bench charorder cmake dosrt dostext man packaging platform posix samples scripts tests windows wordlint)
set(top_files .gitignore CMakeLists.txt LICENSE README.md)

set(patterns)
foreach(folder IN LISTS folders)
  list(APPEND patterns ${SOURCE_DIR}/${folder}/*)
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${patterns})
list(FILTER files EXCLUDE REGEX "(^|/)__pycache__/")
list(APPEND files ${top_files})
list(SORT files)

cmake_path(GET OUTPUT PARENT_PATH output_dir)
file(MAKE_DIRECTORY ${output_dir})
list(JOIN files "\n" file_list)
file(WRITE ${OUTPUT}.files "${file_list}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip --files-from=${OUTPUT}.files
  WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT}.files)
