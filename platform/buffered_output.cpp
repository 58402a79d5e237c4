// Standard output through a buffer of the program's, written in whole
// blocks, or at once where the platform's own streams would, as to a
// terminal.
#include "buffered_output.h"

#include <string.h>

#include "file_io.h"
#include "platform_output.h"

namespace {

// The program's buffer and what it holds: fewer bytes than a block, once
// a write is done. Where each write goes out at once, a block is a byte.
struct output_buffer {
	char *text;
	size_t block, margin;
	size_t used;
} buffered;

// Writes the buffer's first `length` bytes, and keeps the rest at its
// start. What failed to go out is dropped, and not sent again.
bool write_held(size_t length)
{
	if (!write_output(buffered.text, length)) {
		buffered.used = 0;
		return false;
	}
	buffered.used -= length;
	memmove(buffered.text, buffered.text + length, buffered.used);
	return true;
}

}  // namespace

void buffer_output(char *buffer, size_t block, size_t margin)
{
	buffered = {buffer, platform_output_is_interactive() ? 1 : block, margin, 0};
}

bool write_buffered(const char *text, size_t length)
{
	if (buffered.block == 1)  // nothing is held
		return write_output(text, length);
	while (length > 0) {
		size_t part = buffered.block + buffered.margin - buffered.used;
		if (part > length)
			part = length;
		memcpy(buffered.text + buffered.used, text, part);
		text += part;
		length -= part;
		if (!output_added(buffered.text + buffered.used + part))
			return false;
	}
	return true;
}

char *output_space(char **end)
{
	*end = buffered.text + buffered.block + buffered.margin;
	return buffered.text + buffered.used;
}

bool output_added(const char *end)
{
	buffered.used = end - buffered.text;
	return buffered.used < buffered.block || write_held(buffered.used & ~(buffered.block - 1));
}

bool flush_output()
{
	return buffered.used == 0 || write_held(buffered.used);
}
