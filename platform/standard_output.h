// Standard output and standard error, as the programs write them, on every
// platform. Standard output is written at once, or through a buffer that
// the program gives it, in whole blocks, where the platform's own streams
// would so write it: to a file, a pipe or any device but a terminal (on
// Windows the console), which gets each write at once. A block is of the
// size that the platform finds best for the output. The bytes are the
// same either way. A failure to write is kept, and told at the end.
#ifndef STANDARD_OUTPUT_H
#define STANDARD_OUTPUT_H

#include <stddef.h>

// Gives standard output buffer[0, largest_block + margin), to write in
// blocks of `block` bytes, or of up to `largest_block` where the platform
// finds that larger ones suit the output (platform_output_block), as a
// pipe it enlarged; both are powers of two. The margin is room past a
// block for the program's own copies (output_space). Before any write.
void buffer_output(char *buffer, size_t block, size_t largest_block, size_t margin);

// Writes text[0, length) to standard output, at once or through its
// buffer: an interrupted or short write is carried on, and a write of
// nothing is a failure. Gives false when a write failed; then what the
// buffer held is dropped, and not written again.
bool write_output(const char *text, size_t length);

// Where the program may put the next bytes of standard output itself, in
// its buffer, up to *end: at least the margin. output_added then takes
// them.
char *output_space(char **end);

// The bytes of the buffer up to end are standard output's next. Gives
// false when writing them failed.
bool output_added(const char *end);

// The end of standard output: writes what its buffer holds and closes it,
// whose close may be the first to report a full disk, and tells on
// standard error, whatever the run's status, when that or any write to it
// failed. Gives false then.
bool end_output();

// Writes text[0, length) to standard error, as far as it goes: nothing is
// to be done about a failure there.
void write_error(const char *text, size_t length);

#endif
