// Ending the program, and the general sort.
#include <stdlib.h>

#include <assert.h>
#include <string.h>

#include "dos.h"
#include "file_io.h"

void exit(int status)
{
	dos_registers r = {dos_ax(dos_exit, status), 0, 0, 0};
	call_dos(r);
	__builtin_unreachable();
}

void assertion_failed(const char *condition)
{
	constexpr char failed[] = "Assertion failed: ";
	write_error(failed, sizeof failed - 1);
	write_error(condition, strlen(condition));
	write_error(LINE_END, sizeof LINE_END - 1);
	exit(EXIT_FAILURE);
}

namespace {

void swap_elements(char *a, char *b, size_t size)
{
	for (size_t i = 0; i < size; i++) {
		char c = a[i];
		a[i] = b[i];
		b[i] = c;
	}
}

// Lets the element at root sink in the heap base[0, count) until neither
// child is greater.
void sift_down(char *base, size_t root, size_t count, size_t size,
               int (*compare)(const void *, const void *))
{
	for (;;) {
		size_t child = 2 * root + 1;
		if (child >= count)
			return;
		if (child + 1 < count && compare(base + child * size, base + (child + 1) * size) < 0)
			child++;
		if (compare(base + root * size, base + child * size) >= 0)
			return;
		swap_elements(base + root * size, base + child * size, size);
		root = child;
	}
}

}  // namespace

// A heap sort: in place, without recursion, and O(n log n) for any input.
void qsort(void *base, size_t count, size_t size, int (*compare)(const void *, const void *))
{
	char *elements = static_cast<char *>(base);
	for (size_t root = count / 2; root-- > 0;)
		sift_down(elements, root, count, size, compare);
	for (size_t end = count; end > 1; end--) {
		swap_elements(elements, elements + (end - 1) * size, size);
		sift_down(elements, 0, end - 1, size, compare);
	}
}
