// Fuzzes the splitting of the DOS command tail: it must not crash or
// write past its buffers, every argument is non-empty, the arguments are
// never longer in all than the tail, and every blank or tab in a quoted
// part stays in an argument.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "command_line.h"
#include "fuzz_target.h"

namespace {

void check(bool condition)
{
	if (!condition)
		abort();
}

// The blanks and tabs of the tail, up to a byte 0, that stand in a quoted
// part.
size_t quoted_blanks(const char *tail, size_t length)
{
	size_t count = 0;
	bool quoted = false;
	for (size_t i = 0; i < length && tail[i] != '\0'; i++) {
		if (tail[i] == '\\' && i + 1 < length && tail[i + 1] == '"')
			i++;
		else if (tail[i] == '"')
			quoted = !quoted;
		else if (quoted && (tail[i] == ' ' || tail[i] == '\t'))
			count++;
	}
	return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const char *tail = reinterpret_cast<const char *>(data);
	// As large as the splitter may need, no more, so that AddressSanitizer
	// sees a write past either.
	int max_args = static_cast<int>(size / 2 + 1);
	std::vector<char> text(size + 1);
	std::vector<char *> argv(max_args + 1);
	int count = split_command_tail(tail, size, text.data(), argv.data(), max_args);

	check(count >= 0 && count <= max_args && argv[count] == nullptr);
	size_t total = 0, blanks = 0;
	for (int i = 0; i < count; i++) {
		size_t length = strlen(argv[i]);
		check(length > 0);
		total += length;
		for (size_t j = 0; j < length; j++)
			blanks += argv[i][j] == ' ' || argv[i][j] == '\t';
	}
	check(total <= size);
	check(blanks == quoted_blanks(tail, size));
	return 0;
}
