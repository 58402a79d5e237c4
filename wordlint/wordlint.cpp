// wordlint: checks a word list, one word a line in the lower-case letters
// a to z alone, and prints every line that breaks the rule.
#include <stdio.h>
#include <stdlib.h>

#include "dostext.h"

namespace {

constexpr const char *default_word_file = "word.lst";
constexpr size_t piece_limit = 59;  // characters one read yields at most

constexpr int status_cannot_write = 1;
constexpr int status_cannot_open = 3;
constexpr int status_cannot_read = 4;

// Prints a bad piece exactly as read, followed by a line feed.
bool print_piece(const char *piece, size_t length)
{
	return fwrite(piece, 1, length, stdout) == length && putchar('\n') != EOF;
}

}  // namespace

// Gives 1 when the piece holds nothing but the letters a to z and line
// ends, 0 otherwise.
int test_word(const char *piece, size_t length)
{
	for (size_t i = 0; i < length; i++) {
		unsigned char c = piece[i];
		if (!((c >= 'a' && c <= 'z') || c == '\n' || c == '\r'))
			return 0;
	}
	return 1;
}

// Prints every bad piece of the named file. Gives the result of closing
// it, or status_cannot_read; ends the program when it can't be opened.
int check_word_file(const char *name)
{
	char buffer[text_buffer_size];
	text_file file;
	if (!open_text_file(&file, name, buffer, sizeof buffer)) {
		printf("\a\a\aCannot open Wordfile!");
		exit(status_cannot_open);
	}

	const char *piece;
	size_t length;
	int got;
	while ((got = read_piece(&file, piece_limit, &piece, &length)) > 0) {
		// Output that can't be written ends the check; main reports it.
		if (!test_word(piece, length) && !print_piece(piece, length))
			break;
	}

	int closed = close_text_file(&file);
	if (got < 0) {
		printf("\a\a\aCannot read Wordfile!");
		return status_cannot_read;
	}
	return closed;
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
