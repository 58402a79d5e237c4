// File services of the host.
#include "file_io.h"
#include "platform_output.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
