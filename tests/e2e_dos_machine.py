#!/usr/bin/python3
"""The DOS benchmark's emulator (bench/dos_machine.py) on programs whose
cost and answers are known: hand-assembled .COM images, counted one
instruction at a time, and DOS calls served as DOS serves them.

usage: e2e_dos_machine.py
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import dos_machine  # noqa: E402

EXIT = b"\xb4\x4c\xcd\x21"  # mov ah, 4Ch; int 21h: exit with AL
READ, WRITE = 0x3F, 0x40


def transfer(function, offset, count):
    """A read of standard input or a write of standard output, of count
    bytes at the offset: mov ah, FUNCTION; mov bx, HANDLE; mov cx, COUNT;
    mov dx, OFFSET; int 21h."""
    return (bytes([0xB4, function, 0xBB, 1 if function == WRITE else 0, 0, 0xB9])
            + count.to_bytes(2, "little") + b"\xba" + offset.to_bytes(2, "little") + b"\xcd\x21")


class Counting(unittest.TestCase):
    def test_loops_and_string_moves(self):
        moves = b"\xbe\x00\x01\xbf\x00\x02"  # mov si, 100h; mov di, 200h
        cases = [
            ("loop five times", b"\xb9\x05\x00\xe2\xfe", 1 + 5),      # mov cx, 5; loop $
            ("rep movsb of 3 bytes", moves + b"\xb9\x03\x00\xf3\xa4", 2 + 1 + 3),
            ("rep movsb of nothing", moves + b"\xb9\x00\x00\xf3\xa4", 2 + 1 + 1),
            ("rep movsb entered by a jump", moves + b"\xb9\x02\x00\xeb\x00\xf3\xa4",
             2 + 1 + 1 + 2),                                         # jmp $+2 to it
        ]
        for what, program, count in cases:
            with self.subTest(what):
                run = dos_machine.run(program + b"\xb8\x07\x4c\xcd\x21")  # exit with 7
                self.assertEqual(run.status, 7)
                self.assertEqual(run.instructions, count + 2)
                self.assertEqual(run.calls, {"exit": 1})

    def test_a_return_ends_through_the_program_segment_prefix(self):
        run = dos_machine.run(b"\xc3")  # ret: to the int 20h at offset 0
        self.assertEqual((run.status, run.instructions), (0, 2))

    def test_bytes_over_the_bus(self):
        # Each instruction's bytes, a string instruction's once however
        # often it repeats, and the data read and written.
        cases = [
            ("no data", b"\xb0\x07", 2),                        # mov al, 7
            ("a byte read", b"\xa0\x00\x01", 3 + 1),            # mov al, [100h]
            ("a push and a pop", b"\x50\x58", 2 + 2 + 2),        # push ax; pop ax
            ("rep movsb of 3 bytes", b"\xbe\x00\x01\xbf\x00\x02\xb9\x03\x00\xf3\xa4",
             3 + 3 + 3 + 2 + 3 + 3),
        ]
        for what, program, moved in cases:
            with self.subTest(what):
                run = dos_machine.run(program + EXIT, count_bus=True)
                self.assertEqual(run.bus_bytes, moved + len(EXIT))
        self.assertIsNone(dos_machine.run(EXIT).bus_bytes)

    def test_the_lowest_stack(self):
        # SP goes from 1F0h to 1E8h in the call, below where int 21h
        # pushes its 6 bytes (1EAh); ret and a return from the program end
        # it without DOS.
        program = (b"\xbc\xf0\x01"      # mov sp, 1F0h
                   b"\xe8\x06\x00"      # call f
                   b"\xb0\x00" + EXIT +  # mov al, 0; exit
                   b"\x50\x53\x50"      # f: push ax; push bx; push ax
                   b"\x58\x5b\x58\xc3")  # pop ax; pop bx; pop ax; ret
        run = dos_machine.run(program, paragraphs=0x20, watch_stack=True)
        self.assertEqual((run.status, run.lowest_stack), (0, 0x1E8))
        run = dos_machine.run(b"\xbc\xf0\x01" + EXIT, paragraphs=0x20, watch_stack=True)
        self.assertEqual(run.lowest_stack, 0x1EA)
        self.assertIsNone(dos_machine.run(EXIT).lowest_stack)

    def test_a_program_that_runs_on_is_stopped(self):
        with self.assertRaises(dos_machine.ProgramFault):
            dos_machine.run(b"\xeb\xfe", max_instructions=1000)  # jmp $


class DosCalls(unittest.TestCase):
    def test_open_seek_read_and_write(self):
        # Opens F.TXT, finds its size with a seek to its end, goes back to
        # its start, reads 4 bytes, writes them to standard output and
        # ends with the low byte of the size.
        name_at, buffer_at = 0x140, 0x150
        program = (
            b"\xba" + name_at.to_bytes(2, "little") +  # mov dx, name
            b"\xb8\x00\x3d\xcd\x21"                      # open for reading
            b"\x89\xc3"                                  # mov bx, ax
            b"\xb8\x02\x42\x31\xc9\x31\xd2\xcd\x21"      # seek to the end
            b"\x89\xc6"                                  # mov si, ax: the size
            b"\xb8\x00\x42\x31\xc9\x31\xd2\xcd\x21"      # seek to the start
            b"\xb4\x3f\xb9\x04\x00\xba" + buffer_at.to_bytes(2, "little") +
            b"\xcd\x21"                                  # read 4 bytes
            b"\x89\xc1\xbb\x01\x00\xb4\x40\xcd\x21"      # write them to handle 1
            b"\x89\xf0" + EXIT)                          # mov ax, si; exit
        program += b"\0" * (name_at - 0x100 - len(program)) + b"F.TXT\0"
        run = dos_machine.run(program, files={"f.txt": b"abcdefghij" * 5})
        self.assertEqual((run.status, run.output, run.bytes_read), (50, b"abcd", 4))
        self.assertEqual(run.calls, {"open": 1, "seek": 2, "read": 1, "write": 1, "exit": 1})

    def test_reads_that_come_back_short(self):
        # Opens F.TXT and copies it to standard output through a buffer of
        # 8 bytes, a write for each read, until a read gets nothing: each
        # write shows what its read returned. A read never returns more
        # than short_reads says, nor nothing while the file holds more.
        name_at, buffer_at = 0x130, 0x140
        program = (
            b"\xba" + name_at.to_bytes(2, "little") +  # mov dx, name
            b"\xb8\x00\x3d\xcd\x21"                      # open for reading
            b"\x89\xc3"                                  # mov bx, ax
            b"\xb4\x3f\xb9\x08\x00\xba" + buffer_at.to_bytes(2, "little") +
            b"\xcd\x21"                                  # again: read 8 bytes
            b"\x85\xc0\x74\x0d"                          # test ax, ax; jz done
            b"\x53\x89\xc1\xbb\x01\x00"                  # push bx; mov cx, ax; mov bx, 1
            b"\xb4\x40\xcd\x21"                          # write them
            b"\x5b\xeb\xe5"                              # pop bx; jmp again
            b"\xb0\x00" + EXIT)                          # done: mov al, 0; exit
        program += b"\0" * (name_at - 0x100 - len(program)) + b"F.TXT\0"
        files = {"F.TXT": b"abcdefghij"}
        cases = [  # short_reads, what each read returned
            (None, [b"abcdefgh", b"ij"]),
            ([3, 1], [b"abc", b"d", b"efghij"]),
            ([1] * 20, [bytes([c]) for c in b"abcdefghij"]),
            (lambda number: 2 if number % 2 == 0 else None, [b"ab", b"cdefghij"]),
        ]
        for short_reads, writes in cases:
            with self.subTest(short_reads=short_reads):
                run = dos_machine.run(program, files=files, short_reads=short_reads)
                self.assertEqual((run.status, run.output, run.writes), (0, b"abcdefghij", writes))
                self.assertEqual(run.read_counts, [8] * (len(writes) + 1))
        with self.assertRaisesRegex(ValueError, "1 byte at least"):
            dos_machine.run(program, files=files, short_reads=[2, 0])

    def test_a_missing_file_sets_the_carry(self):
        program = (b"\xba\x10\x01\xb8\x00\x3d\xcd\x21"   # open the name at 110h
                   b"\xb0\x00\x73\x02\xb0\x02" + EXIT)   # AL 2 if carry
        program += b"\0" * (0x10 - len(program)) + b"NONE.TXT\0"
        self.assertEqual(dos_machine.run(program).status, 2)

    def test_device_information_and_the_memory_block(self):
        # Whether standard output is a device, in DL's bit 7, and the
        # segment past the block, from offset 2 of the program segment
        # prefix, less the program's own. The stack goes in the block: DOS
        # may leave it at the segment's top, past a small block.
        program = (b"\xbc\xf0\x01"                      # mov sp, 1F0h
                   b"\xb8\x00\x44\xbb\x01\x00\xcd\x21"  # ioctl: device information of handle 1
                   b"\xa1\x02\x00\x8c\xcb\x29\xd8"      # mov ax, [2]; mov bx, cs; sub ax, bx
                   b"\x80\xe2\x80\x08\xd0" + EXIT)      # and dl, 80h; or al, dl
        self.assertEqual(dos_machine.run(program, paragraphs=0x20).status, 0x20)
        self.assertEqual(dos_machine.run(program, paragraphs=0x20, output_is_device=True).status,
                         0xA0)


class Memory(unittest.TestCase):
    """The program's block and its segment bound what it may touch, as
    DOS and a 386 in real mode bound them."""

    STACK_IN_BLOCK = b"\xbc\xf0\x01"  # mov sp, 1F0h: in a block of 20h paragraphs

    def test_an_access_past_the_block_is_a_fault(self):
        cases = [
            ("the block's last byte", b"\xa0\xff\x01", None),            # mov al, [1FFh]
            ("the byte past it", b"\xa0\x00\x02", "past the block"),     # mov al, [200h]
            ("a word across its end", b"\xa1\xff\x01", "past the block"),  # mov ax, [1FFh]
            ("a write past it", b"\xa2\x00\x02", "past the block"),      # mov [200h], al
            ("code past it", b"\xe9\xfd\x00", "code past the block"),    # jmp 200h
            # What DOS reads or writes for the program.
            ("a read into its last byte", transfer(READ, 0x1FF, 1), None),
            ("a read into it and past", transfer(READ, 0x1FF, 2), "read of 2 bytes at 01FFh, past"),
            ("a write of its last byte", transfer(WRITE, 0x1FF, 1), None),
            ("a write of it and past", transfer(WRITE, 0x1FF, 2), "write of 2 bytes at 01FFh, past"),
            # DOS leaves SP at the segment's top, past a small block: a
            # call to DOS would push its return there.
            ("a stack past it", b"", "stack past the block"),
        ]
        for what, access, fault in cases:
            with self.subTest(what):
                program = (self.STACK_IN_BLOCK if access else b"") + access + EXIT
                if fault is None:
                    dos_machine.run(program, paragraphs=0x20)
                else:
                    with self.assertRaisesRegex(dos_machine.ProgramFault, fault):
                        dos_machine.run(program, paragraphs=0x20)

    def test_an_offset_past_ffffh_is_a_fault(self):
        # In real mode a 386 refuses an address of 32 bits past the
        # segment's end, and an access that runs across it.
        ebx = b"\x66\xbb"      # mov ebx, imm32
        al_at_ebx = b"\x67\x8a\x03"  # mov al, [ebx]
        cases = [
            ("offset FFFFh", ebx + (0xFFFF).to_bytes(4, "little") + al_at_ebx, True),
            ("offset 10000h", ebx + (0x10000).to_bytes(4, "little") + al_at_ebx, False),
            ("offset 100000h, past 1 MiB", ebx + (0x100000).to_bytes(4, "little") + al_at_ebx,
             False),
            ("a word at FFFFh", b"\xa1\xff\xff", False),           # mov ax, [FFFFh]
            ("a double word at FFFCh", b"\x66\xa1\xfc\xff", True),   # mov eax, [FFFCh]
            ("a double word at FFFDh", b"\x66\xa1\xfd\xff", False),
            ("a write by DOS of a byte at FFFFh", transfer(WRITE, 0xFFFF, 1), True),
            ("a write by DOS of 2 bytes at FFFFh", transfer(WRITE, 0xFFFF, 2), False),
            # ES a segment on: its offset 0 is the first byte past DS's.
            ("another segment", b"\x8c\xc8\x05\x00\x10\x8e\xc0"  # mov ax, cs; add ax, 1000h; mov es, ax
             b"\x26\xa0\x00\x00", True),                          # mov al, es:[0]
        ]
        for what, access, runs in cases:
            with self.subTest(what):
                program = access + b"\xb0\x07" + EXIT  # mov al, 7; exit
                if runs:
                    self.assertEqual(dos_machine.run(program).status, 7)
                else:
                    with self.assertRaisesRegex(dos_machine.ProgramFault, "offset past FFFFh"):
                        dos_machine.run(program)


class Processors(unittest.TestCase):
    def test_flags_as_each_processor_stores_them(self):
        # mov ax, VALUE; push ax; popf; pushf; pop ax; mov [200h], ax;
        # then writes the word at 200h to standard output. Bit 8, the trap
        # flag, is never set.
        def flags_after(value, processor):
            program = (b"\xb8" + value.to_bytes(2, "little") + b"\x50\x9d\x9c\x58\xa3\x00\x02"
                       b"\xb4\x40\xbb\x01\x00\xb9\x02\x00\xba\x00\x02\xcd\x21"
                       b"\xb0\x00" + EXIT)
            return int.from_bytes(dos_machine.run(program, processor=processor).output, "little")

        stored = {  # what PUSHF stores of 0000h, 7000h, F000h, 8000h and 0EFFh
            "8086": [0xF002, 0xF002, 0xF002, 0xF002, 0xFED7],
            "80186": [0xF002, 0xF002, 0xF002, 0xF002, 0xFED7],
            "286": [0x0002, 0x0002, 0x0002, 0x0002, 0x0ED7],
            "386": [0x0002, 0x7002, 0x7002, 0x0002, 0x0ED7],
            "386-v86": [0x3002, 0x7002, 0x7002, 0x3002, 0x3ED7],
        }
        for processor, wanted in stored.items():
            with self.subTest(processor):
                self.assertEqual([flags_after(value, processor)
                                  for value in (0x0000, 0x7000, 0xF000, 0x8000, 0x0EFF)],
                                 wanted)

    def test_instructions_each_processor_lacks(self):
        from_80186 = ("80186", "286", "386", "386-v86")
        from_286 = ("286", "386", "386-v86")
        only_386 = ("386", "386-v86")
        cases = [
            ("push 7; pop ax", b"\x6a\x07\x58", from_80186),
            ("push 7 with a segment prefix", b"\x2e\x6a\x07\x58", from_80186),
            ("shl ax, 2", b"\xc1\xe0\x02", from_80186),
            ("enter 0, 0; leave", b"\xc8\x00\x00\x00\xc9", from_80186),
            ("pusha; popa", b"\x60\x61", from_80186),
            ("smsw ax", b"\x0f\x01\xe0", from_286),
            ("movzx ax, al", b"\x0f\xb6\xc0", only_386),
            ("sete al", b"\x0f\x94\xc0", only_386),
            ("push eax; pop eax", b"\x66\x50\x66\x58", only_386),
            ("mov eax, [bx] with a 32-bit address", b"\x67\x66\x8b\x07", only_386),
            ("mov eax, cr0", b"\x0f\x20\xc0", ("386",)),
            ("lmsw ax", b"\x0f\x01\xf0", ("286", "386")),
            # A 486's, a Pentium's, and what no processor runs in real mode.
            ("bswap eax", b"\x66\x0f\xc8", ()),
            ("cpuid", b"\x0f\xa2", ()),
            ("cmove ax, bx", b"\x0f\x44\xc3", ()),
            ("sldt ax", b"\x0f\x00\xc0", ()),
            ("arpl ax, ax", b"\x63\xc0", ()),
        ]
        for what, code, runs_on in cases:
            for processor in dos_machine.PROCESSORS:
                with self.subTest(what, processor=processor):
                    program = code + b"\xb0\x07" + EXIT  # mov al, 7; exit
                    if processor in runs_on:
                        self.assertEqual(dos_machine.run(program, processor=processor).status, 7)
                    else:
                        with self.assertRaisesRegex(dos_machine.ProgramFault, "lacks"):
                            dos_machine.run(program, processor=processor)


if __name__ == "__main__":
    unittest.main(verbosity=2)
