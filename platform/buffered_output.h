// Standard output through a buffer of the program's, as the platform's own
// streams write it: in whole blocks to a file, a pipe or any device but a
// terminal (on Windows the console), where each write goes out at once.
// The bytes are the same either way; they go out with write_output
// (file_io.h), which keeps their failures.
#ifndef BUFFERED_OUTPUT_H
#define BUFFERED_OUTPUT_H

#include <stddef.h>

// Gives standard output buffer[0, block + margin), to write in blocks of
// `block` bytes, a power of two; the margin is room past a block for the
// program's own copies (output_space).
void buffer_output(char *buffer, size_t block, size_t margin);

// Adds text[0, length) to what standard output writes. Gives false when a
// write failed.
bool write_buffered(const char *text, size_t length);

// Where the program may put the next bytes of standard output itself, in
// the buffer, up to *end: at least the margin. output_added then takes
// them.
char *output_space(char **end);

// The bytes of the buffer up to end are standard output's next. Gives
// false when writing them failed.
bool output_added(const char *end);

// Writes what the buffer holds, as the end of the output.
bool flush_output();

#endif
