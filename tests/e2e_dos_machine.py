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

    def test_a_stack_past_the_block_is_a_fault(self):
        # DOS puts SP at the segment's top, past a block of 20h paragraphs:
        # a call to DOS would push its return there.
        with self.assertRaises(dos_machine.ProgramFault):
            dos_machine.run(EXIT, paragraphs=0x20)
        with self.assertRaises(dos_machine.ProgramFault):
            dos_machine.run(b"\xa0\x00\x02" + EXIT, paragraphs=0x20)  # mov al, [200h]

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


class OlderProcessors(unittest.TestCase):
    def test_flags_bits_12_to_15(self):
        # pushf; pop ax; or ah, F0h; push ax; popf; pushf; pop ax;
        # mov al, ah; and al, F0h: exit with the bits that stayed set.
        program = b"\x9c\x58\x80\xcc\xf0\x50\x9d\x9c\x58\x88\xe0\x24\xf0" + EXIT
        for processor, bits in [("8086", 0xF0), ("80186", 0xF0), ("286", 0x00), ("386", 0x70)]:
            with self.subTest(processor):
                self.assertEqual(dos_machine.run(program, processor=processor).status, bits)

    def test_an_instruction_the_processor_lacks_is_a_fault(self):
        push_7 = b"\x6a\x07\x58"                  # push 7; pop ax: an 80186's
        push_eax = b"\x66\x50\x66\x58\xb0\x07"    # push eax; pop eax; mov al, 7: a 386's
        for program, runs_on, lacking in [(push_7, "80186", "8086"),
                                          (b"\x2e" + push_7, "80186", "8086"),
                                          (push_eax, "386", "286")]:
            with self.subTest(program.hex(" "), processor=lacking):
                self.assertEqual(dos_machine.run(program + EXIT, processor=runs_on).status, 7)
                with self.assertRaises(dos_machine.ProgramFault):
                    dos_machine.run(program + EXIT, processor=lacking)


if __name__ == "__main__":
    unittest.main(verbosity=2)
