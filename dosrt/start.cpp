// Start-up of a DOS .COM program: DOS loads the image at offset 0x100 of
// the program segment, with CS = DS = ES = SS, the command tail in the
// program segment prefix at 0x80, and SP near the top of the segment.
#include <stdlib.h>

#include "command_line.h"
#include "dos.h"

int main(int argc, char *argv[]);

// The program segment prefix, at offset 0 (the linker script places it).
extern "C" const char program_segment_prefix[0x100];

// The entry, first in the image: the code is 32-bit code, so the high half
// of ESP must be clear, and DOS leaves the memory of .bss as it found it.
asm(R"(
	.pushsection .text.start, "ax", @progbits
	.globl _start
_start:
	cld
	movzwl %sp, %esp
	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	jmp start_program
	.popsection
)");

namespace {

// The command tail in the program segment prefix: a length byte, then the
// characters, ended by a carriage return.
constexpr size_t tail_length_offset = 0x80;
constexpr size_t tail_offset = 0x81;
constexpr size_t tail_max = 127;

// Every argument takes a character and a separator, but the last.
constexpr int max_args = (tail_max + 1) / 2;

char arguments[tail_max + 1];
char *argv[1 + max_args + 1];
char program_name[] = "";

}  // namespace

extern "C" [[noreturn]] void start_program()
{
	const char *tail = program_segment_prefix + tail_offset;
	size_t length = static_cast<unsigned char>(program_segment_prefix[tail_length_offset]);
	if (length > tail_max)
		length = tail_max;
	for (size_t i = 0; i < length; i++) {
		if (tail[i] == '\r') {
			length = i;
			break;
		}
	}
	argv[0] = program_name;
	int argc = 1 + split_command_tail(tail, length, arguments, argv + 1, max_args);
	open_streams();
	exit(main(argc, argv));
}
