/* A DOS .COM program: one flat image, loaded at offset 0x100 of its segment,
   which code, data, .bss and the stack share. The link gives an ELF file,
   so that unused sections can be collected; objcopy makes the image of it. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
	program_segment_prefix = 0;
	. = 0x100;
	.text : { KEEP(*(.text.start)) *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.data : { *(.data .data.*) }
	/* Nothing runs constructors before main. */
	.init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
	ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")
	.bss (NOLOAD) : {
		__bss_start = .;
		*(.bss .bss.* COMMON)
		__bss_end = .;
	}
	/* The stack: stack_reserve bytes above .bss (set by the build, which
	   also bounds each function's frame by it), with SP at their top. The
	   start-up checks that DOS gave the program the memory up to there;
	   what its block holds beyond, up to the end of the segment, is spare
	   memory for the program's buffers. */
	stack_top = ALIGN(__bss_end, 4) + stack_reserve;
	ASSERT(stack_top <= 0xFFFC, "image, .bss and stack too large for one segment")
	memory_paragraphs = (stack_top + 15) / 16;
	/DISCARD/ : { *(.eh_frame .eh_frame_hdr .comment .note .note.*) }
}
