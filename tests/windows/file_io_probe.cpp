// Asks the Windows file services what a test can't see from outside a
// program, and prints their answers on standard error, in binary mode:
// "interactive I, output O\n", where I tells whether standard output is
// the console, which gets each write at once, and O whether FILE is
// standard output itself (1 or 0), then FILE's bytes exactly as file_read
// gives them.
//
// usage: file_io_probe FILE
// Exit status: 0, 3 if FILE can't be opened, 4 if a read fails, 255 if
// closing it fails.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "file_io.h"
#include "platform_output.h"

namespace {

constexpr int status_cannot_open = 3;
constexpr int status_cannot_read = 4;
constexpr int status_cannot_close = 255;
// Small, so that a file of a few bytes takes several reads.
constexpr size_t read_size = 5;

}  // namespace

int main(int argc, char *argv[])
{
	if (argc != 2)
		return status_cannot_open;
	_setmode(_fileno(stderr), _O_BINARY);
	fprintf(stderr, "interactive %d, output %d\n", platform_output_is_interactive(),
	        file_is_output(argv[1]));

	int handle = file_open_read(argv[1]);
	if (handle < 0)
		return status_cannot_open;
	char buffer[read_size];
	long got;
	while ((got = file_read(handle, buffer, sizeof buffer)) > 0)
		fwrite(buffer, 1, got, stderr);
	if (file_close(handle) != 0)
		return status_cannot_close;
	return got < 0 ? status_cannot_read : 0;
}
