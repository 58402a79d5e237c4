"""A DOS .COM program on an emulated x86 in real mode, with a small DOS of
its own: what the program prints, its exit status, and what it costs, in
instructions executed and DOS calls made.

The count is exact: the same on every machine and every run, where a time
under DOSBox moves with the host's load. Each instruction counts one,
whatever a real processor takes for it, and a string instruction with a
rep prefix one for each repetition, as a processor steps through it (one
that repeats nothing counts one).

The DOS serves what the project's programs ask of it, on int 21h: open
(3Dh, for reading), close (3Eh), read (3Fh), write (40h), seek (42h),
device information (44h/00h) and exit (4Ch); and int 20h. The files are
bytes given by name; standard output and standard error are collected.

The processor is a 386 unless a run asks for an older one, whose
instruction set and FLAGS it then models: an instruction that the older
one lacks is a fault, and the FLAGS that PUSHF stores have bits 12 to 15
set on an 8086 or 80186 and clear on an 80286 in real mode, as those
processors fix them.

Needs Debian's python3-unicorn and python3-capstone.
"""
import collections

import capstone
import unicorn
from unicorn import x86_const as x86

PROGRAM_SEGMENT = 0x1000     # where DOS loads the program (paragraphs)
CONVENTIONAL_END = 0xA000    # the end of conventional memory (paragraphs)
PARAGRAPH = 16
CARRY = 0x0001
FIRST_FILE_HANDLE = 5        # after DOS's five standard handles

# What int 21h function 44h/00h says of a handle.
DEVICE = 0x80
CONSOLE_INPUT, CONSOLE_OUTPUT = 0x01, 0x02

# DOS's error codes, which come back in AX with the carry flag set.
FILE_NOT_FOUND, INVALID_HANDLE, INVALID_FUNCTION = 0x02, 0x06, 0x01

# The first bytes of instructions that each older processor lacks (or, on
# an 8086, runs as something else): 0Fh opens the 286's and 386's
# two-byte opcodes (and is POP CS on an 8086); 64h to 67h are the 386's
# segment, operand-size and address-size prefixes; 60h to 6Fh, C0h, C1h,
# C8h and C9h the 80186's additions; 63h the 286's ARPL.
ADDED_BY_80186 = {0x60, 0x61, 0x62, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
                  0xC0, 0xC1, 0xC8, 0xC9}
ADDED_BY_386 = {0x64, 0x65, 0x66, 0x67}
LACKING = {
    "8086": ADDED_BY_80186 | ADDED_BY_386 | {0x0F, 0x63},
    "80186": ADDED_BY_386 | {0x0F, 0x63},
    "286": ADDED_BY_386,
}
# What each fixes in the FLAGS it pushes: bits 12 to 15, set or clear.
FIXED_FLAGS = 0xF000
FLAGS_FIXED_TO = {"8086": FIXED_FLAGS, "80186": FIXED_FLAGS, "286": 0}
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}  # an 8086 has these
PUSHF = 0x9C

FUNCTION_NAMES = {0x3D: "open", 0x3E: "close", 0x3F: "read", 0x40: "write",
                  0x42: "seek", 0x44: "ioctl", 0x4C: "exit"}

# What a run gives: its exit status, what it wrote to standard output and
# standard error, the instructions it executed, its DOS calls by name, the
# bytes it read, the count each read asked for, and what each write to
# standard output took.
# With track_writes, the highest offset in the program's segment that it
# wrote to, else None; and the files as the run left them.
Run = collections.namedtuple(
    "Run", "status output errors instructions calls bytes_read read_counts writes highest_write"
    " files")


class ProgramFault(Exception):
    """The program did what no DOS program may: an interrupt or a DOS call
    that this DOS doesn't serve, or it ran past the instructions allowed."""


