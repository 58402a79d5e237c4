// charorder: prints the characters of its one argument in ascending order
// of their byte values, repeats included, followed by a line end.
#include "charorder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int status_ok = 0;
constexpr int status_cannot_write = 1;
constexpr int status_usage = 2;

}  // namespace

int compare_bytes(const void *a, const void *b)
{
	unsigned char x = *static_cast<const unsigned char *>(a);
	unsigned char y = *static_cast<const unsigned char *>(b);
	return x < y ? -1 : x > y;
}

int main(int argc, char *argv[])
{
	if (argc != 2) {
		printf("\nform: charorder STRING\n");
		return status_usage;
	}

	// The argument is the program's own to change: sorting it where it
	// stands takes no copy and no limit on its length.
	char *text = argv[1];
	size_t length = strlen(text);
	qsort(text, length, 1, compare_bytes);

	if (fwrite(text, 1, length, stdout) != length || putchar('\n') == EOF ||
	    fflush(stdout) == EOF) {
		fputs("Cannot write output!\n", stderr);
		return status_cannot_write;
	}
	return status_ok;
}
