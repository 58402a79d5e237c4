// Prints the path of the scan that wordlint takes on the processor that
// runs this, as the scan itself chooses it: portable, ssse3, avx2 or
// avx512. Run under valgrind, it tells what valgrind's processor offers,
// which may be less than the machine's: the instruction counts of
// tests/instruction_count.py are those of that path.
#include <stdio.h>

#include "piece_scan.h"

int main()
{
	const char *names[] = {"portable", "ssse3", "avx2", "avx512"};
	static_assert(sizeof names / sizeof names[0] == sizeof every_scan_path / sizeof every_scan_path[0],
	              "a name for each path");
	puts(names[static_cast<int>(fastest_scan_path())]);
	return 0;
}
