# The Windows target: 64-bit console programs from MinGW-w64's g++,
# linked statically, so that they need no DLL but those that come with
# Windows itself (its C runtime, msvcrt.dll, among them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
