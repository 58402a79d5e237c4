// Start-up of a DOS .COM program: DOS loads the image at offset 0x100 of
// the program segment, with CS = DS = ES = SS, the command tail in the
// program segment prefix at 0x80, and SP near the top of the segment.
#include <stdlib.h>

#include "command_line.h"
#include "dos.h"
#include "file_io.h"

int main(int argc, char *argv[]);

// The program segment prefix, at offset 0 (the linker script places it).
extern "C" const char program_segment_prefix[0x100];

// The top of the stack, which lies above .bss (the linker script).
extern "C" char stack_top[];

// Where the entry goes on: only its code calls it, which the compiler
// doesn't see.
extern "C" [[noreturn, gnu::used]] void start_program();

// The entry, first in the image. It runs on any processor of the 8086's
// line: the compiler's code needs a 386 (its 32-bit operations take
// prefixes that older ones read as other instructions), so the entry is
// written in the 8086's instructions alone until it knows.
//
// When little memory is free, DOS may give the program a block smaller
// than the segment, and some put SP at the block's top, others at the
// segment's even then. So before anything is stored the entry checks that
// the block holds the image, .bss and the stack (memory_paragraphs, from
// the linker script), and else ends with DOS's status for too little
// memory, its stack at the block's end; else it puts the stack above .bss.
// Either way the calls to DOS push their return into the block. Offset 2
// of the program segment prefix holds the segment just past the block.
//
// Then the processor: the bits 12 to 15 of FLAGS can't be cleared on an
// 8086 or an 80186, and can't be set on an 80286 in real mode; a 386 can
// do both. On one older than a 386 the program ends with a status of its
// own, 6.
//
// Then: the code is 32-bit code, so the high half of ESP must be clear,
// and DOS leaves the memory of .bss as it found it.
asm(R"(
	.pushsection .text.start, "ax", @progbits
	.code16
	.globl _start
_start:
	cld
	movw program_segment_prefix + 2, %dx
	movw %cs, %ax
	subw %ax, %dx
	cmpw $memory_paragraphs, %dx
	jb not_enough_memory
	movw $stack_top, %sp

	pushfw  # the flags as DOS left them, put back after the test
	pushfw
	popw %ax
	andw $0x0FFF, %ax
	pushw %ax
	popfw
	pushfw
	popw %ax
	andw $0xF000, %ax
	cmpw $0xF000, %ax
	je processor_too_old
	popw %ax
	pushw %ax
	orw $0xF000, %ax
	pushw %ax
	popfw
	pushfw
	popw %ax
	testw $0xF000, %ax
	jz processor_too_old
	popfw
	.code16gcc

	movl $stack_top, %esp
	movw $__bss_start, %di
	movw $__bss_end, %cx
	subw %di, %cx
	xorb %al, %al
	rep stosb
	jmp start_program

	.code16
processor_too_old:
	popfw
	movw $0x4C06, %si  # end with status 6
	movw $processor_too_old_text, %dx
	movw $processor_too_old_end - processor_too_old_text, %cx
	jmp end_at_start
not_enough_memory:
	movb $4, %cl  # the stack at the block's end, which DOS may not have put it at
	shlw %cl, %dx
	movw %dx, %sp
	movw $0x4C08, %si  # end with status 8, too little memory
	movw $not_enough_memory_text, %dx
	movw $not_enough_memory_end - not_enough_memory_text, %cx
end_at_start:
	movw $0x4000, %ax  # write to standard output
	movw $1, %bx
	int $0x21
	movw %si, %ax
	int $0x21
not_enough_memory_text:
	.ascii "Not enough memory!\r\n"
not_enough_memory_end:
processor_too_old_text:
	.ascii "This program needs a 386 or later!\r\n"
processor_too_old_end:
	.code16gcc
	.popsection
)");

namespace {

char arguments[tail_max + 1];
char *argv[1 + tail_max_args + 1];
char program_name[] = "";

}  // namespace

// What the program's block holds past the stack, up to the end of the
// segment, which is all that the program can reach: 16-bit arithmetic,
// where the end of the segment is 0. Offset 2 of the program segment
// prefix holds the segment just past the block, which the start-up has
// checked holds the stack.
size_t spare_memory(char **start)
{
	constexpr dos_word segment_paragraphs = 0x1000;
	dos_word segment;
	asm("movw %%cs, %0" : "=r"(segment));
	dos_word block_end_segment;
	__builtin_memcpy(&block_end_segment, program_segment_prefix + 2, sizeof block_end_segment);
	dos_word paragraphs = block_end_segment - segment;
	dos_word end = paragraphs >= segment_paragraphs ? 0 : paragraphs * 16;
	*start = stack_top;
	return static_cast<dos_word>(end - dos_offset(stack_top));
}

extern "C" [[noreturn]] void start_program()
{
	argv[0] = program_name;
	int argc = 1 + split_program_arguments(program_segment_prefix, arguments, argv + 1);
	exit(main(argc, argv));
}
