# Run by CPack when it has made the Debian package (CPACK_POST_BUILD_SCRIPTS).
# A .deb is an ar archive whose three members CPack writes from files of
# its own, with the modes that the umask gave those files: each member's
# header gets 0644, as the files inside have theirs, so that the package
# is the same under any umask. CMake writes no bytes in place, so dd does.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(mode_field ${package}.mode)
  file(WRITE ${mode_field} "100644  ")  # octal, padded with blanks to 8 bytes
  file(SIZE ${package} size)
  # A header of 60 bytes before each member: its name, time, owner, group,
  # mode (at 40) and size (at 48); a member of odd size is padded by one byte.
  set(at 8)  # past the archive's magic, "!<arch>\n"
  while(at LESS size)
    file(READ ${package} header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member's header at ${at}")
    endif()
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
      INPUT_FILE ${mode_field} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE ${mode_field})
endforeach()
