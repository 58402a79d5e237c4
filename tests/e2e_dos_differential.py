#!/usr/bin/python3
"""The DOS programs held to the host's. WORDLINT.COM, in the DOS
benchmark's emulator (bench/dos_machine.py), must give for any word list
the report that the host's wordlint gives for it, byte for byte but for
DOS's CR LF line ends, with the same status; and both DOS programs must
split a command tail as a plain model of the rules of the README ("On
DOS") splits it.

The word lists come from a few generators, each after what a scanner gets
wrong: carriage returns and Ctrl-Z at each place of a piece (59 bytes), of
a 64-byte block and of a read (1,536 bytes in the least memory, 30 KiB in
the most, less what the last read left); lines of 58 to 60 bytes and far
longer; bytes 0 and from 128 on; a last piece without a line feed; CR LF
line ends, stray carriage returns and empty lines; lists of one bad byte a
line; long runs of good pieces and of bad ones. Each list runs on an 8086
mostly, else on a 386, in the least memory that WORDLINT.COM starts in or
in all there is, and a share of them through reads that come back shorter
than asked, in sizes of their own: the report may depend on none of that.
The host's wordlint reads the same bytes under the same name, L.LST, so
that the headings agree.

The command tails are random bytes, all but a carriage return, up to 126,
and a table of fixed ones. CHARORDE.COM must print the one argument that
the model finds sorted, or its usage text; WORDLINT.COM must name the
first argument, or word.lst, and check that file, whose name the
emulator's DOS looks up as its open does.

The runs go to a pool of processes, one for each core the test may use.
Each run of the test draws a seed, which it prints; a failure names it and
the lists or tails that failed, and --seed S, with the same --runs,
repeats them. --runs N makes N lists and N/3 tails, for a longer run
(default 2,000).

usage: e2e_dos_differential.py IMAGE_DIR HOST_WORDLINT [--runs N] [--seed S]
"""
import argparse
import collections
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import unittest

import e2e_dos
from e2e_dos import USAGE, difference, dos_text
from e2e_wordlint import OPEN_FAILED, expected_report, heading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import dos_machine  # noqa: E402

RUNS = 2000  # lists in a run, by default; a third as many tails
SEED = None
OPTIONS = None  # from the command line: the images' folder, the host's wordlint, runs and seed
SETUP = None  # what the workers need, made once: see setUpModule

NAME = b"L.LST"  # the list's name on both sides

PIECE = 59        # the longest piece of a line
BLOCK = 64        # the scan's block
# The most a read takes in the least memory, and in all of it: WORDLINT.COM's
# SMALL_TEXT_ROOM and LARGE_TEXT_ROOM, from its map (see setUpModule).
SMALL_READ = None
LARGE_READ = None
TAIL_MAX = 126

# A run may take this many instructions and this many a byte of its list:
# many times what any build takes, through reads of a byte each too.
MOST_INSTRUCTIONS = 2 * 10 ** 6
MOST_INSTRUCTIONS_A_BYTE = 1000
# Reads that come back short do so for this many reads at most; the rest
# return all they ask for.
MOST_SHORT_READS = 600
# How many failures a test shows, of those it found.
SHOWN = 10

GOOD = b"abcdefghijklmnopqrstuvwxyz"
LF, CR, CTRL_Z = 10, 13, 26
BAD = bytes(b for b in range(256) if b not in GOOD and b not in (LF, CR, CTRL_Z))
# The bad bytes at the edges of what a scan compares: 0, the neighbours of
# the letters, the top of ASCII, the bytes from 128 on, blank and tab.
EDGES = b"\x00\x01`{@[AZ\x7f\x80\x81\xfe\xff \t"
# Lengths of a line at the ends of its pieces.
LINE_LENGTHS = (0, 0, 1, 2, 57, 58, 59, 60, 61, 117, 118, 119, 120, 176, 177, 178)

ListCase = collections.namedtuple("ListCase", "number generator data processor paragraphs"
                                  " short_reads")
TailCase = collections.namedtuple("TailCase", "number tail args processor least given")

