// The file services that the text reader and wordlint need from the
// platform. The host implements them on POSIX, the DOS runtime on int 21h.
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

// Whether standard output is a terminal or another character device, where
// somebody may be waiting for each line.
bool output_is_device();

// Whether the named file is standard output itself: a word file that is
// also the output grows as it is read. DOS can't tell, and says no.
bool file_is_output(const char *name);

#endif
