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
//   pipe-size GOT    the size of the pipe on standard output, asked for
//   pipe-size N GOT  a request that it be resized to N bytes
// GOT is the system's answer to wordlint: the size it gave, or -1 where it
// refused (or the output is no pipe). The floor fails where the system
// answers it otherwise, since wordlint's blocks follow the pipe's size.
//
// usage: floor FILE CALLS
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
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

bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

// Reads the numbers after a line's word, from `text`, each a field of its
// own, a space before it, into `numbers`, at most `most`; gives how many,
// or -1 where a field is other than a whole number, or one too many.
int read_numbers(const char *text, long long *numbers, int most)
{
	int count = 0;
	for (; *text == ' '; count++) {
		const char *field = text + 1;
		// strtoll would skip spaces and line ends before a number.
		if (count == most || !(is_digit(*field) || (*field == '-' && is_digit(field[1]))))
			return -1;
		char *end;
		errno = 0;
		numbers[count] = strtoll(field, &end, decimal_base);
		if (errno != 0 || (*end != ' ' && *end != '\n' && *end != '\0'))
			return -1;
		text = end;
	}
	return count;
}

// Makes the call of one line of CALLS, whose word is `word`, and
// `numbers` the `count` numbers after it.
bool make_call(int file, const char *word, size_t word_length, const long long *numbers, int count)
{
	auto is = [&](const char *name) {
		return word_length == strlen(name) && memcmp(word, name, word_length) == 0;
	};
	if ((is("read") || is("write")) && count == 1) {
		if (numbers[0] < 0 || static_cast<unsigned long long>(numbers[0]) > buffer_size) {
			fprintf(stderr, "a call of %lld bytes, not one the floor's buffer holds\n", numbers[0]);
			return false;
		}
		size_t size = numbers[0];
		if (is("write"))
			return write_all(buffer, size);
		ssize_t got;
		do
			got = read(file, buffer, size);
		while (got < 0 && errno == EINTR);
		return got >= 0 || fail("the word list");
	}
	if (is("pipe-size") && (count == 1 || count == 2)) {
		if (count == 2 && (numbers[0] < 0 || numbers[0] > INT_MAX)) {
			fprintf(stderr, "a pipe of %lld bytes, no size that fcntl takes\n", numbers[0]);
			return false;
		}
		int got = count == 1 ? fcntl(STDOUT_FILENO, F_GETPIPE_SZ)
		                     : fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(numbers[0]));
		if (got != numbers[count - 1]) {
			fprintf(stderr, "the system answered the floor's request of the pipe's size with %d,"
			        " wordlint's with %lld (-1: refused)\n", got, numbers[count - 1]);
			return false;
		}
		return true;
	}
	fprintf(stderr, "no such call: %.*s with %d numbers\n", static_cast<int>(word_length), word, count);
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
		long long numbers[2];
		int count = read_numbers(word_end, numbers, 2);
		if (count < 0) {
			fprintf(stderr, "%s: not a call: %.*s\n", argv[2], static_cast<int>(strcspn(line, "\n")), line);
			return 1;
		}
		if (!make_call(file, line, word_end - line, numbers, count))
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
