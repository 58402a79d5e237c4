# FLAGS.COM: what PUSHF stores after POPF of each of five values, written
# to standard output, a word each, low byte first: 0000h, 7000h, F000h,
# 8000h and 0EFFh (all the flags but the trap flag). The processor and the
# mode it runs in decide what bits 12 to 15 hold (tests/e2e_dos_processors.py).
#
# In the 8086's instructions alone. Assembled as tests/dos/run_in.s says.
	.arch i8086  # which rejects any later instruction, and makes long jumps of its own
	.code16
	.text
	.globl _start
_start:
	pushfw  # the flags as DOS left them, put back at the end
	movw $values, %si
	movw $stored, %di
	movw $5, %cx
next_value:
	lodsw
	pushw %ax
	popfw
	pushfw
	popw %ax
	cld  # which 0EFFh set
	stosw
	loop next_value
	popfw
	movw $0x4000, %ax
	movw $1, %bx
	movw $stored - values, %cx
	movw $stored, %dx
	int $0x21
	movw $0x4C00, %ax
	int $0x21

values: .word 0x0000, 0x7000, 0xF000, 0x8000, 0x0EFF
stored: .space 10
