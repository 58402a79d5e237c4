// Reading a file as DOS text, in pieces of a line.
#include "dostext.h"

#include <string.h>

#include "file_io.h"

namespace {

constexpr char carriage_return = '\r';
constexpr char end_of_file_mark = 26;  // Ctrl-Z

// Drops every carriage return from text[0, length) and gives the length
// that is left.
size_t drop_carriage_returns(char *text, size_t length)
{
	char *first = static_cast<char *>(memchr(text, carriage_return, length));
	if (first == nullptr)
		return length;
	char *out = first;
	for (const char *in = first; in < text + length; in++) {
		*out = *in;
		out += *in != carriage_return;
	}
	return out - text;
}

// Reads more text behind what is left, after moving that to the front.
// Gives false on a read error.
bool refill(text_file *file)
{
	size_t left = file->end - file->start;
	memmove(file->buffer, file->buffer + file->start, left);
	file->start = 0;
	file->end = left;

	char *fresh = file->buffer + left;
	long got = file_read(file->handle, fresh, file->size - left);
	if (got < 0)
		return false;
	if (got == 0) {
		file->at_end = true;
		return true;
	}
	size_t length = got;
	const char *mark = static_cast<const char *>(memchr(fresh, end_of_file_mark, length));
	if (mark != nullptr) {
		length = mark - fresh;
		file->at_end = true;
	}
	file->end += drop_carriage_returns(fresh, length);
	return true;
}

}  // namespace

bool open_text_file(text_file *file, const char *name, char *buffer, size_t size)
{
	file->handle = file_open_read(name);
	file->at_end = false;
	file->buffer = buffer;
	file->size = size;
	file->start = 0;
	file->end = 0;
	return file->handle >= 0;
}

int read_piece(text_file *file, size_t limit, const char **piece, size_t *length)
{
	for (;;) {
		const char *text = file->buffer + file->start;
		size_t left = file->end - file->start;
		size_t span = left < limit ? left : limit;
		const char *line_feed = static_cast<const char *>(memchr(text, '\n', span));
		if (line_feed != nullptr)
			span = line_feed + 1 - text;
		if (line_feed != nullptr || left >= limit || (file->at_end && left > 0)) {
			*piece = text;
			*length = span;
			file->start += span;
			return 1;
		}
		if (file->at_end)
			return 0;
		if (!refill(file))
			return -1;
	}
}

int close_text_file(text_file *file)
{
	return file_close(file->handle);
}
