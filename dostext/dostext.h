// Reading a file as DOS text, in pieces of a line.
//
// Text mode on DOS drops every carriage return and ends the file at the
// first Ctrl-Z. The reader applies these rules on every platform, so a
// word list reads the same wherever it is checked. It streams the file
// through a buffer that the caller provides, and hands out each piece as
// a view into that buffer: nothing is copied, and a byte 0 is a byte
// like any other.
#ifndef DOSTEXT_H
#define DOSTEXT_H

#include <stddef.h>

// The buffer a reader wants: large on the host, where it sets the speed;
// small on DOS, where code, data and stack share one 64 KiB segment.
#ifdef DOS_TARGET
constexpr size_t text_buffer_size = 2048;
#else
constexpr size_t text_buffer_size = 128 * 1024;
#endif

struct text_file {
	int handle;
	bool at_end;        // end of file or Ctrl-Z reached: no more reads
	char *buffer;
	size_t size;
	size_t start, end;  // buffer[start, end): text read but not handed out
};

// Opens the named file with buffer as its reading buffer. Gives false
// when the file can't be opened.
bool open_text_file(text_file *file, const char *name, char *buffer, size_t size);

// Hands out the next piece: the text up to and including the next line
// feed, but never more than limit bytes; the last line of the file needs
// no line feed. limit must be smaller than the buffer. Gives 1 and the
// piece, 0 at the end of the text, or -1 on a read error, which drops
// the piece it interrupted. Each piece stays valid until the next call.
int read_piece(text_file *file, size_t limit, const char **piece, size_t *length);

// Gives 0, or -1 when the close fails.
int close_text_file(text_file *file);

#endif
