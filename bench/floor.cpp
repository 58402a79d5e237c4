// The floor under wordlint: reads FILE in blocks of 128 KiB, as wordlint
// does, and writes BYTES bytes to standard output in writes of 64 KiB,
// spread over the reading as wordlint's report is, with no scan at all.
//
// usage: floor FILE BYTES
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "file_io.h"
#include "standard_output.h"

namespace {

constexpr size_t read_size = 128 * 1024;
constexpr size_t write_size = 64 * 1024;

char buffer[read_size];

}  // namespace

int main(int argc, char *argv[])
{
	if (argc != 3) {
		fputs("usage: floor FILE BYTES\n", stderr);
		return 2;
	}
	// The host's own services write, as wordlint's do.
	struct stat info;
	int file = file_open_read(argv[1]);
	if (file < 0 || stat(argv[1], &info) != 0 || info.st_size == 0) {
		perror(argv[1]);
		return 1;
	}
	const unsigned long long to_write = strtoull(argv[2], nullptr, 10);
	const unsigned long long size = info.st_size;
	unsigned long long read_so_far = 0, written = 0;
	for (;;) {
		long count = file_read(file, buffer, read_size);
		if (count < 0) {
			perror(argv[1]);
			return 1;
		}
		read_so_far += count;
		// Whole writes as far as the reading has come; the rest at the end.
		unsigned long long due = count == 0 ? to_write : to_write * read_so_far / size;
		for (; due - written >= write_size || (count == 0 && due > written);) {
			size_t n = due - written < write_size ? due - written : write_size;
			if (!write_output(buffer, n))
				return 1;
			written += n;
		}
		if (count == 0)
			break;
	}
	return file_close(file) == 0 && end_output() ? 0 : 1;
}
