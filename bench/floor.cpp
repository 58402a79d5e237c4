// The floor under wordlint: reads FILE in blocks of 128 KiB, as wordlint
// does, and writes BYTES bytes to standard output in writes of 64 KiB,
// spread over the reading as wordlint's report is, with no scan at all.
//
// usage: floor FILE BYTES
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t read_size = 128 * 1024;
constexpr size_t write_size = 64 * 1024;

char buffer[read_size];

bool write_all(const char *data, size_t size)
{
	while (size > 0) {
		ssize_t done = write(STDOUT_FILENO, data, size);
		if (done <= 0)
			return false;
		data += done;
		size -= done;
	}
	return true;
}

}  // namespace

int main(int argc, char *argv[])
{
	if (argc != 3) {
		fputs("usage: floor FILE BYTES\n", stderr);
		return 2;
	}
	int file = open(argv[1], O_RDONLY);
	struct stat info;
	if (file < 0 || fstat(file, &info) != 0 || info.st_size == 0) {
		perror(argv[1]);
		return 1;
	}
	const unsigned long long to_write = strtoull(argv[2], nullptr, 10);
	const unsigned long long size = info.st_size;
	unsigned long long read_so_far = 0, written = 0;
	for (;;) {
		ssize_t got = read(file, buffer, read_size);
		if (got < 0) {
			perror(argv[1]);
			return 1;
		}
		read_so_far += got;
		// Whole writes as far as the reading has come; the rest at the end.
		unsigned long long due = got == 0 ? to_write : to_write * read_so_far / size;
		for (; due - written >= write_size || (got == 0 && due > written);) {
			size_t n = due - written < write_size ? due - written : write_size;
			if (!write_all(buffer, n))
				return 1;
			written += n;
		}
		if (got == 0)
			break;
	}
	return close(file) == 0 ? 0 : 1;
}
