// What each platform's services give standard_output.cpp, which keeps
// standard output for the programs: the platform's own calls, which the
// programs don't make themselves.
#ifndef PLATFORM_OUTPUT_H
#define PLATFORM_OUTPUT_H

#include <stddef.h>

// The streams, as their descriptors.
constexpr int standard_output_stream = 1;
constexpr int standard_error_stream = 2;

// Writes some of text[0, length), a byte at least, to the stream, carrying
// on where a signal cut the write short before any byte went out. Gives
// the count of bytes written, or 0 where the write failed, as on a full
// disk.
size_t platform_write(int stream, const char *text, size_t length);

// Closes standard output. Gives false when the close fails.
bool platform_close_output();

// Whether the platform's own streams write each write to standard output
// at once, where somebody may be waiting for each line.
bool platform_output_is_interactive();

// The size of the blocks in which standard output is best written where
// it is not interactive: a power of two from `usual` to `largest`, both
// powers of two. Where standard output is a pipe that the platform can
// enlarge, it asks for a larger one first, and gives the largest block
// that the pipe then holds whole; a refusal leaves the pipe as it was.
// Elsewhere, and for a pipe of `usual` bytes or fewer, `usual`.
size_t platform_output_block(size_t usual, size_t largest);

#endif
