// The floor under wordlint: makes the calls that wordlint makes on a word
// list and on its standard output, and nothing else: the same reads of
// the list, writes and requests of the pipe's size, of the same sizes and
// in the same order, the bytes it writes taken from its reading buffer,
// with no scan at all. CALLS lists them, as bench/calls.py takes them from
// a trace of wordlint on the same list into the same kind of output, a
// line each:
//   read N       a read of up to N bytes of FILE
//   write N      N bytes of the buffer to standard output, in one write
//                (carried on where the system writes fewer)
//   pipe-size    the size of the pipe on standard output, asked for
//   pipe-size N  a request that it be resized to N bytes, which the
//                system may refuse as it may refuse wordlint's
//
// usage: floor FILE CALLS
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// As large as wordlint's largest block, and more than its reads.
constexpr size_t buffer_size = 1024 * 1024;
constexpr size_t calls_size = 16 * 1024 * 1024;
constexpr int decimal_base = 10;

char buffer[buffer_size];
char calls[calls_size];

bool fail(const char *what)
{
	perror(what);
	return false;
}

// Reads all of the file at path into calls, and ends it with a 0 byte.
bool read_calls(const char *path)
{
	int file = open(path, O_RDONLY);
	if (file < 0)
		return fail(path);
	size_t length = 0;
	ssize_t got;
	while ((got = read(file, calls + length, calls_size - 1 - length)) > 0)
		length += got;
	if (close(file) != 0 || got < 0)
		return fail(path);
	if (length == calls_size - 1) {
		fprintf(stderr, "%s: more calls than the floor holds\n", path);
		return false;
	}
	calls[length] = '\0';
	return true;
}

bool write_all(const char *text, size_t length)
{
	while (length > 0) {
		ssize_t written = write(STDOUT_FILENO, text, length);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return fail("standard output");
		text += written;
		length -= written;
	}
	return true;
}

// Makes the call of one line of CALLS, whose word is `word`, and `size`
// the number after it, or 0 where there is none.
bool make_call(int file, const char *word, size_t word_length, size_t size)
{
	auto is = [&](const char *name) {
		return word_length == strlen(name) && memcmp(word, name, word_length) == 0;
	};
	if ((is("read") || is("write")) && size > buffer_size) {
		fprintf(stderr, "a call of %zu bytes, more than the floor's buffer\n", size);
		return false;
	}
	if (is("read")) {
		ssize_t got;
		do
			got = read(file, buffer, size);
		while (got < 0 && errno == EINTR);
		return got >= 0 || fail("the word list");
	}
	if (is("write"))
		return write_all(buffer, size);
	if (is("pipe-size")) {
		// Refused or not, as wordlint's request was.
		if (size == 0)
			fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
		else
			fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(size));
		return true;
	}
	fprintf(stderr, "no such call: %.*s\n", static_cast<int>(word_length), word);
	return false;
}

}  // namespace

int main(int argc, char *argv[])
{
	if (argc != 3) {
		fputs("usage: floor FILE CALLS\n", stderr);
		return 2;
	}
	if (!read_calls(argv[2]))
		return 1;
	int file = open(argv[1], O_RDONLY);
	if (file < 0) {
		perror(argv[1]);
		return 1;
	}
	for (char *line = calls; *line != '\0';) {
		char *word_end = line + strcspn(line, " \n");
		size_t size = *word_end == ' ' ? strtoull(word_end + 1, nullptr, decimal_base) : 0;
		if (!make_call(file, line, word_end - line, size))
			return 1;
		line += strcspn(line, "\n");
		line += *line == '\n';
	}
	if (close(file) != 0) {
		perror(argv[1]);
		return 1;
	}
	// wordlint closes its standard output, and tells when that fails.
	if (close(STDOUT_FILENO) != 0) {
		perror("standard output");
		return 1;
	}
	return 0;
}
