// Prints the path of the scan that wordlint takes on the processor that
// runs this: avx2 where it has AVX2, BMI1, BMI2 and POPCNT, else ssse3
// where it has SSSE3 and POPCNT, else portable. Run under valgrind, it
// tells what valgrind's processor offers, which may be less than the
// machine's: the instruction counts of tests/instruction_count.py are
// those of that path.
#include <stdio.h>

int main()
{
	__builtin_cpu_init();
	const char *path = "portable";
	if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
	    && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"))
		path = "avx2";
	else if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"))
		path = "ssse3";
	puts(path);
	return 0;
}
