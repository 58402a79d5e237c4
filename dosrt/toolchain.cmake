# The DOS target: real-mode code for a 386, from the host's g++ with -m16,
# freestanding on the runtime in this folder. -m16 emits 32-bit code with
# operand-size prefixes, hence the 386. There is no C or C++ library: the
# runtime's own headers stand in for the C library, and nothing provides
# exceptions, RTTI, guarded statics, stack protection or unwind tables.
# All the code is our own and built alike, so its calls may pass their
# first three arguments in registers (-mregparm=3), and no debugger needs
# a frame pointer: both take less code.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)

set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -malign-data=abi -mpreferred-stack-boundary=2 -mregparm=3 \
-fomit-frame-pointer -ffreestanding -nostdinc -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie -Wl,--build-id=none")

# A test program can't link without the runtime: the compiler checks
# build a library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
