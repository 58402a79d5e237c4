// The DOS runtime's <stdlib.h>.
#ifndef DOSRT_STDLIB_H
#define DOSRT_STDLIB_H

#include <stddef.h>

#define EXIT_FAILURE 1

extern "C" {

// Ends the program; DOS keeps the low eight bits of the status.
[[noreturn]] void exit(int status);

void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *));

}

#endif
