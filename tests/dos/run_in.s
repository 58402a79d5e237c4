# RUNIN.COM: runs a DOS program in a memory block of exactly N paragraphs,
# so that a test can give a program the least memory it needs, or a
# paragraph less, under a real DOS.
#
#   RUNIN N NAME.COM [ARGUMENTS]
#
# It has DOS load the program without running it (EXEC, 4B01h), which
# gives a .COM program the largest free block, shrinks that block to N
# paragraphs and sets the segment past it in the program segment prefix,
# puts the stack at its top, as DOS does for a block under 64 KiB (or
# leaves it where DOS put it, for a whole segment), and starts the
# program, with its arguments and RUNIN's own standard handles. It ends
# with the program's exit status, or with 255 when DOS can't load the
# program or the block is smaller than N.
#
# In the 8086's instructions alone. Assembled by the tests (tests/e2e_dos.py):
#   as --32 -o run_in.o run_in.s
#   ld -m elf_i386 -Ttext 0x100 --oformat binary -o RUNIN.COM run_in.o
	.arch i8086  # which rejects any later instruction, and makes long jumps of its own
	.code16

# Puts back RUNIN's segment registers and stack, and keeps the flags.
	.macro restore_registers
	movw %cs, %bx
	cli
	movw %bx, %ss
	movw %cs:saved_sp, %sp
	sti
	movw %bx, %ds
	movw %bx, %es
	.endm

	.text
	.globl _start
_start:
	cld
	movw $stack_top, %sp

	# N, in decimal, and the name after it.
	movw $0x81, %si
	call skip_blanks
	xorw %bx, %bx
next_digit:
	movb (%si), %al
	subb $'0', %al
	cmpb $9, %al
	ja got_paragraphs
	incw %si
	xorb %ah, %ah
	xchgw %ax, %bx
	movw $10, %cx
	mulw %cx
	addw %ax, %bx
	jmp next_digit
got_paragraphs:
	movw %bx, paragraphs
	call skip_blanks
	movw $name, %di
copy_name:
	lodsb
	cmpb $' ', %al
	jbe name_copied
	stosb
	jmp copy_name
name_copied:
	movb $0, (%di)
	decw %si  # the blank or the carriage return after the name

	# The rest of the tail, from that blank on, is the program's tail.
	movw $tail_text, %di
	xorw %cx, %cx
copy_tail:
	lodsb
	stosb
	cmpb $'\r', %al
	je tail_copied
	incw %cx
	jmp copy_tail
tail_copied:
	movb %cl, tail_length

	# Keep only RUNIN's own memory, for the program to get the rest.
	movw $0x4A00, %ax
	movw $((end - _start + 0x100 + 15) >> 4), %bx
	int $0x21
	jc cannot_run

	# Load it. DOS may change every register but CS and IP, and makes
	# the program's segment prefix the current one.
	movw %cs, tail_segment
	movw %cs, fcb1_segment
	movw %cs, fcb2_segment
	movw %sp, saved_sp
	movw $0x4B01, %ax
	movw $name, %dx
	movw $parameters, %bx
	int $0x21
	restore_registers
	jc cannot_run
	movb $0x62, %ah
	int $0x21
	movw %bx, program

	# Its block: N paragraphs; the segment past it at offset 2.
	movw %bx, %es
	movw paragraphs, %bx
	movb $0x4A, %ah
	int $0x21
	jc cannot_start
	movw program, %ax
	addw paragraphs, %ax
	movw %ax, %es:2
	# Where it ends, DOS goes on at the program segment prefix's
	# offset 0Ah.
	movw $program_ended, %es:0x0A
	movw %cs, %es:0x0C

	# Its stack: the top of the block, with a word 0 for a return to its
	# offset 0, where the block is under a segment; else where DOS put
	# it, with AX's value for the start above it.
	movw initial_sp, %ax
	addw $2, %ax
	cmpw $0x1000, paragraphs
	jae stack_set
	movw paragraphs, %ax
	movb $4, %cl
	shlw %cl, %ax
	subw $2, %ax
	movw %ax, %di
	movw $0, %es:(%di)
stack_set:
	cli
	movw initial_ss, %ss
	movw %ax, %sp
	sti
	pushw initial_cs
	pushw initial_ip
	movw program, %ax
	movw %ax, %ds
	movw %ax, %es
	xorw %ax, %ax  # both drives of the command line valid
	lret

program_ended:
	restore_registers
	movb $0x4D, %ah  # the program's exit status, in AL
	int $0x21
	movb $0x4C, %ah
	int $0x21

cannot_start:
	movb $0x50, %ah  # RUNIN's own segment prefix the current one again
	movw %cs, %bx
	int $0x21
cannot_run:
	movw $0x4CFF, %ax
	int $0x21

# Moves SI past blanks and tabs.
skip_blanks:
	cmpb $' ', (%si)
	je 1f
	cmpb $'\t', (%si)
	jne 2f
1:	incw %si
	jmp skip_blanks
2:	ret

paragraphs: .word 0
program: .word 0  # its segment
saved_sp: .word 0
# DOS's parameters for EXEC: the environment to copy (0, RUNIN's), the
# command tail, the two FCBs of the program segment prefix; and, filled
# in by DOS, the program's first SS:SP and CS:IP.
parameters:
	.word 0
	.word tail_length
tail_segment: .word 0
	.word 0x5C
fcb1_segment: .word 0
	.word 0x6C
fcb2_segment: .word 0
initial_sp: .word 0
initial_ss: .word 0
initial_ip: .word 0
initial_cs: .word 0
tail_length: .byte 0
tail_text: .space 128
name: .space 128
	.space 256
stack_top:
end:
