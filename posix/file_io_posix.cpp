// File services of the host.
#include "file_io.h"
#include "platform_output.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most that a pipe on standard output is asked to grow to. Into a
// pipe of 1 MiB, with blocks that fit it, wordlint ran faster than into
// the 64 KiB that Linux gives a pipe; a larger one would take more of the
// memory that the system lets each user's pipes have.
constexpr size_t pipe_size_wanted = 1024 * 1024;
static_assert((pipe_size_wanted & (pipe_size_wanted - 1)) == 0, "the sizes asked for are halved");

// Where Linux tells the largest pipe that a program without privilege
// may ask for. A privileged program may have a larger one; this one
// keeps to the limit all the same.
constexpr char pipe_max_size_file[] = "/proc/sys/fs/pipe-max-size";
constexpr int decimal_base = 10;

// The largest pipe size up to `most` that the system lets a program
// without privilege ask for: `most` where it doesn't tell.
size_t pipe_size_allowed(size_t most)
{
	int file = open(pipe_max_size_file, O_RDONLY | O_CLOEXEC);
	if (file < 0)
		return most;
	char text[24];
	long got = file_read(file, text, sizeof text);
	bool closed = close(file) == 0;
	size_t allowed = 0;
	long digits = 0;
	for (; digits < got && text[digits] >= '0' && text[digits] <= '9' && allowed <= most; digits++)
		allowed = allowed * decimal_base + (text[digits] - '0');
	if (!closed || digits == 0 || allowed == 0 || allowed > most)
		return most;
	return allowed;
}

// Asks the pipe on standard output to grow to `wanted` bytes, a power of
// two, and while the system refuses for want of privilege (above its
// limit, or where the user's pipes hold all that it lets them), to half
// as much, down to its size; it never shrinks. Gives its size then, or 0
// where it doesn't tell.
size_t grow_pipe(size_t wanted)
{
	int size = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
	if (size < 0)
		return 0;
	for (size_t ask = wanted; ask > static_cast<size_t>(size); ask /= 2) {
		int grown = fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(ask));
		if (grown >= 0)
			return grown;
		if (errno != EPERM)
			break;
	}
	return size;
}

}  // namespace

int file_open_read(const char *name)
{
	int handle = open(name, O_RDONLY);
	if (handle < 0)
		return -1;
	// POSIX opens a directory for reading; DOS refuses to, and so do we.
	struct stat info;
	if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
		close(handle);
		return -1;
	}
	return handle;
}

long file_read(int handle, char *buffer, size_t size)
{
	// A signal that stops the read short is no fault of the file.
	ssize_t got;
	do
		got = read(handle, buffer, size);
	while (got < 0 && errno == EINTR);
	return got;
}

int file_close(int handle)
{
	return close(handle) == 0 ? 0 : -1;
}

size_t platform_write(int stream, const char *text, size_t length)
{
	for (;;) {
		ssize_t written = write(stream, text, length);
		if (written < 0 && errno == EINTR)
			continue;  // a signal came before any byte went out
		return written > 0 ? written : 0;
	}
}

bool platform_close_output()
{
	return close(STDOUT_FILENO) == 0;
}

// stdio's rule: a terminal gets each line at once, all else blocks.
bool platform_output_is_interactive()
{
	return isatty(STDOUT_FILENO);
}

// A pipe takes a write whole where it holds it whole, and its reader may
// take it in one read: the fewer the writes, the fewer times each side
// waits for the other. Asked for, a pipe grows; a file or a device gets
// the usual blocks.
size_t platform_output_block(size_t usual, size_t largest)
{
	struct stat output;
	if (fstat(STDOUT_FILENO, &output) != 0 || !S_ISFIFO(output.st_mode))
		return usual;
	// The largest power of two that the system allows, from a block up.
	const size_t allowed = pipe_size_allowed(pipe_size_wanted);
	size_t wanted = usual;
	while (wanted * 2 <= allowed)
		wanted *= 2;
	size_t pipe = grow_pipe(wanted);
	size_t block = usual;
	while (block < largest && block * 2 <= pipe)
		block *= 2;
	return block;
}

// A regular file grows under its reader, and a block device is overwritten
// as it is read; a terminal or a pipe may be both read and written without
// harm. A block device may have several names, each an inode of its own:
// what they share is the device's number (which a character device may
// have too).
bool file_is_output(const char *name)
{
	struct stat file, output;
	if (fstat(STDOUT_FILENO, &output) != 0 || stat(name, &file) != 0)
		return false;
	if (S_ISREG(output.st_mode))
		return file.st_dev == output.st_dev && file.st_ino == output.st_ino;
	if (S_ISBLK(output.st_mode))
		return S_ISBLK(file.st_mode) && file.st_rdev == output.st_rdev;
	return false;
}
