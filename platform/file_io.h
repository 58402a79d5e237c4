// The services that the text reader and the programs need from the
// platform: files, standard output and standard error. The
// host implements them on POSIX, the Windows build on the C runtime's
// descriptors; standard_output.cpp, on the calls that each of them gives
// it (platform_output.h), keeps standard output's failures for both, and
// buffered_output.cpp standard output's buffer, for a program that gives
// it one (buffered_output.h).
#ifndef FILE_IO_H
#define FILE_IO_H

#include <stddef.h>

// Opens a file for reading and gives its handle, or -1 when it can't be
// opened. A directory can't be opened: it is not a file to read.
int file_open_read(const char *name);

// Reads at most size bytes: gives their count, 0 at end of file, -1 on error.
long file_read(int handle, char *buffer, size_t size);

// Gives 0, or -1 when the close fails.
int file_close(int handle);

// Writes text[0, length) to standard output, all of it, with the
// platform's own call: an interrupted or short write is carried on, and a
// write of nothing is a failure. Gives false on failure. The programs end
// each line of their text in a line feed, which Windows' C runtime writes
// as CR LF.
bool write_output(const char *text, size_t length);

// Closes standard output, after which nothing is written to it. Gives
// false when the close fails, as a file system may report a failed write
// only then, or when any write_output before it failed: the end of a run
// tells of every fault of its output.
bool close_output();

// Writes text[0, length) to standard error, as far as it goes: nothing is
// to be done about a failure there.
void write_error(const char *text, size_t length);

// Closes standard output, whose close may be the first to report a full
// disk, and tells on standard error, whatever the run's status, when that
// or any write to it failed. Gives false then.
inline bool finish_output()
{
	if (close_output())
		return true;
	constexpr char message[] = "Cannot write output!\n";
	write_error(message, sizeof message - 1);
	return false;
}

// Whether the named file is standard output itself: a word file that is
// also the output grows, or is overwritten, as it is read. Where the
// platform can't tell, as wine can't of a file that the Unix shell
// opened, it says no.
bool file_is_output(const char *name);

#endif
