// The string and memory functions. The compiler may call the mem
// functions on its own, after link-time optimization has looked for
// calls, so they are kept (gnu::used) for the linker to find.
#include <string.h>

size_t strlen(const char *text)
{
	const char *end = text;
	while (*end != '\0')
		end++;
	return end - text;
}

void *memchr(const void *data, int c, size_t length)
{
	const unsigned char *bytes = static_cast<const unsigned char *>(data);
	for (size_t i = 0; i < length; i++) {
		if (bytes[i] == static_cast<unsigned char>(c))
			return const_cast<unsigned char *>(bytes + i);
	}
	return nullptr;
}

[[gnu::used]] int memcmp(const void *a, const void *b, size_t length)
{
	const unsigned char *x = static_cast<const unsigned char *>(a);
	const unsigned char *y = static_cast<const unsigned char *>(b);
	for (size_t i = 0; i < length; i++) {
		if (x[i] != y[i])
			return x[i] < y[i] ? -1 : 1;
	}
	return 0;
}

[[gnu::used]] void *memcpy(void *to, const void *from, size_t length)
{
	return memmove(to, from, length);
}

[[gnu::used]] void *memmove(void *to, const void *from, size_t length)
{
	unsigned char *out = static_cast<unsigned char *>(to);
	const unsigned char *in = static_cast<const unsigned char *>(from);
	if (out < in) {
		for (size_t i = 0; i < length; i++)
			out[i] = in[i];
	} else {
		for (size_t i = length; i-- > 0;)
			out[i] = in[i];
	}
	return to;
}

[[gnu::used]] void *memset(void *to, int c, size_t length)
{
	unsigned char *out = static_cast<unsigned char *>(to);
	for (size_t i = 0; i < length; i++)
		out[i] = static_cast<unsigned char>(c);
	return to;
}
