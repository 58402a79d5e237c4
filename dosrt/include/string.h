// The DOS runtime's <string.h>. The compiler may call the mem functions on
// its own, so they are here even where no program calls them.
#ifndef DOSRT_STRING_H
#define DOSRT_STRING_H

#include <stddef.h>

extern "C" {

size_t strlen(const char *text);
void *memchr(const void *data, int c, size_t length);
int memcmp(const void *a, const void *b, size_t length);
void *memmove(void *to, const void *from, size_t length);
void *memset(void *to, int c, size_t length);

// Four bytes a step, which a 386 copies in the time of one, then the bytes
// left over one a step. It is defined here, to be inlined where it is
// called: a copy of whole words of four then takes one instruction and a
// step a word. The compiler's own calls find it as well (gnu::used).
[[gnu::used, gnu::always_inline]] inline void *memcpy(void *to, const void *from, size_t length)
{
	void *out = to;
	size_t words = length / 4, rest = length % 4;
	asm volatile("rep movsl" : "+D"(out), "+S"(from), "+c"(words) : : "memory");
	if (rest != 0)
		asm volatile("rep movsb" : "+D"(out), "+S"(from), "+c"(rest) : : "memory");
	return to;
}

}

#endif
