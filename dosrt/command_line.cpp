// The DOS command line, split into the argument vector.
#include "command_line.h"

int split_command_tail(const char *tail, size_t length, char *text, char **argv, int max_args)
{
	int count = 0;
	bool quoted = false;
	char *argument = text;  // where the argument in progress begins
	char *out = text;
	for (size_t i = 0;; i++) {
		// A byte 0 ends the tail, as its end does: it would end any
		// argument it stood in.
		char c = i < length ? tail[i] : '\0';
		if (c == '\\' && i + 1 < length && tail[i + 1] == '"') {
			*out++ = '"';
			i++;
			continue;
		}
		if (!(c == '\0' || c == '"' || (!quoted && (c == ' ' || c == '\t')))) {
			*out++ = c;
			continue;
		}
		// The end of the argument in progress: an empty one is no
		// argument, and one beyond max_args is dropped.
		if (out != argument) {
			if (count < max_args) {
				*out++ = '\0';
				argv[count++] = argument;
			} else {
				out = argument;
			}
			argument = out;
		}
		if (c == '\0')
			break;
		quoted ^= c == '"';
	}
	argv[count] = nullptr;
	return count;
}

int split_program_arguments(const char *psp, char *text, char **argv)
{
	const char *tail = psp + tail_offset;
	size_t length = static_cast<unsigned char>(psp[tail_length_offset]);
	if (length > tail_max)
		length = tail_max;
	for (size_t i = 0; i < length; i++) {
		if (tail[i] == '\r') {
			length = i;
			break;
		}
	}
	return split_command_tail(tail, length, text, argv, tail_max_args);
}
