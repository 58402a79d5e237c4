// Reading a file as DOS text, in runs of whole pieces.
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
	long got = file_read(file->handle, fresh, file->capacity - left);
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

// Where the last line of text[0, length) begins: after its last line feed.
size_t last_line_start(const char *text, size_t length)
{
	while (length > 0 && text[length - 1] != '\n')
		length--;
	return length;
}

}  // namespace

bool open_text_file(text_file *file, const char *name, char *buffer, size_t size)
{
	// The scan reads whole blocks past the text, and those bytes it masks
	// off are still best defined.
	memset(buffer, 0, size);
	file->handle = file_open_read(name);
	file->at_end = false;
	file->buffer = buffer;
	file->capacity = size - scan_block;
	file->start = 0;
	file->end = 0;
	return file->handle >= 0;
}

int read_pieces(text_file *file, size_t limit, const char **run, size_t *length)
{
	for (;;) {
		const char *text = file->buffer + file->start;
		size_t left = file->end - file->start;
		size_t whole = left;
		if (!file->at_end) {
			// The last line may go on in the next read: of it, only the
			// pieces of limit bytes are whole. The text in hand starts at
			// a piece boundary, so without a line feed so does that line.
			size_t line = last_line_start(text, left);
			whole = line + (left - line) / limit * limit;
		}
		if (whole > 0) {
			*run = text;
			*length = whole;
			file->start += whole;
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
