// wordlint: checks a word list, one word a line in the lower-case letters
// a to z alone, and prints every line that breaks the rule.
#include "wordlint.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dostext.h"
#include "file_io.h"

namespace {

constexpr const char *default_word_file = "word.lst";

constexpr int status_ok = 0;
constexpr int status_cannot_write = 1;
constexpr int status_cannot_open = 3;
constexpr int status_cannot_read = 4;
constexpr int status_cannot_close = 255;

static_assert(piece_limit > 0 && piece_limit < text_room, "a buffer holds pieces");

// The bad pieces, gathered to be written in blocks of report_block bytes:
// on the host, as large as a pipe holds, in one write() each; on DOS, where
// memory is small, a few KiB. To a terminal or another character device,
// where somebody may be waiting for them, they go out as they are found,
// those of each block of the scan together.
#ifdef DOS_TARGET
constexpr size_t report_block = 2048;
#else
constexpr size_t report_block = 64 * 1024;
#endif
constexpr size_t report_room = block_output_room(piece_limit);

struct report {
	size_t used;
	bool at_once;
	char text[report_block + report_room];
};

bool write_text(const char *text, size_t length)
{
	return write_output(text, length);
}

// A failure to write the string, here as anywhere, is told when the output
// is closed.
void write_string(const char *text)
{
	write_text(text, strlen(text));
}

// Writes what the report holds: all of it when it goes out at once, else
// its whole blocks, and keeps the rest.
bool write_report(report *out)
{
	size_t length = out->at_once ? out->used : out->used / report_block * report_block;
	if (!write_text(out->text, length))
		return false;
	out->used -= length;
	memmove(out->text, out->text + length, out->used);
	return true;
}

#ifndef NDEBUG
// Checks that test_word finds each piece of a report's text bad. A piece
// holds a line feed only at its end, and a lone line feed is never bad, so
// a line feed followed by another ends a piece that ended in one.
void assert_pieces_bad(const char *text, size_t length)
{
	for (size_t begin = 0; begin < length;) {
		size_t end = begin;
		while (text[end] != '\n')
			end++;
		if (end + 1 < length && text[end + 1] == '\n')
			end++;
		assert(!test_word(text + begin, end - begin));
		begin = end + 1;
	}
}
#endif

// Adds the bad pieces of a run, each followed by a line feed.
bool report_run(report *out, const char *run, size_t length)
{
	piece_scan scan;
	start_piece_scan(&scan, run, length, piece_limit, word_first, word_last);
	do {
		// Where they go out at once, room for just one block's pieces
		// makes the copy stop as soon as it has copied any.
		char *start = out->text + out->used;
		char *end = copy_pieces_outside(&scan, start,
		                                out->at_once ? start + report_room : out->text + sizeof out->text);
#ifndef NDEBUG
		assert_pieces_bad(start, end - start);
#endif
		out->used = end - out->text;
		if (out->used >= (out->at_once ? 1 : report_block) && !write_report(out))
			return false;
	} while (!scan_finished(&scan));
	return true;
}

// Closes standard output, whose close may be the first to report a full
// disk, and tells on standard error, whatever the run's status, when that
// or any write to it failed.
bool finish_output()
{
	if (close_output())
		return true;
	fputs("Cannot write output!\n", stderr);
	return false;
}

}  // namespace

int test_word(const char *piece, size_t length)
{
	for (size_t i = 0; i < length; i++) {
		unsigned char c = piece[i];
		if (!(is_word_byte(c) || c == '\n' || c == '\r'))
			return 0;
	}
	return 1;
}

int check_word_file(const char *name)
{
	// Not on the stack, which may be small (ulimit -s).
	static text_buffer<text_room> buffer;
	static report out;
	text_file file;
	if (!open_text_file(&file, name, piece_limit, &buffer)) {
		write_string("\a\a\aCannot open Wordfile!");
		finish_output();
		exit(status_cannot_open);
	}

	// The scan tests the pieces of a whole run at once, by the same rule
	// as test_word. Output that can't be written ends the reading.
	out.used = 0;
	out.at_once = output_is_device();
	bool written = true;
	const char *run;
	size_t run_length;
	int got = 0;
	while (written && (got = read_pieces(&file, &run, &run_length)) > 0)
		written = report_run(&out, run, run_length);
	written = written && write_text(out.text, out.used);
	if (got < 0)
		write_string("\a\a\aCannot read Wordfile!");
	bool closed = close_text_file(&file) == 0;
	written = finish_output();

	// The run's status, where each fault outweighs those before it.
	int status = status_ok;
	if (!written)
		status = status_cannot_write;
	if (!closed)
		status = status_cannot_close;
	if (got < 0)
		status = status_cannot_read;
	return status;
}

int main(int argc, char *argv[])
{
	const char *name = argc < 2 ? default_word_file : argv[1];
	// A report appended to its own word file would be read again, and
	// again: the file would grow without end.
	if (file_is_output(name)) {
		fputs("Wordfile is the output!\n", stderr);
		return status_cannot_open;
	}
	write_string("The following words test bad in the file ");
	write_string(name);
	write_string(":\n");
	return check_word_file(name);
}
