// Reading a file in runs of its bytes.
#include "text_reader.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include "file_io.h"

namespace {

// The host's file cache holds a file in pages of this size: a read that
// ends on a page of the file copies whole pages, and costs less; and it
// copies fastest to the start of a cache line.
constexpr size_t file_page = 4096;
constexpr size_t cache_line = 64;

// Where in the buffer the bytes left over are best moved: to the front;
// or, in a buffer of pages, so that the fresh bytes after them begin a
// cache line.
size_t place_of_bytes_left(const text_file *file, size_t left)
{
	if (file->room - left < 2 * file_page)
		return 0;
	return -reinterpret_cast<uintptr_t>(file->buffer + left) % cache_line;
}

}  // namespace

bool open_text_file(text_file *file, const char *name, char *buffer, size_t room)
{
	file->handle = file_open_read(name);
	file->buffer = buffer;
	file->room = room;
	file->read_so_far = 0;
	file->at_end = false;
	return file->handle >= 0;
}

int read_text(text_file *file, text_bytes left, text_run *run)
{
	assert(left.length < file->room);
	if (file->at_end)
		return 0;
	size_t place = place_of_bytes_left(file, left.length);
	char *bytes = file->buffer + place;
	if (left.length > 0)
		memmove(bytes, left.bytes, left.length);

	char *fresh = bytes + left.length;
	size_t wanted = file->room - place - left.length;
	if (wanted >= 2 * file_page)
		wanted -= (file->read_so_far + wanted) % file_page;
	long got = file_read(file->handle, fresh, wanted);
	if (got < 0)
		return -1;
	if (got == 0) {
		file->at_end = true;
		if (left.length == 0)
			return 0;
	}
	file->read_so_far += got;
	*run = {bytes, left.length + got, got == 0};
	return 1;
}

int close_text_file(text_file *file)
{
	return file_close(file->handle);
}
