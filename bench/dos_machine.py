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
A read returns all that it asks for, as far as the file goes, unless the
run says otherwise (short_reads): then it may return fewer bytes though
the file holds more, as a device's may (the console's gives a line at a
time), and as a program must take, reading on for the rest; never none,
which is the end of the file.

The program's memory block holds what it may touch: an access past it is
a fault, and so is a call to DOS with the stack past it. The processor
is a 386 in real mode unless a run asks for an older one, or for a 386
in virtual-8086 mode, as a memory manager such as EMM386 runs DOS
programs; each is held to what it does. An instruction that it lacks is
a fault (where an 8086 would run the bytes as another instruction, too),
and so is an access at an offset past FFFFh, which a 386 in real mode
refuses (where an 8086 would wrap around, which this machine doesn't).
The FLAGS that PUSHF stores are the processor's, whatever was put there:
bits 12 to 15 always set on an 8086 or an 80186, always clear on an
80286 in real mode, IOPL always 3 in virtual-8086 mode, bit 15 always
clear on a 386.

Needs Debian's python3-unicorn and python3-capstone.
"""
import collections

import capstone
import unicorn
from unicorn import x86_const as x86

PROGRAM_SEGMENT = 0x1000     # where DOS loads the program (paragraphs)
TAIL_ROOM = 0x7F             # the command tail's bytes in the PSP, from 81h
CONVENTIONAL_END = 0xA000    # the end of conventional memory (paragraphs)
PARAGRAPH = 16
CARRY = 0x0001
FIRST_FILE_HANDLE = 5        # after DOS's five standard handles

# What int 21h function 44h/00h says of a handle.
DEVICE = 0x80
CONSOLE_INPUT, CONSOLE_OUTPUT, NULL_DEVICE = 0x01, 0x02, 0x04
# output_is_device for a standard output that is NUL, the null device,
# rather than the console.
NUL = "NUL"
# In unclosable, standard output.
STANDARD_OUTPUT = "standard output"


# DOS's error codes, which come back in AX with the carry flag set.
FILE_NOT_FOUND, INVALID_HANDLE, INVALID_FUNCTION, READ_FAULT = 0x02, 0x06, 0x01, 0x1E
WRITE_FAULT, SEEK_ERROR = 0x1D, 0x19

# The processors that a run may ask for.
PROCESSORS = ("8086", "80186", "286", "386", "386-v86")
SEGMENT_SIZE = 0x10000  # what an offset reaches in real mode, FFFFh at most
LONGEST_INSTRUCTION = 15

# The prefixes that each runs: an 8086's segment, lock and repeat
# prefixes, and the 386's segment (FS, GS), operand-size and
# address-size prefixes, which the older ones lack.
OLD_PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
PREFIXES_OF_386 = {0x64, 0x65, 0x66, 0x67}
PREFIXES = {"8086": OLD_PREFIXES, "80186": OLD_PREFIXES, "286": OLD_PREFIXES,
            "386": OLD_PREFIXES | PREFIXES_OF_386, "386-v86": OLD_PREFIXES | PREFIXES_OF_386}

# The one-byte opcodes that each lacks, or on an 8086 runs as something
# else: the 80186's additions (PUSHA, POPA, BOUND, PUSH imm, IMUL imm,
# INS, OUTS, the shifts by an immediate count, ENTER, LEAVE), which an
# 8086 runs as conditional jumps and returns; 63h, the 286's ARPL, which
# no processor runs in real mode; the 386's prefixes; and 0Fh, which
# opens the two-byte opcodes from the 286 on, and is POP CS on an 8086.
# In virtual-8086 mode HLT is the monitor's.
ADDED_BY_80186 = {0x60, 0x61, 0x62, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
                  0xC0, 0xC1, 0xC8, 0xC9}
TWO_BYTE_OPCODES, ARPL, HLT = 0x0F, 0x63, 0xF4
LACKING = {
    "8086": ADDED_BY_80186 | PREFIXES_OF_386 | {TWO_BYTE_OPCODES, ARPL},
    "80186": PREFIXES_OF_386 | {TWO_BYTE_OPCODES, ARPL},
    "286": PREFIXES_OF_386 | {ARPL},
    "386": {ARPL},
    "386-v86": {ARPL, HLT},
}

# The two-byte opcodes that each runs, by the byte after 0Fh: with the
# values of the reg field of the ModR/M byte where only some are
# instructions, else None. A 286 in real mode runs SGDT, SIDT, LGDT,
# LIDT, SMSW, LMSW (0F 01 /0 to /4, /6) and CLTS; its other ones are for
# protected mode alone. A 386 adds the moves to and from the control,
# debug and test registers, the near conditional jumps, SETcc, PUSH and
# POP of FS and GS, BT, BTS, BTR, BTC, BSF, BSR, SHLD, SHRD, IMUL r, r/m,
# LSS, LFS, LGS, MOVZX and MOVSX; what came later (CMPXCHG, XADD, BSWAP,
# CPUID, CMOVcc ...) it lacks. In virtual-8086 mode the instructions of a
# privileged program are the monitor's: LGDT, LIDT, LMSW, CLTS and the
# moves to and from those registers.
SYSTEM_OF_286 = {0x01: {0, 1, 2, 3, 4, 6}, 0x06: None}
ADDED_BY_386 = dict.fromkeys([*range(0x80, 0xA0), 0xA0, 0xA1, 0xA3, 0xA4, 0xA5, 0xA8, 0xA9,
                              0xAB, 0xAC, 0xAD, 0xAF, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBB,
                              0xBC, 0xBD, 0xBE, 0xBF])
ADDED_BY_386[0xBA] = {4, 5, 6, 7}  # BT, BTS, BTR, BTC with an immediate
SPECIAL_REGISTER_MOVES = dict.fromkeys([0x20, 0x21, 0x22, 0x23, 0x24, 0x26])
TWO_BYTE = {
    "8086": {}, "80186": {},
    "286": SYSTEM_OF_286,
    "386": {**SYSTEM_OF_286, **SPECIAL_REGISTER_MOVES, **ADDED_BY_386},
    "386-v86": {0x01: {0, 1, 4}, **ADDED_BY_386},
}

# What PUSHF stores of bits 12 to 15 (IOPL, NT and bit 15), whatever POPF
# put there: each processor sets some for good and clears others.
FLAGS_SET = {"8086": 0xF000, "80186": 0xF000, "286": 0x0000, "386": 0x0000, "386-v86": 0x3000}
FLAGS_CLEAR = {"8086": 0x0000, "80186": 0x0000, "286": 0xF000, "386": 0x8000, "386-v86": 0x8000}
# The FLAGS that DOS starts a program with: interrupts on, and bit 1,
# which is always set.
START_FLAGS = 0x0202
PUSHF, OPERAND_SIZE = 0x9C, 0x66

FUNCTION_NAMES = {0x3D: "open", 0x3E: "close", 0x3F: "read", 0x40: "write",
                  0x42: "seek", 0x44: "ioctl", 0x4C: "exit"}

# What a run gives: its exit status, what it wrote to standard output and
# standard error, the instructions it executed, its DOS calls by name, the
# bytes it read, the count each read asked for, and what each write to
# standard output took.
# With track_writes, the highest offset in the program's segment that it
# wrote to, else None; and the files as the run left them.
# With watch_stack, the lowest offset that SP reached, where an interrupt
# at that moment would push, counting what int 21h itself pushes, else
# None. With count_bus, the bytes that the processor moved over its bus
# for the program: each instruction's bytes as it was fetched (a string
# instruction's once, however often it repeats) and each byte of data it
# read or wrote, the stack's included, but for what int 21h pushes, which
# this DOS serves without; else None. An 8088 takes 4 clocks for each.
Run = collections.namedtuple(
    "Run", "status output errors instructions calls bytes_read read_counts writes highest_write"
    " files lowest_stack bus_bytes")


class ProgramFault(Exception):
    """The program did what no DOS program may, or what the processor
    refuses: an interrupt or a DOS call that this DOS doesn't serve, an
    instruction the processor lacks, an access past the memory block or
    at an offset past FFFFh; or it ran past the instructions allowed."""


class Dos:
    """The DOS side of a run: the files, the open handles, what was written."""

    def __init__(self, files, output_is_device, appending_to, unreadable, short_reads=None,
                 devices=(), unclosable=(), output_room=None, output_fails=False,
                 unrewindable=()):
        self.files = {name.upper(): bytearray(data) for name, data in files.items()}
        self.unreadable = {name.upper() for name in unreadable}
        self.devices = {name.upper() for name in devices}
        self.unclosable = {name.upper() for name in unclosable}
        self.unrewindable = {name.upper() for name in unrewindable}
        self.output_is_device = output_is_device
        self.short_reads = short_reads
        # Standard output as a disk that holds output_room bytes more, or
        # one where every write fails.
        self.output_room = output_room
        self.output_fails = output_fails
        # The file that standard output is appended to, as with >> NAME,
        # and that may be read as it grows.
        self.appended = self.files.get(appending_to.upper()) if appending_to else None
        self.handles = {}  # handle: [bytes, position, whether reads fail, name]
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
        self.handles[handle] = [data, 0, name.upper() in self.unreadable, name.upper()]
        return handle, None

    def close(self, handle):
        if handle in self.handles:
            name = self.handles.pop(handle)[3]
            return INVALID_HANDLE if name in self.unclosable else None
        if handle == 1 and STANDARD_OUTPUT.upper() in self.unclosable:
            return WRITE_FAULT  # as a network drive may tell of a full disk only then
        return None if handle in (0, 1, 2) else INVALID_HANDLE

    def most_read(self, number):
        """The most bytes that the read of this number (from 0, in the order
        of read_counts) returns, as short_reads says, or None for all it
        asks: short_reads is a sequence, whose reads past its end return
        all, or a function of the number that gives the most or None."""
        if self.short_reads is None:
            return None
        if callable(self.short_reads):
            most = self.short_reads(number)
        else:
            most = self.short_reads[number] if number < len(self.short_reads) else None
        if most is not None and most < 1:
            raise ValueError("a read returns 1 byte at least, not %r: none is the end of the file"
                             % most)
        return most

    def read(self, handle, count):
        most = self.most_read(len(self.read_counts))
        self.read_counts.append(count)
        if handle == 0:
            return b"", None
        if handle not in self.handles:
            return None, INVALID_HANDLE
        data, position, unreadable, _ = self.handles[handle]
        if unreadable:
            return None, READ_FAULT
        got = bytes(data[position:position + (count if most is None else min(count, most))])
        self.handles[handle][1] = position + len(got)
        self.bytes_read += len(got)
        return got, None

    def write(self, handle, data):
        if handle == 1:
            if self.output_fails:
                return None, WRITE_FAULT
            if self.output_room is not None:
                # A full disk takes what it still holds, then none.
                data = data[:self.output_room]
                self.output_room -= len(data)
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
        data, position, _, name = self.handles[handle]
        if name in self.devices:
            return 0, None  # DOS doesn't move in a device
        if origin == 0 and name in self.unrewindable:
            return None, SEEK_ERROR  # as a disk that went bad after the open may
        base = (0, position, len(data))[origin]
        # The offset is signed, 32 bits wide.
        offset -= (offset & 0x80000000) << 1
        self.handles[handle][1] = max(0, base + offset)
        return self.handles[handle][1], None

    def device_info(self, handle):
        if handle == 1 and self.output_is_device == NUL:
            return DEVICE | NULL_DEVICE, None
        if handle in (0, 2) or (handle == 1 and self.output_is_device):
            return DEVICE | CONSOLE_INPUT | CONSOLE_OUTPUT, None
        if handle in self.handles and self.handles[handle][3] in self.devices:
            return DEVICE, None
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


def program_segment_prefix(tail, block_end_segment, tail_length=None):
    psp = bytearray(256)
    psp[0:2] = b"\xcd\x20"  # int 20h, where a return from the program goes
    psp[2:4] = block_end_segment.to_bytes(2, "little")
    # The tail and its carriage return, as DOS passes 126 characters at
    # most; with a length byte of its own, all that the PSP holds.
    tail = tail[:126] if tail_length is None else tail[:TAIL_ROOM]
    psp[0x80] = len(tail) if tail_length is None else tail_length
    psp[0x81:0x81 + len(tail)] = tail
    if len(tail) < TAIL_ROOM:
        psp[0x81 + len(tail)] = 0x0D
    return bytes(psp)


def lacked(processor, code):
    """Whether the processor lacks the instruction of these bytes, or runs
    them as another."""
    at = 0
    while at < len(code) - 1 and code[at] in PREFIXES[processor]:
        at += 1
    opcode = code[at]
    if opcode in LACKING[processor]:
        return True
    if opcode != TWO_BYTE_OPCODES:
        return False
    second = code[at + 1] if at + 1 < len(code) else None
    if second not in TWO_BYTE[processor]:
        return True
    fields = TWO_BYTE[processor][second]
    return fields is not None and (at + 2 >= len(code) or code[at + 2] >> 3 & 7 not in fields)


def run(image, tail=b"", files=None, output_is_device=False, paragraphs=None,
        max_instructions=10 ** 9, track_writes=False, appending_to=None, processor="386",
        watch_stack=False, unreadable=(), short_reads=None, count_bus=False, devices=(),
        unclosable=(), output_room=None, output_fails=False, tail_length=None,
        unrewindable=()):
    """Runs the program image with the command tail (bytes, as DOS passes
    it, with its leading blank), the files by name, of which those named in
    unreadable open but fail every read, as on a bad disk, and a memory
    block of `paragraphs` (all conventional memory by default); standard
    output goes to a file, and is appended to the one named appending_to
    too, or with output_is_device to the console, or to NUL where it is
    NUL. A program that touches memory past its block is at fault, and so
    is one that does what the processor (one of PROCESSORS) refuses.
    short_reads, where given, bounds the bytes that each read returns, by
    its number, counted from 0 over all the run's reads: a sequence of
    counts, each 1 at least, where the reads past its end return all they
    ask for, or a function of the number that gives the count or None for
    all (see Dos.most_read). The files named in devices are character
    devices, which DOS doesn't seek in; the files named in unclosable, and
    STANDARD_OUTPUT there, fail to close, and a seek from the start of
    those named in unrewindable fails. Standard output, where
    output_room is given, is a disk that holds that many bytes more (a
    write past them writes what fits, and then none); with output_fails,
    every write to it fails. tail_length is the length byte of the command
    tail, where it isn't the tail's length. Gives a Run."""
    if processor not in PROCESSORS:
        raise ValueError("no processor %r" % processor)
    dos = Dos(files or {}, output_is_device, appending_to, unreadable, short_reads, devices,
              unclosable, output_room, output_fails, unrewindable)
    end_segment = CONVENTIONAL_END if paragraphs is None else PROGRAM_SEGMENT + paragraphs
    base = PROGRAM_SEGMENT * PARAGRAPH
    block_end = end_segment * PARAGRAPH
    machine = unicorn.Uc(unicorn.UC_ARCH_X86, unicorn.UC_MODE_16)
    machine.mem_map(0, 1 << 20)
    machine.mem_write(base, program_segment_prefix(tail, end_segment, tail_length))
    machine.mem_write(base + 0x100, bytes(image))
    segment_registers = (x86.UC_X86_REG_CS, x86.UC_X86_REG_DS, x86.UC_X86_REG_ES,
                         x86.UC_X86_REG_SS, x86.UC_X86_REG_FS, x86.UC_X86_REG_GS)
    for register in segment_registers:
        machine.reg_write(register, PROGRAM_SEGMENT)
    # DOS puts SP at the top of the segment, and a word 0 there, so that a
    # return from the program goes to the int 20h at offset 0.
    machine.reg_write(x86.UC_X86_REG_SP, 0xFFFE)
    machine.reg_write(x86.UC_X86_REG_EFLAGS, START_FLAGS)

    decoder = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_16)
    blocks = {}  # (address, size): its instructions, the rep that ends it, and its fault
    pushes_flags = {}  # where each PUSHF stands, and what it pushes: 2 bytes, or 4
    executed = [0]
    fetched = [0]  # the bytes of the instructions, as the processor fetches them
    repeating = [None]  # where the rep that ended the last block stands
    fault = []

    def stop(why):
        fault.append(why)
        machine.emu_stop()

    def code_fault(uc, address, size, instructions):
        """What is wrong with the code of a block, or None."""
        segment_base = uc.reg_read(x86.UC_X86_REG_CS) * PARAGRAPH
        if address + size > segment_base + SEGMENT_SIZE:
            return "code at an offset past FFFFh, at %05Xh" % (segment_base + SEGMENT_SIZE)
        if address + size > block_end:
            return "code past the block at %05Xh" % max(address, block_end)
        code = bytes(uc.mem_read(address, size))
        for at, length, _, _ in instructions:
            bytes_of = code[at - address:at - address + length]
            if lacked(processor, bytes_of):
                return "an instruction the %s lacks at %05Xh: %s" % (processor, at, bytes_of.hex(" "))
            if bytes_of[-1] == PUSHF and set(bytes_of[:-1]) <= PREFIXES[processor]:
                pushes_flags[at] = 4 if OPERAND_SIZE in bytes_of[:-1] else 2
        # The emulator ends a block before an instruction that it refuses
        # to run, or takes it for a block of its own.
        decoded = sum(length for _, length, _, _ in instructions)
        if decoded < size:
            at = address + decoded
            refused = next(decoder.disasm_lite(bytes(uc.mem_read(at, LONGEST_INSTRUCTION)), at),
                           None)
            bytes_of = bytes(uc.mem_read(at, refused[1] if refused else 1))
            if lacked(processor, bytes_of):
                return "an instruction the %s lacks at %05Xh: %s" % (processor, at, bytes_of.hex(" "))
            return "an instruction no x86 runs here at %05Xh: %s" % (at, bytes_of.hex(" "))
        return None

    def count_block(uc, address, size, _):
        key = (address, size)
        block = blocks.get(key)
        if block is None:
            code = bytes(uc.mem_read(address, size))
            instructions = list(decoder.disasm_lite(code, address))
            block = blocks[key] = (len(instructions),
                                   ending_repeat(code, instructions) if instructions else None,
                                   code_fault(uc, address, size, instructions))
        length, repeat, wrong = block
        if wrong is not None:
            stop(wrong)
            return
        # The emulator takes a rep string instruction a repetition at a
        # time, and enters it once more to find its count at 0: that entry
        # repeats nothing, and counts nothing.
        if (address == repeating[0] and length == 1 and repeat is not None
                and uc.reg_read(repeat[1]) == 0):
            length = 0
        if address != repeating[0]:
            fetched[0] += size
        repeating[0] = repeat[0] if repeat is not None else None
        executed[0] += length
        if executed[0] > max_instructions:
            stop("more than %d instructions" % max_instructions)

    def pointer(uc, offset):
        return (uc.reg_read(x86.UC_X86_REG_DS) << 4) + offset

    lowest_stack = [None]

    def note_stack(offset):
        if lowest_stack[0] is None or offset < lowest_stack[0]:
            lowest_stack[0] = offset

    def serve(uc, number, _):
        # The processor pushes the flags and the return address on the
        # program's stack before DOS takes over.
        pushed_at = (uc.reg_read(x86.UC_X86_REG_SP) - 6) & 0xFFFF
        if (uc.reg_read(x86.UC_X86_REG_SS) << 4) + pushed_at + 6 > block_end:
            stop("int %02Xh with the stack past the block" % number)
            return
        if watch_stack:
            note_stack(pushed_at)
        if number == 0x20:
            dos.status = 0
            uc.emu_stop()
            return
        if number != 0x21:
            stop("int %02Xh" % number)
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
        elif function in (0x3F, 0x40) and (dx + cx > SEGMENT_SIZE
                                            or pointer(uc, dx) + cx > block_end):
            # DOS would read or write the memory past the block, or past
            # the segment, for the program.
            stop("a %s of %d bytes at %04Xh, %s" % (
                FUNCTION_NAMES[function], cx, dx,
                "to an offset past FFFFh" if dx + cx > SEGMENT_SIZE else "past the block"))
            return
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
            stop("int 21h function %02Xh" % function)
            return
        if error is not None:
            uc.reg_write(x86.UC_X86_REG_AX, error)
        flags = uc.reg_read(x86.UC_X86_REG_EFLAGS)
        uc.reg_write(x86.UC_X86_REG_EFLAGS, flags | CARRY if error is not None else flags & ~CARRY)

    # An access that no segment's 64 KiB holds is at an offset past FFFFh
    # (where the segment registers differ, any segment that holds it
    # passes it); one that reaches past the block is at fault too. Only
    # the accesses from a few bytes before the end of the program's
    # segment or of its block on are looked at: those of a program that
    # keeps to its segment, and to its block, never are.
    def guard(uc, access, address, size, value, _):
        end = address + size
        bases = {uc.reg_read(register) * PARAGRAPH for register in segment_registers}
        if not any(segment <= address and end <= segment + SEGMENT_SIZE for segment in bases):
            stop("an access at an offset past FFFFh, at %05Xh" % address)
        elif end > block_end:
            stop("an access past the block at %05Xh" % address)

    def unmapped(uc, access, address, size, value, _):
        stop("an access at an offset past FFFFh, at %Xh" % address)
        return False

    # After a PUSHF, the FLAGS it stored are made the processor's (the
    # emulator's own are a 386's in real mode).
    pushed_flags = [None]  # where the last instruction, a PUSHF, put them

    def each_instruction(uc, address, size, _):
        if watch_stack:
            note_stack(uc.reg_read(x86.UC_X86_REG_SP))
        if pushed_flags[0] is not None:
            flags = int.from_bytes(uc.mem_read(pushed_flags[0], 2), "little")
            flags = flags & ~FLAGS_CLEAR[processor] | FLAGS_SET[processor]
            uc.mem_write(pushed_flags[0], flags.to_bytes(2, "little"))
            pushed_flags[0] = None
        width = pushes_flags.get(address)
        if width is not None:
            pushed_flags[0] = ((uc.reg_read(x86.UC_X86_REG_SS) << 4)
                               + ((uc.reg_read(x86.UC_X86_REG_SP) - width) & 0xFFFF))

    highest = [None]

    def note_write(uc, access, address, size, value, _):
        offset = address + size - 1 - base
        if highest[0] is None or offset > highest[0]:
            highest[0] = offset

    # An access as wide as 8 bytes (a coprocessor's double) may begin this
    # far before the end of what holds it.
    widest = 8
    machine.hook_add(unicorn.UC_HOOK_BLOCK, count_block)
    machine.hook_add(unicorn.UC_HOOK_INTR, serve)
    machine.hook_add(unicorn.UC_HOOK_MEM_READ | unicorn.UC_HOOK_MEM_WRITE, guard,
                     begin=min(block_end, base + SEGMENT_SIZE) - widest, end=(1 << 20) - 1)
    machine.hook_add(unicorn.UC_HOOK_MEM_UNMAPPED, unmapped)
    if processor != "386" or watch_stack:
        machine.hook_add(unicorn.UC_HOOK_CODE, each_instruction)
    moved = [0]  # the bytes of data read and written

    def note_data(uc, access, address, size, value, _):
        moved[0] += size

    if count_bus:
        machine.hook_add(unicorn.UC_HOOK_MEM_READ | unicorn.UC_HOOK_MEM_WRITE, note_data)
    if track_writes:
        machine.hook_add(unicorn.UC_HOOK_MEM_WRITE, note_write, begin=base,
                         end=base + 0xFFFF)
    try:
        machine.emu_start(base + 0x100, 0)
    except unicorn.UcError as error:
        if not fault:
            fault.append("%s at %05Xh" % (error, machine.reg_read(x86.UC_X86_REG_CS) * PARAGRAPH
                                          + machine.reg_read(x86.UC_X86_REG_IP)))
    if fault or dos.status is None:
        raise ProgramFault(fault[0] if fault else "the program stopped without ending")
    return Run(dos.status, bytes(dos.written[1]), bytes(dos.written[2]), executed[0],
               dict(dos.calls), dos.bytes_read, dos.read_counts, dos.writes, highest[0],
               {name: bytes(data) for name, data in dos.files.items()}, lowest_stack[0],
               fetched[0] + moved[0] if count_bus else None)


def least_paragraphs_where(holds, low=1):
    """The smallest memory block, in paragraphs, from low up to a whole
    segment, in which holds(paragraphs) is true, as it is in every larger
    one."""
    high = 0x1000
    while low < high:
        middle = (low + high) // 2
        if holds(middle):
            high = middle
        else:
            low = middle + 1
    return low


def least_paragraphs(image, tail=b"", files=None, refusal=b"Not enough memory!\r\n",
                     max_instructions=10 ** 9):
    """The smallest memory block, in paragraphs, that the program starts
    in: with less it prints its refusal. A block of a whole segment is
    enough for a .COM program."""
    def starts(paragraphs):
        return run(image, tail, files, paragraphs=paragraphs,
                   max_instructions=max_instructions).output != refusal
    return least_paragraphs_where(starts)