# The fixed command tails (their leading blank is part of them) and the
# arguments they give.
TAILS = [
    (b"", []),
    (b" \t ", []),
    (b" hello", [b"hello"]),
    (b" a  b\t\tc ", [b"a", b"b", b"c"]),
    (b' "hello world"', [b"hello world"]),
    (b' ""', []),
    (b' "" ""  x', [b"x"]),
    (b' ab"cd ef"gh', [b"ab", b"cd ef", b"gh"]),
    (b' "a""b"', [b"a", b"b"]),
    (b' "open  quote', [b"open  quote"]),
    (b' "\t"', [b"\t"]),
    (b' x"', [b"x"]),
    (b' \\"ab', [b'"ab']),
    (b' "a\\"b c"', [b'a"b c']),
    (b" a\\b \\", [b"a\\b", b"\\"]),
    (b' a\\\\"b c"', [b'a\\"b', b"c"]),
    (b" \xe9t\xe9", [b"\xe9t\xe9"]),
    (b" ab\0cd ef", [b"ab"]),
    (b" \0x", []),
]

# The word files of a run of WORDLINT.COM on a tail: the one the first
# argument names, and, to catch the wrong one read, word.lst and the one
# the second argument names.
NAMED, DEFAULT, OTHER = b"good\nNamed\n", b"good\nDefault\n", b"good\nOther\n"


# The model of the DOS programs' command line.

def split_tail(tail):
    """The arguments that the DOS programs make of a command tail: blanks
    and tabs separate them, a run counting as one; every double quote ends
    the argument in progress and opens or closes a quoted part, whose
    blanks and tabs belong to the argument, and one left open runs to the
    end; a backslash right before a double quote stands for a double
    quote; an empty argument is none; a byte 0 or a carriage return ends
    the tail."""
    args, arg, quoted, at = [], bytearray(), False, 0

    def end_argument():
        if arg:
            args.append(bytes(arg))
            arg.clear()

    while at < len(tail) and tail[at] not in (0, CR):
        if tail[at:at + 2] == b'\\"':
            arg.append(ord('"'))
            at += 2
            continue
        if tail[at] == ord('"'):
            end_argument()
            quoted = not quoted
        elif tail[at] in b" \t" and not quoted:
            end_argument()
        else:
            arg.append(tail[at])
        at += 1
    end_argument()
    return args


def quoted_blanks(tail):
    """The blanks and tabs of the tail, up to its end, that stand in a
    quoted part: counted on their own, apart from the model's arguments."""
    count, quoted, at = 0, False, 0
    while at < len(tail) and tail[at] not in (0, CR):
        if tail[at:at + 2] == b'\\"':
            at += 1
        elif tail[at] == ord('"'):
            quoted = not quoted
        elif quoted and tail[at] in b" \t":
            count += 1
        at += 1
    return count


def opened(files, name):
    """What the emulator's DOS gives the program that opens the file of
    this name, as its open looks it up, or None where it has no such
    file."""
    dos = dos_machine.Dos(files, False, None, ())
    handle, _ = dos.open(name.decode("latin-1"))
    return None if handle is None else bytes(dos.handles[handle][0])


# The word lists.

def letters(rng, length):
    """Good letters at random."""
    return bytes(rng.choices(GOOD, k=length))


def bad_byte(rng):
    """A bad byte, at an edge of the good ones half the time."""
    return rng.choice(EDGES) if rng.random() < 0.5 else rng.choice(BAD)


def line_ends(rng, count):
    """The ends of count lines: all LF, all CR LF, or each its own."""
    style = rng.choice((b"\n", b"\r\n", None))
    return [style or rng.choice((b"\n", b"\r\n")) for _ in range(count)]


def lines_at_piece_ends(rng, turn):
    """Lines whose lengths end at a piece's end or by it, and some far
    longer, with bad bytes where pieces begin and end and stray carriage
    returns; the last piece without a line feed at times."""
    lines = []
    for _ in range(rng.randrange(1, 40)):
        length = rng.choice(LINE_LENGTHS) if rng.random() < 0.85 else rng.randrange(120, 1500)
        line = bytearray(letters(rng, length))
        edges = [at for at in (0, 57, 58, 59, 60, 117, 118, length - 1) if 0 <= at < length]
        for _ in range(rng.choice((0, 0, 1, 1, 2, 4))) if length else ():
            line[rng.choice(edges + [rng.randrange(length)])] = bad_byte(rng)
        for _ in range(rng.choice((0, 0, 0, 1, 2))):
            line.insert(rng.randrange(len(line) + 1), CR)
        lines.append(bytes(line))
    data = b"".join(line + end for line, end in zip(lines, line_ends(rng, len(lines))))
    return data.rstrip(b"\r\n") if rng.random() < 0.3 else data


