// Start-up of a DOS .COM program: DOS loads the image at offset 0x100 of
// the program segment, with CS = DS = ES = SS, the command tail in the
// program segment prefix at 0x80, and SP near the top of the segment.
#include <stdlib.h>

#include "command_line.h"
#include "dos.h"

int main(int argc, char *argv[]);

// The program segment prefix, at offset 0 (the linker script places it).
extern "C" const char program_segment_prefix[0x100];

// Where the entry goes on: only its code calls it, which the compiler
// doesn't see.
extern "C" [[noreturn, gnu::used]] void start_program();

// The entry, first in the image. When little memory is free, DOS may give
// the program a block smaller than the segment, with the stack at its top:
// then the stack would lie over .bss, so before anything is stored the
// entry checks that the block holds the image, .bss and the stack's
// reserve (memory_paragraphs, from the linker script), and else ends with
// DOS's status for too little memory. Offset 2 of the program segment
// prefix holds the segment just past the block.
//
// Then: the code is 32-bit code, so the high half of ESP must be clear,
// and DOS leaves the memory of .bss as it found it.
asm(R"(
	.pushsection .text.start, "ax", @progbits
	.globl _start
_start:
	cld
	movw program_segment_prefix + 2, %dx
	movw %cs, %ax
	subw %ax, %dx
	cmpw $memory_paragraphs, %dx
	jb not_enough_memory
	movzwl %sp, %esp
	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	jmp start_program

not_enough_memory:
	movw $0x4000, %ax  # write to standard output
	movw $1, %bx
	movw $not_enough_memory_end - not_enough_memory_text, %cx
	movw $not_enough_memory_text, %dx
	int $0x21
	movw $0x4C08, %ax  # end with status 8, too little memory
	int $0x21
not_enough_memory_text:
	.ascii "Not enough memory!\r\n"
not_enough_memory_end:
	.popsection
)");

namespace {

char arguments[tail_max + 1];
char *argv[1 + tail_max_args + 1];
char program_name[] = "";

}  // namespace

extern "C" [[noreturn]] void start_program()
{
	argv[0] = program_name;
	int argc = 1 + split_program_arguments(program_segment_prefix, arguments, argv + 1);
	open_streams();
	exit(main(argc, argv));
}