class Dos:
    """The DOS side of a run: the files, the open handles, what was written."""

    def __init__(self, files, output_is_device, appending_to):
        self.files = {name.upper(): bytearray(data) for name, data in files.items()}
        self.output_is_device = output_is_device
        # The file that standard output is appended to, as with >> NAME,
        # and that may be read as it grows.
        self.appended = self.files.get(appending_to.upper()) if appending_to else None
        self.handles = {}  # handle: [bytes, position]
        self.written = {1: bytearray(), 2: bytearray()}
        self.writes = []  # to standard output, one a call
        self.calls = collections.Counter()
        self.bytes_read = 0
        self.read_counts = []
        self.status = None

    def open(self, name):
        data = self.files.get(name.upper())
        if data is None:
            return None, FILE_NOT_FOUND
        handle = FIRST_FILE_HANDLE
        while handle in self.handles:
            handle += 1
        self.handles[handle] = [data, 0]
        return handle, None

    def close(self, handle):
        if handle in self.handles:
            del self.handles[handle]
            return None
        return None if handle in (0, 1, 2) else INVALID_HANDLE

    def read(self, handle, count):
        self.read_counts.append(count)
        if handle == 0:
            return b"", None
        if handle not in self.handles:
            return None, INVALID_HANDLE
        data, position = self.handles[handle]
        got = bytes(data[position:position + count])
        self.handles[handle][1] = position + len(got)
        self.bytes_read += len(got)
        return got, None

    def write(self, handle, data):
        if handle == 1:
            self.writes.append(data)
            if self.appended is not None:
                self.appended += data
        if handle in self.written:
            self.written[handle] += data
            return len(data), None
        return None, INVALID_HANDLE

    def seek(self, handle, origin, offset):
        if handle not in self.handles:
            return None, INVALID_HANDLE
        if origin > 2:
            return None, INVALID_FUNCTION
        data, position = self.handles[handle]
        base = (0, position, len(data))[origin]
        # The offset is signed, 32 bits wide.
        offset -= (offset & 0x80000000) << 1
        self.handles[handle][1] = max(0, base + offset)
        return self.handles[handle][1], None

    def device_info(self, handle):
        if handle in (0, 2) or (handle == 1 and self.output_is_device):
            return DEVICE | CONSOLE_INPUT | CONSOLE_OUTPUT, None
        if handle == 1 or handle in self.handles:
            return 0, None  # a file on drive A:
        return None, INVALID_HANDLE


def ending_repeat(code, instructions):
    """Where the rep string instruction that ends a block stands, and the
    register that counts its repetitions: CX, or ECX where an address-size
    prefix makes the addresses 32 bits wide. None for a block that ends in
    another instruction."""
    address, size, mnemonic, _ = instructions[-1]
    if not mnemonic.startswith("rep"):
        return None
    prefixes = code[len(code) - size:len(code) - 1]
    return address, x86.UC_X86_REG_ECX if 0x67 in prefixes else x86.UC_X86_REG_CX


def program_segment_prefix(tail, block_end_segment):
    psp = bytearray(256)
    psp[0:2] = b"\xcd\x20"  # int 20h, where a return from the program goes
    psp[2:4] = block_end_segment.to_bytes(2, "little")
    tail = tail[:126]
    psp[0x80] = len(tail)
    psp[0x81:0x81 + len(tail)] = tail
    psp[0x81 + len(tail)] = 0x0D
    return bytes(psp)


