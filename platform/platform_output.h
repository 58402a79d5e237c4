// What each platform's services give the code of standard output that all
// of them share: standard_output.cpp, which keeps its failures, and
// buffered_output.cpp, which keeps a program's buffer. The platform's own
// calls, which the programs don't make themselves.
#ifndef PLATFORM_OUTPUT_H
#define PLATFORM_OUTPUT_H

#include <stddef.h>

// Writes text[0, length) to standard output, all of it: an interrupted or
// short write is carried on, and a write of nothing is a failure. Gives
// false on failure.
bool platform_write_output(const char *text, size_t length);

// Closes standard output. Gives false when the close fails.
bool platform_close_output();

// Whether the platform's own streams write each write to standard output
// at once, where somebody may be waiting for each line.
bool platform_output_is_interactive();

#endif
