// The files that the text reader and the programs need from the platform.
// The host implements them on POSIX, the Windows build on the C runtime's
// descriptors, each beside the calls that standard output needs of it
// (platform_output.h, for standard_output.h).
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

// Whether the named file is standard output itself: a word file that is
// also the output grows, or is overwritten, as it is read. Where the
// platform can't tell, as wine can't of a file that the Unix shell
// opened, it says no.
bool file_is_output(const char *name);

#endif
