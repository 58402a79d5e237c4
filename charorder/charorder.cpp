// charorder: prints the characters of its one argument in ascending order
// of their byte values, repeats included, followed by a line end.
#include <stdlib.h>
#include <string.h>

#include "standard_output.h"

namespace {

constexpr int status_ok = 0;
constexpr int status_cannot_write = 1;
constexpr int status_usage = 2;

constexpr char usage[] = "\nform: charorder STRING\n";
constexpr char line_end[] = "\n";

// Orders two bytes of the argument by their unsigned values: -1, 0 or 1.
int compare_bytes(const void *a, const void *b)
{
	unsigned char x = *static_cast<const unsigned char *>(a);
	unsigned char y = *static_cast<const unsigned char *>(b);
	return x < y ? -1 : x > y;
}

}  // namespace

int main(int argc, char *argv[])
{
	// A failure to write is told at the output's end.
	if (argc != 2) {
		write_output(usage, sizeof usage - 1);
		end_output();
		return status_usage;
	}

	// The argument is the program's own to change: sorting it where it
	// stands takes no copy and no limit on its length.
	char *text = argv[1];
	size_t length = strlen(text);
	qsort(text, length, 1, compare_bytes);

	write_output(text, length);
	write_output(line_end, sizeof line_end - 1);
	if (!end_output())
		return status_cannot_write;
	return status_ok;
}
