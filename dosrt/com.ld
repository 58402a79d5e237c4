/* A DOS .COM program: one flat image, loaded at offset 0x100 of its segment,
   which code, data, .bss and the stack share. The link gives an ELF file,
   so that unused sections can be collected; objcopy makes the image of it.

   What the segment holds, from its start:
   - 0x0000: the program segment prefix, DOS's, with the command tail at 0x80
     (dosrt/command_line.h);
   - 0x0100: the image: code, constants, data;
   - .bss, which the start-up clears: the command line split into arguments
     (dosrt/start.cpp: 128 bytes and 66 pointers), and wordlint's buffers of
     the least memory: 2 KiB of text and the scan's padding (text_room,
     wordlint/wordlint.h), and a report block of 2 KiB and the copy's
     margin (report_block, wordlint/wordlint.cpp);
   - the stack, stack_reserve bytes (the program's deepest use and a
     margin, dosrt/CMakeLists.txt), up to stack_top. The program needs its
     memory up to there, memory_paragraphs, which the start-up checks that
     DOS gave it;
   - the spare memory, from stack_top to the end of the program's block or
     of the segment, whichever comes first (spare_memory, dosrt/start.cpp):
     where it holds them, wordlint's larger buffers, 30 KiB of text and a
     report block of 16 KiB (wordlint/wordlint.cpp).
   A read or a write of DOS takes at most 32 KiB (dosrt/file_io_dos.cpp). */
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
	   also bounds each function's frame), with SP at their top. The
	   start-up checks that DOS gave the program the memory up to there;
	   what its block holds beyond, up to the end of the segment, is spare
	   memory for the program's buffers. */
	stack_top = ALIGN(__bss_end, 4) + stack_reserve;
	ASSERT(stack_top <= 0xFFFC, "image, .bss and stack too large for one segment")
	memory_paragraphs = (stack_top + 15) / 16;
	/DISCARD/ : { *(.eh_frame .eh_frame_hdr .comment .note .note.*) }
}
