// charorder: prints the characters of its one argument in ascending order
// of their byte values, repeats included, followed by a line end.
#include "charorder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef DOS_TARGET
#include <errno.h>
#include <unistd.h>
#endif

namespace {

constexpr int status_ok = 0;
constexpr int status_cannot_write = 1;
constexpr int status_usage = 2;

constexpr char usage[] = "\nform: charorder STRING\n";

#ifdef DOS_TARGET
// The runtime's standard output is text mode, each line feed going out as
// CR LF, and takes a short write, one of nothing included, for an error.
bool write_output(const char *text, size_t length)
{
	return fwrite(text, 1, length, stdout) == length;
}

bool close_output()
{
	return fclose(stdout) == 0;
}
#else
// Writes all of text[0, length): an interrupted or short write is carried
// on. On Windows the C runtime's descriptor is in text mode, so each line
// feed goes out as CR LF, and write takes an unsigned int, which a command
// line of at most 32767 characters can't overflow.
bool write_output(const char *text, size_t length)
{
	while (length > 0) {
		ssize_t written = write(STDOUT_FILENO, text, length);
		if (written < 0 && errno == EINTR)
			continue;  // a signal came before any byte went out
		// A write of nothing would be tried again for ever.
		if (written <= 0)
			return false;
		text += written;
		length -= written;
	}
	return true;
}

bool close_output()
{
	return close(STDOUT_FILENO) == 0;
}
#endif

// Closes standard output, whose close may be the first to report a full
// disk, and tells on standard error, whatever the run's status, when that
// or an earlier write failed.
bool finish_output(bool written)
{
	written = close_output() && written;
	if (!written)
		fputs("Cannot write output!\n", stderr);
	return written;
}

}  // namespace

int compare_bytes(const void *a, const void *b)
{
	unsigned char x = *static_cast<const unsigned char *>(a);
	unsigned char y = *static_cast<const unsigned char *>(b);
	return x < y ? -1 : x > y;
}

int main(int argc, char *argv[])
{
	if (argc != 2) {
		finish_output(write_output(usage, sizeof usage - 1));
		return status_usage;
	}

	// The argument is the program's own to change: sorting it where it
	// stands takes no copy and no limit on its length.
	char *text = argv[1];
	size_t length = strlen(text);
	qsort(text, length, 1, compare_bytes);

	if (!finish_output(write_output(text, length) && write_output("\n", 1)))
		return status_cannot_write;
	return status_ok;
}
