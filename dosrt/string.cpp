// The string and memory functions, on the 8086's string instructions,
// which take a byte a step with no loop around them (memcpy, four bytes a
// step, is in <string.h>). DS and ES both hold the program's one segment,
// and the direction flag is clear, as the compiler's code expects. The
// compiler may call the mem functions on its own, after link-time
// optimization has looked for calls, so they are kept (gnu::used) for the
// linker to find.
#include <string.h>

size_t strlen(const char *text)
{
	const char *end = text;
	size_t count = ~size_t{0};
	asm("repne scasb" : "+D"(end), "+c"(count) : "a"(0), "m"(*(const char(*)[])text));
	return end - text - 1;
}

void *memchr(const void *data, int c, size_t length)
{
	if (length == 0)
		return nullptr;
	const unsigned char *at = static_cast<const unsigned char *>(data);
	bool found;
	asm("repne scasb"
	    : "+D"(at), "+c"(length), "=@ccz"(found)
	    : "a"(c), "m"(*(const unsigned char(*)[])data));
	return found ? const_cast<unsigned char *>(at - 1) : nullptr;
}

[[gnu::used]] int memcmp(const void *a, const void *b, size_t length)
{
	if (length == 0)
		return 0;
	const unsigned char *x = static_cast<const unsigned char *>(a);
	const unsigned char *y = static_cast<const unsigned char *>(b);
	asm("repe cmpsb"
	    : "+S"(x), "+D"(y), "+c"(length)
	    : "m"(*(const unsigned char(*)[])a), "m"(*(const unsigned char(*)[])b));
	return x[-1] < y[-1] ? -1 : x[-1] > y[-1];
}

// Copies from the last byte down where the copy lies above the original
// and overlaps it.
[[gnu::used]] void *memmove(void *to, const void *from, size_t length)
{
	char *out = static_cast<char *>(to);
	const char *in = static_cast<const char *>(from);
	if (out <= in || out >= in + length)
		return memcpy(to, from, length);
	out += length - 1;
	in += length - 1;
	asm volatile("std\n\trep movsb\n\tcld" : "+D"(out), "+S"(in), "+c"(length) : : "memory");
	return to;
}

[[gnu::used]] void *memset(void *to, int c, size_t length)
{
	void *out = to;
	asm volatile("rep stosb" : "+D"(out), "+c"(length) : "a"(c) : "memory");
	return to;
}