def places_in_a_piece(rng, turn):
    """A carriage return at every place of a line of about a piece, a line
    each, some of them bad; then Ctrl-Z at one place of a line, each turn
    another, and bad lines after it. What comes first, of a length of its
    own, puts them at any place of a block and a read."""
    data = lines_at_piece_ends(rng, turn)[:rng.randrange(0, 2000)] + b"\n"
    length = rng.choice((58, 59, 60, 61, 118, 119))
    ends = line_ends(rng, length + 1)
    for place in range(length + 1):
        line = bytearray(letters(rng, length))
        if rng.random() < 0.5:
            line[rng.randrange(length)] = bad_byte(rng)
        line[place:place] = b"\r" * rng.choice((1, 1, 1, 2))
        data += bytes(line) + ends[place]
    line = bytearray(letters(rng, length))
    if rng.random() < 0.5:
        line[rng.randrange(length)] = bad_byte(rng)
    line.insert(turn % (length + 1), CTRL_Z)
    return data + bytes(line) + b"\nHidden\n" + bytes(rng.choices(BAD + b"\n", k=100))


def places_in_blocks_and_reads(rng, turn):
    """Lines with bad bytes, crossing a block's or a read's end, around
    which carriage returns, line feeds, bad bytes and Ctrl-Z stand, and
    one at each place of a block, each turn another; the list may end
    there too."""
    if rng.random() < 0.15:
        boundary = LARGE_READ
    else:
        boundary = rng.choice((SMALL_READ, 2 * SMALL_READ, BLOCK * rng.randrange(1, 64)))
    size = boundary + rng.randrange(1, 600)
    ends = line_ends(rng, 1)[0]
    data = bytearray()
    while len(data) < size:
        line = bytearray(letters(rng, rng.choice((0, 5, 30, 58, 59, 60, 100, 200))))
        for _ in range(rng.choice((0, 1, 2))) if line else ():
            line[rng.randrange(len(line))] = bad_byte(rng)
        data += line + ends
    del data[size:]
    specials = (b"\r", b"\n", b"\r\n", b"\r\r", bytes([bad_byte(rng)]))
    places = [boundary + rng.randrange(-3, 4) + rng.choice((0, 0, -BLOCK, BLOCK, -PIECE, PIECE))
              for _ in range(rng.randrange(1, 6))]
    places.append(BLOCK * rng.randrange(size // BLOCK) + turn % BLOCK)
    for at in sorted(places, reverse=True):
        data[max(0, at):max(0, at) + 1] = rng.choice(specials)
    # Every third list ends at a Ctrl-Z, every third there.
    if rng.random() < 0.5:
        cut = boundary + rng.randrange(-3, 4)
    else:
        cut = BLOCK * rng.randrange(size // BLOCK) + turn // 3 % BLOCK
    if turn % 3 == 0:
        data[cut:cut + 1] = b"\x1a"
    elif turn % 3 == 1:
        del data[cut:]
    return bytes(data)


def one_bad_byte_a_line(rng, turn):
    """Lines of one byte each: bad mostly, all the same at times, with
    empty lines and a few words among them."""
    count = rng.randrange(1, 1500)
    same = bad_byte(rng) if rng.random() < 0.3 else None
    lines = []
    for _ in range(count):
        pick = rng.random()
        if pick < 0.08:
            lines.append(b"")
        elif pick < 0.12:
            lines.append(letters(rng, rng.randrange(1, 8)))
        else:
            lines.append(bytes([same if same is not None else bad_byte(rng)]))
    data = b"".join(line + end for line, end in zip(lines, line_ends(rng, count)))
    return data.rstrip(b"\r\n") if rng.random() < 0.3 else data


def runs_of_pieces(rng, turn):
    """Long runs of good pieces (short words, or lines of many pieces) and
    of bad ones (short lines, or lines of many), one after another."""
    target, data = rng.randrange(200, 8000), bytearray()
    while len(data) < target:
        kind = rng.randrange(5)
        count = rng.randrange(1, 200)
        if kind == 0:
            data += b"".join(letters(rng, rng.randrange(1, 12)) + b"\n" for _ in range(count))
        elif kind == 1:
            data += letters(rng, rng.randrange(PIECE, 3000)) + b"\n"
        elif kind == 2:
            line = bytes([bad_byte(rng)]) * rng.randrange(1, 20) + line_ends(rng, 1)[0]
            data += line * count
        elif kind == 3:
            data += bytes(rng.choices(BAD, k=rng.randrange(PIECE, 3000))) + b"\n"
        else:
            data += letters(rng, rng.randrange(PIECE, 1000)) + bytes([bad_byte(rng)]) + b"\n"
    return bytes(data)


def noise(rng, turn):
    """Bytes at random, letters and line feeds mostly, now and then a
    Ctrl-Z."""
    population = [GOOD, b"\n", b"\r", BAD, b"\x1a"]
    kinds = rng.choices(range(len(population)), weights=(60, 12, 6, 20, 0.05),
                        k=rng.randrange(0, 4000))
    return bytes(rng.choice(population[kind]) for kind in kinds)


GENERATORS = [lines_at_piece_ends, places_in_a_piece, places_in_blocks_and_reads,
              one_bad_byte_a_line, runs_of_pieces, noise]


def short_read_sizes(rng, length):
    """The most bytes that each of the first reads returns, for a list of
    this length: a byte each, a few, about a piece or a block, or any."""
    kind = rng.randrange(5)
    sizes, total = [], 0
    while total < length and len(sizes) < MOST_SHORT_READS:
        size = [1, rng.randrange(1, 8), rng.randrange(PIECE - 2, BLOCK + 2),
                rng.choice((1, PIECE, BLOCK, SMALL_READ - 1, SMALL_READ)),
                rng.randrange(1, 4096)][kind]
        sizes.append(size)
        total += size
    return tuple(sizes)


def list_cases(seed, runs):
    """The lists of the run, each from a generator in turn, with the
    processor, the memory and the reads that it runs on."""
    cases = []
    for number in range(runs):
        rng = random.Random("%d list %d" % (seed, number))
        generator = GENERATORS[number % len(GENERATORS)]
        data = generator(rng, number // len(GENERATORS))
        processor = "8086" if rng.random() < 0.75 else "386"
        paragraphs = SETUP["least"]["WORDLINT.COM"] if rng.random() < 0.4 else None
        short_reads = short_read_sizes(rng, len(data)) if rng.random() < 0.35 else None
        cases.append(ListCase(number, generator.__name__, data, processor, paragraphs,
                              short_reads))
    return cases


# The command tails.

def token_tail(rng):
    """Blanks, tabs, quotes, backslashes and words, one after another."""
    tokens = (b" ", b"  ", b"\t", b'"', b'""', b'\\"', b"\\", b"\\\\")
    tail = b" " if rng.random() < 0.8 else b""
    length = rng.randrange(0, TAIL_MAX + 1)
    while len(tail) < length:
        if rng.random() < 0.5:
            tail += rng.choice(tokens)
        else:
            tail += bytes(rng.choices(GOOD + b"\xe9\x80\xff.-", k=rng.randrange(1, 10)))
    return tail[:length]


def uniform_tail(rng):
    """Any bytes but a carriage return."""
    alphabet = bytes(b for b in range(1, 256) if b != CR)
    tail = b" " if rng.random() < 0.5 else b""
    return (tail + bytes(rng.choices(alphabet, k=rng.randrange(0, TAIL_MAX + 1))))[:TAIL_MAX]


def one_argument_tail(rng):
    """One argument, bare or quoted with blanks in it, of any bytes that
    it may hold."""
    length = rng.randrange(1, TAIL_MAX - 2)
    if rng.random() < 0.5:
        alphabet = bytes(b for b in range(1, 256) if b not in b' \t"\r')
        return b" " + bytes(rng.choices(alphabet, k=length))
    alphabet = bytes(b for b in range(1, 256) if b not in b'"\r\\')
    return b' "' + bytes(rng.choices(alphabet, k=length)) + b'"'[:rng.randrange(2)]


TAIL_GENERATORS = [token_tail, uniform_tail, one_argument_tail]


def tail_case(number, tail, args, rng):
    """The runs of a tail: on an 8086 mostly, in all memory mostly, and
    with the file that the first argument names, mostly."""
    return TailCase(number, tail, args, "8086" if rng.random() < 0.75 else "386",
                    rng.random() < 0.25, rng.random() < 0.85)


# The runs, in a worker of the pool.

def start_worker(setup):
    global SETUP
    SETUP = setup


def emulate(name, tail, files, processor, paragraphs=None, most=MOST_INSTRUCTIONS, **how):
    """A run of the DOS program in the emulator, on the processor."""
    return dos_machine.run(SETUP["images"][name], tail, files, processor=processor,
                           paragraphs=paragraphs, max_instructions=most, **how)


def host_report(data):
    """The host's wordlint on the list, as L.LST in a folder of its own."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, NAME.decode()), "wb") as f:
            f.write(data)
        return subprocess.run([SETUP["host"], NAME], cwd=folder, capture_output=True,
                              timeout=60)


def check_list(case):
    """What differs between WORDLINT.COM's report of the case's list and
    the host's, or None."""
    most = MOST_INSTRUCTIONS + MOST_INSTRUCTIONS_A_BYTE * len(case.data)
    try:
        dos = emulate("WORDLINT.COM", b" " + NAME, {NAME.decode(): case.data}, case.processor,
                      case.paragraphs, most, short_reads=case.short_reads)
    except dos_machine.ProgramFault as fault:
        return "WORDLINT.COM: %s" % fault
    host = host_report(case.data)
    faults = []
    if (dos.status, host.returncode) != (0, 0):
        faults.append("status %d on DOS, %d on the host, 0 wanted" % (dos.status, host.returncode))
    for what, got, wanted in [("output", dos.output, dos_text(host.stdout)),
                              ("errors", dos.errors, dos_text(host.stderr))]:
        fault = difference(got, wanted)
        if fault is not None:
            faults.append("DOS %s of %s" % (what, fault))
    if not faults:
        return None
    model = dos_text(heading(NAME) + expected_report(case.data))
    faults.append("the plain model of the report agrees with %s" % (
        " and ".join(side for side, output in [("DOS", dos.output),
                                               ("the host", dos_text(host.stdout))]
                     if output == model) or "neither"))
    return "; ".join(faults)


def wanted_of_charorder(args):
    """What CHARORDE.COM prints, and its status, for the arguments."""
    if len(args) == 1:
        return bytes(sorted(args[0])) + b"\r\n", 0
    return dos_text(USAGE), 2


def wordlint_files(args, given):
    """The files of WORDLINT.COM's run on these arguments: the one that
    the first names (or word.lst) where given, and word.lst and the one
    that the second names, which it must not read."""
    files = {"word.lst": DEFAULT} if args else {}
    if len(args) > 1:
        files[args[1].decode("latin-1")] = OTHER
    if given:
        files[(args[0] if args else b"word.lst").decode("latin-1")] = NAMED
    return files


def wanted_of_wordlint(args, files):
    """What WORDLINT.COM prints, and its status, for the arguments and the
    files. The heading holds the name as it stands, a line feed in it
    too; only the heading's own line end is CR LF."""
    name = args[0] if args else b"word.lst"
    start = heading(name)[:-1] + b"\r\n"
    data = opened(files, name)
    if data is None:
        return start + OPEN_FAILED, 3
    return start + dos_text(expected_report(data)), 0


def check_tail(case):
    """What each DOS program does wrong with the case's tail, given the
    arguments it holds: a list of faults."""
    faults = []
    word_files = wordlint_files(case.args, case.given)
    for name, files, (out, status) in [
            ("CHARORDE.COM", {}, wanted_of_charorder(case.args)),
            ("WORDLINT.COM", word_files, wanted_of_wordlint(case.args, word_files))]:
        paragraphs = SETUP["least"][name] if case.least else None
        try:
            run = emulate(name, case.tail, files, case.processor, paragraphs)
        except dos_machine.ProgramFault as fault:
            faults.append("%s: %s" % (name, fault))
            continue
        if run.status != status:
            faults.append("%s: status %d, %d wanted" % (name, run.status, status))
        for what, got, wanted in [("output", run.output, out), ("errors", run.errors, b"")]:
            fault = difference(got, wanted)
            if fault is not None:
                faults.append("%s: %s of %s" % (name, what, fault))
    return faults


# The tests.

def run_in_pool(function, cases):
    workers = len(os.sched_getaffinity(0))
    with concurrent.futures.ProcessPoolExecutor(workers, initializer=start_worker,
                                                initargs=(SETUP,)) as pool:
        return list(pool.map(function, cases, chunksize=8))


class Differential(unittest.TestCase):
    def report(self, failures, what):
        """Fails with the first failures, as (case, fault), each with what
        repeats it."""
        if failures:
            shown = ["%s %d: %s" % (what, case.number, fault) for case, fault in failures[:SHOWN]]
            self.fail("%d of them failed, seed %d (--seed %d --runs %d repeats them):\n%s"
                      % (len(failures), SEED, SEED, OPTIONS.runs, "\n".join(shown)))


class WordLists(Differential):
    def test_dos_report_is_the_hosts(self):
        cases = list_cases(SEED, OPTIONS.runs)
        failures = [(case, "%s, %d bytes, on the %s, %s, %s: %s" % (
                        case.generator, len(case.data), case.processor,
                        "%d paragraphs" % case.paragraphs if case.paragraphs else "all memory",
                        "short reads %s" % (case.short_reads[:8],) if case.short_reads
                        else "whole reads", fault))
                    for case, fault in zip(cases, run_in_pool(check_list, cases))
                    if fault is not None]
        self.report(failures, "list")


class CommandTails(Differential):
    def check(self, cases, failures=()):
        failures = list(failures) + [
            (case, "%r, on the %s: %s" % (case.tail, case.processor,
                                          "; ".join(faults)))
            for case, faults in zip(cases, run_in_pool(check_tail, cases)) if faults]
        self.report(sorted(failures, key=lambda failure: failure[0].number), "tail")

    def test_table_of_tails(self):
        # The model gives the table's arguments, and the programs take
        # them: on an 8086 in all memory, with the file that the first
        # argument names, and on a 386 in the least memory, without it.
        for tail, args in TAILS:
            with self.subTest(tail=tail):
                self.assertEqual(split_tail(tail), args)
        self.check([TailCase(number, tail, args, *run) for number, (tail, args) in enumerate(TAILS)
                    for run in [("8086", False, True), ("386", True, False)]])

    def test_random_tails(self):
        # The model keeps what the splitting must: no empty argument, no
        # more bytes than the tail, every blank and tab of a quoted part.
        cases, failures = [], []
        for number in range(OPTIONS.runs // 3):
            rng = random.Random("%d tail %d" % (SEED, number))
            tail = TAIL_GENERATORS[number % len(TAIL_GENERATORS)](rng)
            args = split_tail(tail)
            case = tail_case(number, tail, args, rng)
            blanks = sum(arg.count(b" ") + arg.count(b"\t") for arg in args)
            if b"" in args or sum(map(len, args)) > len(tail) or blanks != quoted_blanks(tail):
                failures.append((case, "%r: the model gives %r, with %d blanks and tabs of %d"
                                 " quoted" % (tail, args, blanks, quoted_blanks(tail))))
            cases.append(case)
        self.check(cases, failures)


def setUpModule():
    global SETUP, SEED, SMALL_READ, LARGE_READ
    SEED = OPTIONS.seed if OPTIONS.seed is not None else random.randrange(10 ** 9)
    print("seed %d (--seed %d repeats this run), %d lists and %d tails"
          % (SEED, SEED, OPTIONS.runs, OPTIONS.runs // 3), file=sys.stderr)
    e2e_dos.IMAGES = os.path.abspath(OPTIONS.image_dir)
    symbols = e2e_dos.program_symbols("WORDLINT.COM")
    SMALL_READ, LARGE_READ = symbols["SMALL_TEXT_ROOM"], symbols["LARGE_TEXT_ROOM"]
    images = {name: e2e_dos.image(name) for name in ("WORDLINT.COM", "CHARORDE.COM")}
    SETUP = {"images": images, "host": os.path.abspath(OPTIONS.host_wordlint),
             "least": {name: e2e_dos.least_paragraphs(image, b" E.LST")
                       for name, image in images.items()}}


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("image_dir")
    parser.add_argument("host_wordlint")
    parser.add_argument("--runs", type=int, default=RUNS)
    parser.add_argument("--seed", type=int)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=sys.argv[:1] + rest, verbosity=2)
