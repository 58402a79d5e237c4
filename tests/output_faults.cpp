// Preloaded into a program (LD_PRELOAD), makes its standard output fail as
// a file system or a signal may. OUTPUT_FAULT names the fault:
//   close      close(1) closes it but fails with EIO, as NFS reports a full
//              disk when the file is closed;
//   nothing    write(1, ...) writes nothing and gives 0;
//   interrupt  SIGUSR1 gets a handler without SA_RESTART, so that the
//              signal, sent by the test, interrupts a write that a full pipe
//              holds up.
// FILE_FAULT=close makes the close of any other descriptor than 0, 1 and 2,
// a file the program opened, close it but fail with EIO, as a file system
// may when the file is closed. OUTPUT_WRITES=FILE appends the size of each
// write to standard output to FILE, a line each, so that a test sees how
// the output went out.
// Only the program's own calls are caught: the C library's stdio makes its
// calls inside the library.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

bool fault_is(const char *variable, const char *name)
{
	const char *fault = getenv(variable);
	return fault != nullptr && strcmp(fault, name) == 0;
}

// The call that this library stands in front of.
template <typename function> function next_call(const char *name)
{
	return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
}

void take_signal(int) {}

[[gnu::constructor]] void install_handler()
{
	if (!fault_is("OUTPUT_FAULT", "interrupt"))
		return;
	struct sigaction action = {};
	action.sa_handler = take_signal;
	sigemptyset(&action.sa_mask);
	sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace

extern "C" ssize_t write(int handle, const void *data, size_t size)
{
	static auto next = next_call<ssize_t (*)(int, const void *, size_t)>("write");
	if (handle == STDOUT_FILENO && size > 0 && fault_is("OUTPUT_FAULT", "nothing"))
		return 0;
	const char *log = getenv("OUTPUT_WRITES");
	if (handle == STDOUT_FILENO && log != nullptr && *log != '\0') {
		int file = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
		char line[32];
		int length = snprintf(line, sizeof line, "%zu\n", size);
		if (file < 0 || next(file, line, length) != length)
			abort();  // the test would read a wrong count
		next_call<int (*)(int)>("close")(file);
	}
	return next(handle, data, size);
}

extern "C" int close(int handle)
{
	static auto next = next_call<int (*)(int)>("close");
	int result = next(handle);
	bool fails = handle == STDOUT_FILENO ? fault_is("OUTPUT_FAULT", "close")
	             : handle > STDERR_FILENO && fault_is("FILE_FAULT", "close");
	if (result == 0 && fails) {
		errno = EIO;
		return -1;
	}
	return result;
}
