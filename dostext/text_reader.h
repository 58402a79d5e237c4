// Reading a file in runs of its bytes, as they are, through a buffer that
// the caller provides. The reader knows nothing of what the bytes mean:
// whoever takes a run tells, at the next read, which of its bytes are left
// over for the run after it, and the reader puts more of the file behind
// them.
#ifndef TEXT_READER_H
#define TEXT_READER_H

#include <stddef.h>

// Past the end of every run that the reader hands out, its buffer keeps
// this many bytes, which the run's taker may read and write, whatever
// they hold: a scan that reads whole blocks reads past the last one, and
// one may store a mark after the run for its loops to stop at.
constexpr size_t text_padding = 64;

// A reader's buffer: room for `room` bytes of the file, and the padding.
template <size_t room>
struct text_buffer {
	char bytes[room + text_padding];
};

// Bytes in a reader's buffer.
struct text_bytes {
	char *bytes;
	size_t length;
};

// What a read hands out: the bytes left over from the last run, then those
// just read behind them, with the padding after them; and whether the
// file has ended, so that no byte follows the run's.
struct text_run {
	char *bytes;
	size_t length;
	bool last;
};

struct text_file {
	int handle;
	char *buffer;
	size_t room;  // for the file's bytes, in front of the padding
	bool at_end;  // a read gave 0: there is no more to read
};

// Opens the named file, to be read through buffer[0, room + text_padding).
// Gives false when the file can't be opened.
bool open_text_file(text_file *file, const char *name, char *buffer, size_t room);

// Reads once more: hands out in *run the bytes `left` of the last run,
// moved to the front of the buffer, and the file's next bytes behind
// them, as many as the buffer holds, or as one read gives. `left` must
// leave room in the buffer for more. At the end of the file it hands out
// what is left, with `last` set, if anything is. Gives 1, 0 when nothing
// is left at the end of the file, or -1 on a read error.
int read_text(text_file *file, text_bytes left, text_run *run);

// Gives 0, or -1 when the close fails.
int close_text_file(text_file *file);

#endif
