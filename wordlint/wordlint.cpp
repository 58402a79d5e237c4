// wordlint: checks a word list, one word a line in the lower-case letters
// a to z alone, and prints every line that breaks the rule.
#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dostext.h"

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

// The bad pieces, gathered to be written in large blocks. Each is copied
// as one whole scan block, which costs less than a copy of its own length:
// the reader keeps that much readable past any piece, and the report keeps
// that much room past its end.
static_assert(piece_limit < scan_block, "a piece is copied as one block");

struct report {
	size_t used;
	char text[text_buffer_size + scan_block];
};

bool flush_report(report *out)
{
	size_t used = out->used;
	out->used = 0;
	return fwrite(out->text, 1, used, stdout) == used;
}

// Adds a bad piece exactly as read, followed by a line feed.
bool report_piece(report *out, const char *piece, size_t length)
{
	if (text_buffer_size - out->used < length + 1 && !flush_report(out))
		return false;
	memcpy(out->text + out->used, piece, scan_block);
	out->text[out->used + length] = '\n';
	out->used += length + 1;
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
	bool written = true;
	const char *run;
	size_t run_length;
	int got = 0;
	while (written && (got = read_pieces(&file, piece_limit, &run, &run_length)) > 0) {
		piece_scan scan;
		start_piece_scan(&scan, run, run_length, piece_limit, word_first, word_last);
		const char *piece;
		size_t length;
		while (written && next_piece_outside(&scan, &piece, &length)) {
			assert(!test_word(piece, length));
			written = report_piece(&out, piece, length);
		}
	}
	// Output that can't be written ends the check; main reports it.
	written = flush_report(&out) && written;

	int closed = close_text_file(&file);
	if (got < 0) {
		printf("\a\a\aCannot read Wordfile!");
		return status_cannot_read;
	}
	return closed == 0 ? 0 : status_cannot_close;
}

int main(int argc, char *argv[])
{
	const char *name = argc < 2 ? default_word_file : argv[1];
	printf("The following words test bad in the file %s:\n", name);
	int status = check_word_file(name);
	if (status == 0 && (fflush(stdout) == EOF || ferror(stdout))) {
		fputs("Cannot write output!\n", stderr);
		return status_cannot_write;
	}
	return status;
}
