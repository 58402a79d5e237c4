// Standard output and standard error as every platform keeps them, on the
// calls that each platform's services give (platform_output.h).
#include "standard_output.h"

#include <assert.h>
#include <string.h>

#include "platform_output.h"

namespace {

// The program's buffer, where it gave one, and what it holds: fewer bytes
// than a block, once a write is done. Where each write goes out at once, a
// block is a byte; without a buffer, nothing is held.
struct output_buffer {
	char *text;
	size_t block, margin;
	size_t used;
} buffered = {nullptr, 1, 0, 0};

bool output_failed = false;  // by a write, for end_output to tell

// Writes all of text[0, length) to the stream.
bool write_all(int stream, const char *text, size_t length)
{
	while (length > 0) {
		size_t written = platform_write(stream, text, length);
		if (written == 0)
			return false;
		text += written;
		length -= written;
	}
	return true;
}

bool write_at_once(const char *text, size_t length)
{
	if (write_all(standard_output_stream, text, length))
		return true;
	output_failed = true;
	return false;
}

// Writes the buffer's first `length` bytes, and keeps the rest at its
// start. What failed to go out is dropped, and not sent again.
bool write_held(size_t length)
{
	if (!write_at_once(buffered.text, length)) {
		buffered.used = 0;
		return false;
	}
	buffered.used -= length;
	memmove(buffered.text, buffered.text + length, buffered.used);
	return true;
}

}  // namespace

void buffer_output(char *buffer, size_t block, size_t largest_block, size_t margin)
{
	// The whole blocks that the buffer holds are found by a mask.
	assert(buffered.used == 0 && block > 0 && block <= largest_block);
	assert((block & (block - 1)) == 0 && (largest_block & (largest_block - 1)) == 0);
	size_t chosen = platform_output_is_interactive() ? 1 : platform_output_block(block, largest_block);
	buffered = {buffer, chosen, margin, 0};
}

bool write_output(const char *text, size_t length)
{
	if (buffered.block == 1)  // nothing is held
		return write_at_once(text, length);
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
	assert(buffered.text != nullptr);
	*end = buffered.text + buffered.block + buffered.margin;
	return buffered.text + buffered.used;
}

bool output_added(const char *end)
{
	buffered.used = end - buffered.text;
	return buffered.used < buffered.block || write_held(buffered.used & ~(buffered.block - 1));
}

bool end_output()
{
	if (buffered.used > 0)
		write_held(buffered.used);
	bool closed = platform_close_output();
	if (closed && !output_failed)
		return true;
	constexpr char message[] = "Cannot write output!\n";
	write_error(message, sizeof message - 1);
	return false;
}

void write_error(const char *text, size_t length)
{
	write_all(standard_error_stream, text, length);
}
