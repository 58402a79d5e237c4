// Reading a file in runs of its bytes.
#include "text_reader.h"

#include <assert.h>
#include <string.h>

#include "file_io.h"

bool open_text_file(text_file *file, const char *name, char *buffer, size_t room)
{
	file->handle = file_open_read(name);
	file->buffer = buffer;
	file->room = room;
	file->at_end = false;
	return file->handle >= 0;
}

int read_text(text_file *file, text_bytes left, text_run *run)
{
	assert(left.length < file->room);
	if (file->at_end)
		return 0;
	if (left.length > 0)
		memmove(file->buffer, left.bytes, left.length);
	long got = file_read(file->handle, file->buffer + left.length, file->room - left.length);
	if (got < 0)
		return -1;
	if (got == 0) {
		file->at_end = true;
		if (left.length == 0)
			return 0;
	}
	*run = {file->buffer, left.length + got, got == 0};
	return 1;
}

int close_text_file(text_file *file)
{
	return file_close(file->handle);
}
