// Preloaded into a program (LD_PRELOAD), makes its standard output fail as
// a file system or a signal may. OUTPUT_FAULT names the fault:
//   close      close(1) closes it but fails with EIO, as NFS reports a full
//              disk when the file is closed;
//   nothing    write(1, ...) writes nothing and gives 0;
//   interrupt  SIGUSR1 gets a handler without SA_RESTART, so that the
//              signal, sent by the test, interrupts a write that a full pipe
//              holds up;
//   first      the first write(1, ...) writes nothing and fails with EIO,
//              as a disk may fail a write once; the writes after it go
//              through;
//   eio        every write(1, ...) writes nothing and fails with EIO.
// FILE_FAULT=close makes the close of any other descriptor than 0, 1 and 2,
// a file the program opened, close it but fail with EIO, as a file system
// may when the file is closed. OUTPUT_WRITES=FILE appends the size of each
// write to standard output to FILE, a line each, followed by " failed"
// where the write wrote nothing, so that a test sees how the output went
// out. With READS_OF=PATH as well, each read of a descriptor open on that
// file (its device and inode) is logged there too, in its turn among the
// writes, as "read " and the count it gave, so that a test sees how far
// the program read the file and when. Each request to resize a pipe on
// standard output (fcntl F_SETPIPE_SZ) is logged as "grow " and the size
// asked for, followed by " failed" where it was refused.
// The system's pipes, without a change to its settings:
//   PIPE_SIZE_LIMIT=N  a request for a pipe on standard output of more
//              than N bytes fails with EPERM, as Linux refuses a program
//              without privilege a pipe above its limit (and any growth
//              where the user's pipes already hold all that they may);
//              0 refuses every request;
//   PIPE_MAX_SIZE=PATH  an open of /proc/sys/fs/pipe-max-size, where Linux
//              tells that limit, opens PATH instead.
// Only the program's own calls are caught: the C library's stdio makes its
// calls inside the library.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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

// Appends a line to the log that OUTPUT_WRITES names, if it names one:
// the prefix, the count, and " failed" where the call failed.
void log_call(const char *prefix, long count, bool failed)
{
	const char *log = getenv("OUTPUT_WRITES");
	if (log == nullptr || *log == '\0')
		return;
	static auto write_call = next_call<ssize_t (*)(int, const void *, size_t)>("write");
	static auto close_call = next_call<int (*)(int)>("close");
	int saved = errno;
	int file = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
	char line[48];
	int length = snprintf(line, sizeof line, "%s%ld%s\n", prefix, count, failed ? " failed" : "");
	if (file < 0 || write_call(file, line, length) != length)
		abort();  // the test would read a wrong count
	close_call(file);
	errno = saved;
}

// Whether the descriptor is open on the file that READS_OF names.
bool reads_watched(int handle)
{
	const char *path = getenv("READS_OF");
	struct stat watched, open_file;
	int saved = errno;
	bool found = path != nullptr && *path != '\0' && stat(path, &watched) == 0
	             && fstat(handle, &open_file) == 0 && watched.st_dev == open_file.st_dev
	             && watched.st_ino == open_file.st_ino;
	errno = saved;
	return found;
}

ssize_t logged_read(int handle, ssize_t got)
{
	if (reads_watched(handle))
		log_call("read ", got, got < 0);
	return got;
}

// Where Linux tells the largest pipe that a program without privilege
// may have.
constexpr char pipe_max_size_file[] = "/proc/sys/fs/pipe-max-size";

// The path that an open of `path` opens: the one that PIPE_MAX_SIZE names
// in place of the system's limit.
const char *opened_path(const char *path)
{
	const char *stand_in = getenv("PIPE_MAX_SIZE");
	if (stand_in != nullptr && *stand_in != '\0' && strcmp(path, pipe_max_size_file) == 0)
		return stand_in;
	return path;
}

// An fcntl call, as the system with PIPE_SIZE_LIMIT would answer it: a
// request to resize the pipe on standard output to more than the limit
// is refused for want of privilege, and each request is logged.
int resized_pipe(int handle, int command, void *argument, int (*next)(int, int, ...))
{
	if (handle != STDOUT_FILENO || command != F_SETPIPE_SZ)
		return next(handle, command, argument);
	long asked = static_cast<int>(reinterpret_cast<intptr_t>(argument));
	const char *limit = getenv("PIPE_SIZE_LIMIT");
	int result;
	if (limit != nullptr && *limit != '\0' && asked > strtol(limit, nullptr, 10)) {
		errno = EPERM;
		result = -1;
	} else {
		result = next(handle, command, argument);
	}
	log_call("grow ", asked, result < 0);
	return result;
}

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
	static bool written_once = false;
	if (handle != STDOUT_FILENO)
		return next(handle, data, size);
	ssize_t result;
	if (size > 0 && fault_is("OUTPUT_FAULT", "nothing")) {
		result = 0;
	} else if (size > 0 && (fault_is("OUTPUT_FAULT", "eio")
	                        || (fault_is("OUTPUT_FAULT", "first") && !written_once))) {
		errno = EIO;
		result = -1;
	} else {
		result = next(handle, data, size);
	}
	written_once = written_once || size > 0;
	log_call("", static_cast<long>(size), result <= 0 && size > 0);
	return result;
}

extern "C" ssize_t read(int handle, void *buffer, size_t size)
{
	static auto next = next_call<ssize_t (*)(int, void *, size_t)>("read");
	return logged_read(handle, next(handle, buffer, size));
}

// A build with _FORTIFY_SOURCE reads through this where it knows the
// buffer's size.
extern "C" ssize_t __read_chk(int handle, void *buffer, size_t size, size_t buffer_size);
extern "C" ssize_t __read_chk(int handle, void *buffer, size_t size, size_t buffer_size)
{
	static auto next = next_call<ssize_t (*)(int, void *, size_t, size_t)>("__read_chk");
	return logged_read(handle, next(handle, buffer, size, buffer_size));
}

// A variadic call's one argument past the command, where the command
// takes one: the C library's own calls read it as a pointer's width.
extern "C" int fcntl(int handle, int command, ...);
extern "C" int fcntl(int handle, int command, ...)
{
	static auto next = next_call<int (*)(int, int, ...)>("fcntl");
	va_list arguments;
	va_start(arguments, command);
	void *argument = va_arg(arguments, void *);
	va_end(arguments);
	return resized_pipe(handle, command, argument, next);
}

// The name of the same call where the program is built for 64-bit file
// offsets on any processor.
extern "C" int fcntl64(int handle, int command, ...);
extern "C" int fcntl64(int handle, int command, ...)
{
	static auto next = next_call<int (*)(int, int, ...)>("fcntl64");
	va_list arguments;
	va_start(arguments, command);
	void *argument = va_arg(arguments, void *);
	va_end(arguments);
	return resized_pipe(handle, command, argument, next);
}

extern "C" int open(const char *path, int flags, ...)
{
	static auto next = next_call<int (*)(const char *, int, ...)>("open");
	va_list arguments;
	va_start(arguments, flags);
	mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
	va_end(arguments);
	return next(opened_path(path), flags, mode);
}

extern "C" int open64(const char *path, int flags, ...);
extern "C" int open64(const char *path, int flags, ...)
{
	static auto next = next_call<int (*)(const char *, int, ...)>("open64");
	va_list arguments;
	va_start(arguments, flags);
	mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
	va_end(arguments);
	return next(opened_path(path), flags, mode);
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
