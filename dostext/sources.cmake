# The reader's sources, for every build that links it: all of it but the
# file services, which each platform brings (file_io_posix.cpp on the
# host, the DOS runtime's file_io_dos.cpp on DOS).
set(dostext_sources
  ${CMAKE_CURRENT_LIST_DIR}/dostext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/piece_scan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/piece_scan_avx2.cpp)
