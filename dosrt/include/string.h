// The DOS runtime's <string.h>. The compiler may call the mem functions on
// its own, so they are here even where no program calls them.
#ifndef DOSRT_STRING_H
#define DOSRT_STRING_H

#include <stddef.h>

extern "C" {

size_t strlen(const char *text);
void *memchr(const void *data, int c, size_t length);
int memcmp(const void *a, const void *b, size_t length);
void *memcpy(void *to, const void *from, size_t length);
void *memmove(void *to, const void *from, size_t length);
void *memset(void *to, int c, size_t length);

}

#endif
