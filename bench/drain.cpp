// The benchmark's reader: reads standard input to its end, a pipe's worth
// at a time into one buffer, and drops it, as a program that takes the
// output of another reads it, with nothing else to do.
#include <unistd.h>

namespace {

char buffer[1 << 20];

}  // namespace

int main()
{
	ssize_t got;
	while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
	}
	return got == 0 ? 0 : 1;
}
