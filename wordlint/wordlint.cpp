// wordlint: checks a word list, one word a line in the lower-case letters
// a to z alone, and prints every line that breaks the rule.
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dostext.h"
#include "file_io.h"

int test_word(const char *piece, size_t length);

namespace {

constexpr const char *default_word_file = "word.lst";
constexpr size_t piece_limit = 59;  // characters one read yields at most

// The letters of a word; line ends belong to no word and break none.
constexpr unsigned char word_first = 'a';
constexpr unsigned char word_last = 'z';

constexpr int status_cannot_write = 1;
constexpr int status_cannot_open = 3;
constexpr int status_cannot_read = 4;
constexpr int status_cannot_close = 255;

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
	return fwrite(text, 1, length, stdout) == length;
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
		// Room for one block's pieces makes the copy stop after the first
		// block that has any.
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

}  // namespace

int test_word(const char *piece, size_t length)
{
	for (size_t i = 0; i < length; i++) {
		unsigned char c = piece[i];
		if (!((c >= word_first && c <= word_last) || c == '\n' || c == '\r'))
			return 0;
	}
	return 1;
}

// Prints every bad piece of the named file. Gives 0, status_cannot_close
// or status_cannot_read; ends the program when it can't be opened.
int check_word_file(const char *name)
{
	// Not on the stack, which may be small (ulimit -s).
	static char buffer[text_buffer_size];
	static report out;
	text_file file;
	if (!open_text_file(&file, name, buffer, sizeof buffer)) {
		printf("\a\a\aCannot open Wordfile!");
		exit(status_cannot_open);
	}

	// The scan tests the pieces of a whole run at once, by the same rule
	// as test_word.
	out.used = 0;
	out.at_once = output_is_device();
	bool written = true;
	const char *run;
	size_t run_length;
	int got = 0;
	while (written && (got = read_pieces(&file, piece_limit, &run, &run_length)) > 0)
		written = report_run(&out, run, run_length);
	// Output that can't be written ends the check; main reports it.
	written = written && write_text(out.text, out.used);

	int closed = close_text_file(&file);
	if (got < 0) {
		printf("\a\a\aCannot read Wordfile!");
		return status_cannot_read;
	}
	return closed == 0 ? 0 : status_cannot_close;
}

int main(int argc, char *argv[])
{
#ifndef DOS_TARGET
	// The report is written in blocks of its own: through stdio's buffer,
	// each would take two writes.
	setvbuf(stdout, nullptr, _IONBF, 0);
#endif
	const char *name = argc < 2 ? default_word_file : argv[1];
	// A report appended to its own word file would be read again, and
	// again: the file would grow without end.
	if (file_is_output(name)) {
		fputs("Wordfile is the output!\n", stderr);
		return status_cannot_open;
	}
	printf("The following words test bad in the file %s:\n", name);
	int status = check_word_file(name);
	if (status == 0 && (fflush(stdout) == EOF || ferror(stdout))) {
		fputs("Cannot write output!\n", stderr);
		return status_cannot_write;
	}
	return status;
}