def run(image, tail=b"", files=None, output_is_device=False, paragraphs=None,
        max_instructions=10 ** 9, track_writes=False, appending_to=None, processor="386"):
    """Runs the program image with the command tail (bytes, as DOS passes
    it, with its leading blank), the files by name, and a memory block of
    `paragraphs` (all conventional memory by default); standard output goes
    to a file, and is appended to the one named appending_to too. A program
    that touches memory past its block is at fault, and so is one that runs
    an instruction the processor ("8086", "80186", "286" or "386") lacks.
    Gives a Run."""
    dos = Dos(files or {}, output_is_device, appending_to)
    end_segment = CONVENTIONAL_END if paragraphs is None else PROGRAM_SEGMENT + paragraphs
    base = PROGRAM_SEGMENT * PARAGRAPH
    machine = unicorn.Uc(unicorn.UC_ARCH_X86, unicorn.UC_MODE_16)
    machine.mem_map(0, 1 << 20)
    machine.mem_write(base, program_segment_prefix(tail, end_segment))
    machine.mem_write(base + 0x100, bytes(image))
    for register in (x86.UC_X86_REG_CS, x86.UC_X86_REG_DS, x86.UC_X86_REG_ES, x86.UC_X86_REG_SS):
        machine.reg_write(register, PROGRAM_SEGMENT)
    # DOS puts SP at the top of the segment, and a word 0 there, so that a
    # return from the program goes to the int 20h at offset 0.
    machine.reg_write(x86.UC_X86_REG_SP, 0xFFFE)

    decoder = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_16)
    blocks = {}  # (address, size): its instructions, and the rep that ends it
    executed = [0]
    repeating = [None]  # where the rep that ended the last block stands
    fault = []

    def count_block(uc, address, size, _):
        key = (address, size)
        block = blocks.get(key)
        if block is None:
            code = bytes(uc.mem_read(address, size))
            instructions = list(decoder.disasm_lite(code, address))
            block = blocks[key] = (len(instructions), ending_repeat(code, instructions))
        length, repeat = block
        # The emulator takes a rep string instruction a repetition at a
        # time, and enters it once more to find its count at 0: that entry
        # repeats nothing, and counts nothing.
        if (address == repeating[0] and length == 1 and repeat is not None
                and uc.reg_read(repeat[1]) == 0):
            length = 0
        repeating[0] = repeat[0] if repeat is not None else None
        executed[0] += length
        if executed[0] > max_instructions:
            fault.append("more than %d instructions" % max_instructions)
            uc.emu_stop()

    def pointer(uc, offset):
        return (uc.reg_read(x86.UC_X86_REG_DS) << 4) + offset

    def serve(uc, number, _):
        # The processor pushes the flags and the return address on the
        # program's stack before DOS takes over.
        pushed = (uc.reg_read(x86.UC_X86_REG_SS) << 4) + ((uc.reg_read(x86.UC_X86_REG_SP) - 6) & 0xFFFF)
        if pushed + 6 > end_segment * PARAGRAPH:
            fault.append("int %02Xh with the stack past the block" % number)
            uc.emu_stop()
            return
        if number == 0x20:
            dos.status = 0
            uc.emu_stop()
            return
        if number != 0x21:
            fault.append("int %02Xh" % number)
            uc.emu_stop()
            return
        ax, bx, cx, dx = (uc.reg_read(r) for r in (x86.UC_X86_REG_AX, x86.UC_X86_REG_BX,
                                                   x86.UC_X86_REG_CX, x86.UC_X86_REG_DX))
        function, al = ax >> 8, ax & 0xFF
        dos.calls[FUNCTION_NAMES.get(function, "%02Xh" % function)] += 1
        error = None
        if function == 0x4C:
            dos.status = al
            uc.emu_stop()
            return
        if function == 0x3D:
            name = bytes(uc.mem_read(pointer(uc, dx), 128)).split(b"\0", 1)[0]
            handle, error = dos.open(name.decode("latin-1"))
            if error is None:
                uc.reg_write(x86.UC_X86_REG_AX, handle)
        elif function == 0x3E:
            error = dos.close(bx)
        elif function == 0x3F:
            data, error = dos.read(bx, cx)
            if error is None:
                uc.mem_write(pointer(uc, dx), data)
                uc.reg_write(x86.UC_X86_REG_AX, len(data))
        elif function == 0x40:
            count, error = dos.write(bx, bytes(uc.mem_read(pointer(uc, dx), cx)))
            if error is None:
                uc.reg_write(x86.UC_X86_REG_AX, count)
        elif function == 0x42:
            position, error = dos.seek(bx, al, cx << 16 | dx)
            if error is None:
                uc.reg_write(x86.UC_X86_REG_AX, position & 0xFFFF)
                uc.reg_write(x86.UC_X86_REG_DX, position >> 16)
        elif function == 0x44 and al == 0x00:
            info, error = dos.device_info(bx)
            if error is None:
                uc.reg_write(x86.UC_X86_REG_DX, info)
        else:
            fault.append("int 21h function %02Xh" % function)
            uc.emu_stop()
            return
        if error is not None:
            uc.reg_write(x86.UC_X86_REG_AX, error)
        flags = uc.reg_read(x86.UC_X86_REG_EFLAGS)
        uc.reg_write(x86.UC_X86_REG_EFLAGS, flags | CARRY if error is not None else flags & ~CARRY)

    def past_the_block(uc, access, address, size, value, _):
        fault.append("an access past the block at %05Xh" % address)
        uc.emu_stop()

    pushed_flags = [None]  # where the last instruction, a PUSHF, put them

    def older_processor(uc, address, size, _):
        if pushed_flags[0] is not None:
            flags = uc.mem_read(pushed_flags[0], 2)
            flags[1] = flags[1] & 0x0F | FLAGS_FIXED_TO[processor] >> 8
            uc.mem_write(pushed_flags[0], bytes(flags))
            pushed_flags[0] = None
        code = bytes(uc.mem_read(address, size))
        opcode = next(byte for byte in code if byte not in PREFIXES)
        if opcode in LACKING[processor]:
            fault.append("an instruction the %s lacks at %05Xh: %s"
                         % (processor, address, code.hex(" ")))
            uc.emu_stop()
        elif opcode == PUSHF:
            pushed_flags[0] = ((uc.reg_read(x86.UC_X86_REG_SS) << 4)
                               + ((uc.reg_read(x86.UC_X86_REG_SP) - 2) & 0xFFFF))

    highest = [None]

    def note_write(uc, access, address, size, value, _):
        offset = address + size - 1 - base
        if highest[0] is None or offset > highest[0]:
            highest[0] = offset

    machine.hook_add(unicorn.UC_HOOK_BLOCK, count_block)
    machine.hook_add(unicorn.UC_HOOK_INTR, serve)
    machine.hook_add(unicorn.UC_HOOK_MEM_READ | unicorn.UC_HOOK_MEM_WRITE, past_the_block,
                     begin=end_segment * PARAGRAPH, end=(1 << 20) - 1)
    if processor != "386":
        machine.hook_add(unicorn.UC_HOOK_CODE, older_processor)
    if track_writes:
        machine.hook_add(unicorn.UC_HOOK_MEM_WRITE, note_write, begin=base,
                         end=base + 0xFFFF)
    machine.emu_start(base + 0x100, 0)
    if fault or dos.status is None:
        raise ProgramFault(fault[0] if fault else "the program stopped without ending")
    return Run(dos.status, bytes(dos.written[1]), bytes(dos.written[2]), executed[0],
               dict(dos.calls), dos.bytes_read, dos.read_counts, dos.writes, highest[0],
               {name: bytes(data) for name, data in dos.files.items()})


def least_paragraphs(image, tail=b"", files=None, refusal=b"Not enough memory!\r\n",
                     max_instructions=10 ** 9):
    """The smallest memory block, in paragraphs, that the program starts
    in: with less it prints its refusal. A block of a whole segment is
    enough for a .COM program."""
    def starts(paragraphs):
        return run(image, tail, files, paragraphs=paragraphs,
                   max_instructions=max_instructions).output != refusal
    low, high = 1, 0x1000
    while low < high:
        middle = (low + high) // 2
        if starts(middle):
            high = middle
        else:
            low = middle + 1
    return low
