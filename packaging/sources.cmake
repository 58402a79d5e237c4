# The project's sources, as the tree holds them: in a clone, the files that
# git tracks; in a tree without git, as one unpacked from a source package,
# every file in the project's folders and the files at the top named here,
# but for what Python leaves beside the tests. So what a build, a package
# or an editor leaves in the tree is no source.
#
# copy_sources(SOURCE_DIR DESTINATION) copies them into DESTINATION, each
# with a mode of its own and not the tree's, which a umask or an unpacking
# may have set: 0755 where its owner may run it (what git records of a
# file's mode), else 0644; folders 0755. It sets source_files to their
# names, sorted.
cmake_policy(VERSION 3.20)  # for the scripts of CPack and -P that include it
set(source_folders .ci bench charorder cmake docs dos dostext man packaging platform posix samples
  scripts tests windows wordlint)
set(source_top_files .gitignore CMakeLists.txt LICENSE README.md)

function(list_sources source_dir result)
  find_program(GIT git)
  if(GIT AND EXISTS ${source_dir}/.git)
    execute_process(COMMAND ${GIT} -c core.quotePath=off ls-files WORKING_DIRECTORY ${source_dir}
      OUTPUT_VARIABLE tracked COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" tracked "${tracked}")
    set(files)
    foreach(file IN LISTS tracked)
      if(file AND EXISTS ${source_dir}/${file})  # one deleted but not yet committed is gone
        list(APPEND files ${file})
      endif()
    endforeach()
  else()
    set(patterns)
    foreach(folder IN LISTS source_folders)
      list(APPEND patterns ${source_dir}/${folder}/*)
    endforeach()
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${source_dir} ${patterns})
    list(FILTER files EXCLUDE REGEX "(^|/)__pycache__/")
    list(APPEND files ${source_top_files})
  endif()
  list(SORT files)
  set(${result} ${files} PARENT_SCOPE)
endfunction()

function(copy_sources source_dir destination)
  list_sources(${source_dir} files)
  # Those that their owner may run, in one call: CMake can't ask a file's mode.
  execute_process(COMMAND find . -type f -perm -u+x WORKING_DIRECTORY ${source_dir}
    OUTPUT_VARIABLE runnable COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "(^|\n)\\./" "\\1" runnable "${runnable}")
  string(REPLACE "\n" ";" runnable "${runnable}")
  foreach(file IN LISTS files)
    cmake_path(GET file PARENT_PATH folder)
    file(MAKE_DIRECTORY ${destination}/${folder})
    file(COPY_FILE ${source_dir}/${file} ${destination}/${file} ONLY_IF_DIFFERENT)
  endforeach()
  file(CHMOD_RECURSE ${destination}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  foreach(file IN LISTS files)
    if(file IN_LIST runnable)
      file(CHMOD ${destination}/${file} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  set(source_files ${files} PARENT_SCOPE)
endfunction()
