#!/usr/bin/python3
"""wordlint and charorder as DOS programs, under DOS itself (DOSBox), and
in the benchmark's emulator (bench/dos_machine.py), where the memory DOS
gives a program and the calls it makes are exact.

One DOSBox start runs every case from a batch file: each command with its
output redirected to a file, and its exit status read by an errorlevel
ladder. The outputs are then compared byte for byte, with the CR LF line
ends of DOS text mode; where one differs, the test tells where it first
does. The cases are the host's end-to-end tables, plus what only DOS
shows: its own splitting of the command line, names cut to eight
characters, text files as DOS writes them, a word list appended to itself,
and too little memory.

usage: e2e_dos.py IMAGE_DIR
"""
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

import e2e_charorder
import e2e_wordlint
from e2e_wordlint import OPEN_FAILED, READ_FAILED, expected_report, heading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import dos_machine  # noqa: E402

IMAGES = None  # the folder holding WORDLINT.COM and CHARORDE.COM, and their maps
MAP_FILES = {"WORDLINT.COM": "wordlint.map", "CHARORDE.COM": "charorder.map"}
CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox.conf")
USAGE = e2e_charorder.USAGE

# Word files of the DOS cases, by their 8.3 names.
FILES = {
    "WORD.LST": b"apple\r\nPear\r\nplum\r\n",
    "DOSTEXT.LST": b"good\r\nBad Word\r\n\r\nlast\x1aHIDDEN\r\n",
    "ONE.LST": b"One\n",
}
FOLDERS = ["WORDS"]

# (what, command line, output with LF line ends, exit status)
DOS_CASES = [
    ("charorder, a quoted argument", b'CHARORDE "hello world"', b" dehllloorw\n", 0),
    ("charorder typed in full", b"CHARORDER Banana", b"Baaann\n", 0),
    ("charorder, an empty pair of quotes", b'CHARORDE ""', USAGE, 2),
    ("charorder, a quoted part inside a word", b'CHARORDE ab"cd ef"gh', USAGE, 2),
    ("charorder, a backslash before a quote", b'CHARORDE \\"ab', b'"ab\n', 0),
    ("charorder, a backslash in quotes", b'CHARORDE "b\\"a c"', b' "abc\n', 0),
    ("charorder, a quote left open", b'CHARORDE "ba c', b" abc\n", 0),
    ("charorder, blanks and a tab around", b"CHARORDE  \t cba \t", b"abc\n", 0),
    ("charorder, bytes from 128 on", b"CHARORDE \xfe\x80\xe9zA1", b"1Az\x80\xe9\xfe\n", 0),
    ("wordlint, the default word.lst", b"WORDLINT", heading(b"word.lst") + b"Pear\n\n", 0),
    ("wordlint, CR LF and Ctrl-Z", b"WORDLINT DOSTEXT.LST",
     heading(b"DOSTEXT.LST") + b"Bad Word\n\n", 0),
    ("wordlint, only the first argument", b"WORDLINT ONE.LST WORD.LST",
     heading(b"ONE.LST") + b"One\n\n", 0),
    ("wordlint, a missing file", b"WORDLINT MISSING.LST", heading(b"MISSING.LST") + OPEN_FAILED, 3),
    ("wordlint, a directory", b"WORDLINT WORDS", heading(b"WORDS") + OPEN_FAILED, 3),
]

# A word list appended to itself, as DOSBox grows a file that a handle
# reads while another appends to it: read only as far as it reached when
# opened, it gets its report once.
SELF_LIST = ("SELF.LST", b"good\r\nBad\r\n" * 3000)

NOT_ENOUGH_MEMORY = b"Not enough memory!\n"

# PROBE.COM: writes the size of its memory block in paragraphs, the
# largest that DOS had free, to standard output as two bytes, low first:
# the segment past the block, from offset 2 of the program segment prefix,
# less its own.
PROBE = (b"\xa1\x02\x00\x8c\xcb\x29\xd8"        # mov ax, [2]; mov bx, cs; sub ax, bx
         b"\xa3\x1c\x01"                        # mov [11Ch], ax
         b"\xb4\x40\xbb\x01\x00\xb9\x02\x00"    # write: handle 1, 2 bytes,
         b"\xba\x1c\x01\xcd\x21"                # from 11Ch
         b"\xb8\x00\x4c\xcd\x21"                # exit with 0
         b"\x00\x00")                            # 11Ch: the size
assert len(PROBE) == 0x1C + 2

# The DOS programs of the tests' own, in assembly (tests/dos): RUNIN.COM,
# which runs a program in a block of exactly N paragraphs, and FLAGS.COM.
DOS_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dos")

# The least that wordlint reads at a time in its larger buffers, where it
# has a list that long.
LARGE_READ_MIN = 8192
# The most memory each program may need to start in, in paragraphs.
MEMORY_GOALS = {"WORDLINT.COM": 400, "CHARORDE.COM": 96}

FILE_SIZE_MAX = 16 << 20
# A DOSBox start takes under a second, and each command of its batch file
# a few hundredths: one that takes many times as long is a program that
# doesn't end.
DOSBOX_START_SECONDS = 5
DOSBOX_STEP_SECONDS = 0.25
# The most instructions that a run in the emulator may take: ten times
# what the largest list here takes.
MOST_INSTRUCTIONS = 4 * 10 ** 6
# How many bytes of an output, from where it first differs, a failure shows.
EXCERPT = 40
COMMAND_LINE_MAX = 126
UNTYPABLE = set(b'"<>|%\x7f\xff') | set(range(32))


def typed(args):
    """The DOS command tail that hands charorder these arguments, or None
    when DOS can't: an empty argument, a byte that the shell takes for its
    own, or a line too long."""
    words = []
    for arg in args:
        if not arg or UNTYPABLE & set(arg):
            return None
        words.append(b'"' + arg + b'"' if b" " in arg else arg)
    line = b" ".join([b"CHARORDE"] + words)
    return line if len(line) <= COMMAND_LINE_MAX else None


def host_cases(files):
    """The host's end-to-end tables, as far as DOS can run them."""
    cases = []
    for n, (what, data, report) in enumerate(e2e_wordlint.WordFileContents.CASES):
        name = "W%d.LST" % n
        files[name] = data
        cases.append(("wordlint, " + what, b"WORDLINT " + name.encode(),
                      heading(name.encode()) + report, 0))
    for what, args, out, status in e2e_charorder.Charorder.CASES:
        line = typed(args)
        if line is not None:
            cases.append(("charorder, " + what, line, out, status))
    # A list that crosses the reader's buffer and the report's blocks many
    # times, in any memory.
    rng = random.Random(11)
    alphabet = b"abcdefghijklmnopqrstuvwxyz" * 4 + b"\r\rQ 9\x00"
    data = b"\n".join(bytes(rng.choice(alphabet) for _ in range(rng.randrange(90)))
                      for _ in range(1500))
    files["MEDIUM.LST"] = data
    cases.append(("wordlint, a list of 60 KB", b"WORDLINT MEDIUM.LST",
                  heading(b"MEDIUM.LST") + expected_report(data), 0))
    return cases


def status_ladder():
    """STATUS.BAT N: appends 'N status' to STATUS.TXT. 'if errorlevel K'
    means K or more, so the ladder runs from 255 down."""
    lines = ["IF ERRORLEVEL %d GOTO S%d" % (k, k) for k in range(255, -1, -1)]
    for k in range(256):
        lines += [":S%d" % k, "ECHO %%1 %d>>STATUS.TXT" % k, "GOTO END"]
    lines.append(":END")
    return ("\r\n".join(lines) + "\r\n").encode()


def run_under_dos(drive, steps):
    """Runs the steps in one DOSBox start, with the folder drive as C: and
    the current folder. A step is a command line, as bytes, whose output and
    exit status are kept; or a line of the batch file as it stands, as a
    str, such as LOADFIX. Gives for each command its output (as DOS wrote
    it, CR LF line ends and all) and its exit status, either None where it
    was never recorded. Leaves its own files on the drive: RUN.BAT,
    STATUS.BAT, STATUS.TXT and the outputs On.TXT."""
    with open(os.path.join(drive, "STATUS.BAT"), "wb") as f:
        f.write(status_ladder())
    # The redirection comes first: DOSBox would take a '>' after an open
    # quote for part of the arguments.
    batch = []
    commands = 0
    for step in steps:
        if isinstance(step, str):
            batch.append(step.encode())
        else:
            batch += [b">O%d.TXT " % commands + step, b"CALL STATUS.BAT %d" % commands]
            commands += 1
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(batch + [b"exit"]) + b"\r\n")

    # A program that fills its drive, as a list appended to itself would,
    # ends DOSBox at once.
    def limit_file_size():
        resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_MAX, FILE_SIZE_MAX))

    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run(["dosbox", "-conf", CONFIG, "-noconsole", "-c", "mount c " + drive,
                    "-c", "c:", "-c", "RUN.BAT"], cwd=drive, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=DOSBOX_START_SECONDS + DOSBOX_STEP_SECONDS * len(steps), check=True,
                   preexec_fn=limit_file_size)

    statuses = dict(line.split() for line in (read(drive, "STATUS.TXT") or b"").decode().splitlines())
    return [(read(drive, "O%d.TXT" % n), int(statuses[str(n)]) if str(n) in statuses else None)
            for n in range(commands)]


def read(drive, name):
    path = os.path.join(drive, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def assemble(name):
    """The .COM image of tests/dos/NAME.s, assembled with binutils."""
    with tempfile.TemporaryDirectory() as folder:
        code, program = os.path.join(folder, name + ".o"), os.path.join(folder, name + ".com")
        subprocess.run(["as", "--32", "-o", code, os.path.join(DOS_SOURCES, name + ".s")],
                       check=True)
        subprocess.run(["ld", "-m", "elf_i386", "-Ttext", "0x100", "--oformat", "binary",
                        "-o", program, code], check=True)
        with open(program, "rb") as f:
            return f.read()


def emulate(image, tail, files, **how):
    """A run of the program in the emulator."""
    return dos_machine.run(image, tail, files, max_instructions=MOST_INSTRUCTIONS, **how)


def least_paragraphs(image, tail):
    """The smallest memory block, in paragraphs, that the program starts
    in, found in the emulator."""
    return dos_machine.least_paragraphs(image, tail, {"E.LST": b""}, dos_text(NOT_ENOUGH_MEMORY),
                                        max_instructions=MOST_INSTRUCTIONS)


def larger_buffers_from(image):
    """The least memory block, in paragraphs, where WORDLINT.COM takes its
    larger buffers, found in the emulator: its first read of a list of
    6,000 bytes asks for more than its small buffer holds."""
    files = {"L.LST": b"word\n" * 1200}

    def larger(paragraphs):
        run = emulate(image, b" L.LST", files, paragraphs=paragraphs)
        return run.read_counts[0] > small_read_max()

    return dos_machine.least_paragraphs_where(larger, least_paragraphs(image, b" E.LST"))


def dos_text(text):
    """text with CR LF line ends, as DOS text mode writes it."""
    return text.replace(b"\n", b"\r\n")


def writes_after(writes, length):
    """The writes that come after the first length bytes written: the
    report's, after the heading, however many writes that took."""
    done = 0
    for n, write in enumerate(writes):
        if done >= length:
            return writes[n:]
        done += len(write)
    return []


def document_figure(document, pattern, group=1):
    """The number that a document of the project (README.md, or a man
    page's source) gives where pattern's group stands."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", document)) as f:
        found = re.search(pattern, f.read())
    if found is None:
        raise AssertionError("%s has no figure for %r" % (document, pattern))
    return int(found.group(group).replace(",", ""))


def difference(got, wanted):
    """Where the bytes got first differ from those wanted, and an excerpt
    of each from there; None where they are the same. A comparison of the
    whole outputs would show far too much, and take long to make."""
    if got == wanted:
        return None
    if got is None:
        return "nothing, %d bytes wanted" % len(wanted)
    at = len(os.path.commonprefix([got, wanted]))
    return "%d bytes, %d wanted; from byte %d %r, wanted %r" % (
        len(got), len(wanted), at, got[at:at + EXCERPT], wanted[at:at + EXCERPT])


class DosTest(unittest.TestCase):
    def check_bytes(self, got, wanted):
        """The bytes are those wanted."""
        fault = difference(got, wanted)
        if fault is not None:
            self.fail(fault)

    def check_output(self, output, status, wanted, wanted_status):
        """An output, as DOS wrote it, and the status are those wanted."""
        faults = [] if status == wanted_status else ["status %s, %s wanted" % (status, wanted_status)]
        fault = difference(output, wanted)
        if fault is not None:
            faults.append("output of " + fault)
        if faults:
            self.fail("; ".join(faults))


def image(name):
    with open(os.path.join(IMAGES, name), "rb") as f:
        return f.read()


def program_symbols(name):
    """The figures of the program's source, by name, from the map that NASM
    writes beside its image: its constants (STACK_DEPTH, SMALL_TEXT_ROOM
    ...) and its labels (stack_bottom, stack_top ...)."""
    symbols = {}
    with open(os.path.join(IMAGES, MAP_FILES[name])) as f:
        for line in f:
            fields = line.split()
            if len(fields) in (2, 3) and all(re.fullmatch(r"[0-9A-F]+", x) for x in fields[:-1]):
                symbols[fields[-1]] = int(fields[0], 16)
    return symbols


def small_read_max():
    """The most that wordlint reads at a time in its buffers of the least
    memory."""
    return program_symbols("WORDLINT.COM")["SMALL_TEXT_ROOM"]


class UnderDos(DosTest):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.drive = self.folder.name
        for image_name in ("WORDLINT.COM", "CHARORDE.COM"):
            shutil.copy(os.path.join(IMAGES, image_name), self.drive)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, files):
        for name, data in files.items():
            with open(os.path.join(self.drive, name), "wb") as f:
                f.write(data)

    def test_cases(self):
        files = dict(FILES, **dict([SELF_LIST]))
        cases = DOS_CASES + host_cases(files)
        self.write(files)
        for name in FOLDERS:
            os.mkdir(os.path.join(self.drive, name))
        name, data = SELF_LIST
        appended = "WORDLINT %s >>%s" % (name, name)
        results = run_under_dos(self.drive, [line for _, line, _, _ in cases] + [appended])
        for (what, line, out, status), (output, got_status) in zip(cases, results):
            with self.subTest(what, command=line):
                self.check_output(output, got_status, dos_text(out), status)
        with self.subTest("wordlint, a list appended to itself"):
            report = heading(name.encode()) + expected_report(data)
            self.check_bytes(read(self.drive, name), data + dos_text(report))

    def test_memory_sizes(self):
        # Each program given the least memory it needs, as the emulator
        # finds it, and a paragraph less; and wordlint at the sizes where
        # its buffers change, and a whole segment, on a list that crosses
        # them many times. RUNIN.COM gives a program a block of exactly N
        # paragraphs, as PROBE.COM shows.
        data = InTheEmulator.medium_list()
        self.write({"WORD.LST": FILES["WORD.LST"], "MEDIUM.LST": data, "PROBE.COM": PROBE,
                    "RUNIN.COM": assemble("run_in")})
        wordlint = least_paragraphs(image("WORDLINT.COM"), b" E.LST")
        charorder = least_paragraphs(image("CHARORDE.COM"), b" cba")
        larger = larger_buffers_from(image("WORDLINT.COM"))
        not_enough = dos_text(NOT_ENOUGH_MEMORY), 8
        medium = dos_text(heading(b"MEDIUM.LST") + expected_report(data)), 0
        cases = [  # paragraphs, command line, output as DOS writes it, status
            (wordlint - 1, b"PROBE.COM", (wordlint - 1).to_bytes(2, "little"), 0),
            (wordlint - 1, b"WORDLINT.COM WORD.LST", *not_enough),
            (wordlint, b"WORDLINT.COM WORD.LST", dos_text(heading(b"WORD.LST") + b"Pear\n\n"), 0),
            (wordlint, b"WORDLINT.COM MEDIUM.LST", *medium),
            (larger - 1, b"WORDLINT.COM MEDIUM.LST", *medium),
            (larger, b"WORDLINT.COM MEDIUM.LST", *medium),
            (0x1000, b"WORDLINT.COM MEDIUM.LST", *medium),
            (charorder - 1, b"CHARORDE.COM cba", *not_enough),
            (charorder, b"CHARORDE.COM cba", b"abc\r\n", 0),
        ]
        results = run_under_dos(self.drive, [b"RUNIN %d " % paragraphs + line
                                             for paragraphs, line, _, _ in cases])
        for (paragraphs, line, out, status), (output, got_status) in zip(cases, results):
            with self.subTest(command=line, paragraphs=paragraphs):
                self.check_output(output, got_status, out, status)


class InTheEmulator(DosTest):
    """What DOSBox can't set or show exactly: the memory the programs get,
    and the calls they make with it."""

    @staticmethod
    def medium_list():
        files = {}
        host_cases(files)
        return files["MEDIUM.LST"]

    def test_memory_check_is_exact(self):
        cases = [("WORDLINT.COM", b" WORD.LST", heading(b"WORD.LST") + b"Pear\n\n"),
                 ("CHARORDE.COM", b" cba", b"abc\n")]
        for name, tail, out in cases:
            with self.subTest(name):
                program = image(name)
                least = least_paragraphs(program, tail)
                run = emulate(program, tail, FILES, paragraphs=least, track_writes=True)
                self.check_output(run.output, run.status, dos_text(out), 0)
                # It needs the whole of it, to its last paragraph: the
                # stack's top, where its first call goes.
                self.assertGreaterEqual(run.highest_write, (least - 1) * 16)
                # With a paragraph less it does nothing but say so.
                run = emulate(program, tail, FILES, paragraphs=least - 1)
                self.check_output(run.output, run.status, dos_text(NOT_ENOUGH_MEMORY), 8)
                self.assertEqual(run.calls, {"write": 1, "exit": 1})

    def test_figures_of_the_documents(self):
        # The least memory each program starts in, within its goal, and the
        # least in which wordlint takes its large buffers, are what the
        # README and the man pages say; and so are the sizes of the images.
        for name, tail, page, readme in [
                ("WORDLINT.COM", b" E.LST", "man/wordlint.1.in",
                 r"`WORDLINT\.COM` needs ([\d,]+) paragraphs, ([\d,]+) bytes"),
                ("CHARORDE.COM", b" cba", "man/charorder.1.in", r"`CHARORDE\.COM` ([\d,]+)\)")]:
            with self.subTest(name):
                least = least_paragraphs(image(name), tail)
                self.assertLessEqual(least, MEMORY_GOALS[name])
                self.assertEqual(document_figure("README.md", readme), least)
                man = r"less than the ([\d,]+) bytes \(([\d,]+) paragraphs\)"
                self.assertEqual((document_figure(page, man, 1), document_figure(page, man, 2)),
                                 (least * 16, least))
                self.assertEqual(len(image(name)), document_figure(
                    "README.md", r"`%s` (?:is a file|one) of ([\d,]+) bytes" % re.escape(name)))
        data = self.medium_list()
        large = document_figure("README.md", r"a block of ([\d,]+) paragraphs or more")
        self.assertEqual(document_figure("man/wordlint.1.in",
                                         r"less than ([\d,]+)\s+paragraphs of memory"), large)
        symbols = program_symbols("WORDLINT.COM")
        for paragraphs, largest_read in [(large - 1, symbols["SMALL_TEXT_ROOM"]),
                                         (large, symbols["LARGE_TEXT_ROOM"])]:
            with self.subTest(paragraphs=paragraphs):
                run = emulate(image("WORDLINT.COM"), b" MEDIUM.LST", {"MEDIUM.LST": data},
                              paragraphs=paragraphs)
                self.assertEqual(max(run.read_counts), largest_read)

    def test_buffers_take_the_memory_there_is(self):
        data = self.medium_list()
        report = dos_text(heading(b"MEDIUM.LST") + expected_report(data))
        program = image("WORDLINT.COM")
        least = least_paragraphs(program, b" E.LST")
        for what, paragraphs, reads_at_least, reads_at_most, writes_at_least in [
                ("all the memory there is", None, 8192, 0x8000, 4096),
                ("the least it starts in", least, 1, small_read_max(), 1)]:
            with self.subTest(what):
                run = emulate(program, b" MEDIUM.LST", {"MEDIUM.LST": data}, paragraphs=paragraphs)
                self.check_output(run.output, run.status, report, 0)
                # Each read fills the buffer but the last, where the file ends.
                self.assertTrue(all(reads_at_least <= count <= reads_at_most
                                    for count in run.read_counts[:-1]), run.read_counts)
                # The report goes out in blocks but for its last.
                report_writes = writes_after(run.writes, len(dos_text(heading(b"MEDIUM.LST"))))
                self.assertTrue(all(len(w) >= writes_at_least for w in report_writes[:-1]),
                                [len(w) for w in run.writes])

    def test_every_memory_size(self):
        # Wordlint where its buffers change and on either side of it, a
        # few sizes between, a whole segment and a paragraph less;
        # charorder at a few. Each output is checked, and an access past
        # the block is a fault here: buffers that reach past it fail. The
        # least memory and all there is: test_buffers_take_the_memory_there_is.
        data = self.medium_list()
        wordlint = image("WORDLINT.COM")
        least = least_paragraphs(wordlint, b" E.LST")
        larger = larger_buffers_from(wordlint)
        report = dos_text(heading(b"MEDIUM.LST") + expected_report(data))
        for paragraphs in sorted({least + 1, (least + larger) // 2, larger - 2, larger - 1, larger,
                                  larger + 1, (larger + 0x1000) // 2, 0xFFF, 0x1000}):
            with self.subTest("WORDLINT.COM", paragraphs=paragraphs):
                run = emulate(wordlint, b" MEDIUM.LST", {"MEDIUM.LST": data}, paragraphs=paragraphs)
                self.check_output(run.output, run.status, report, 0)
                if paragraphs < larger:
                    self.assertLessEqual(max(run.read_counts), small_read_max())
                else:
                    self.assertGreaterEqual(max(run.read_counts), LARGE_READ_MIN)
        charorder = image("CHARORDE.COM")
        least = least_paragraphs(charorder, b" cba")
        argument = bytes(c for c in range(0x7E, 0x20, -1) if c not in b"\"\\")
        for paragraphs in (least + 1, (least + 0x1000) // 2, 0xFFF, 0x1000, None):
            with self.subTest("CHARORDE.COM", paragraphs=paragraphs):
                run = emulate(charorder, b" " + argument, {}, paragraphs=paragraphs)
                self.check_output(run.output, run.status, bytes(sorted(argument)) + b"\r\n", 0)

    def test_stack_takes_what_the_source_reserves(self):
        # The deepest that each program's stack goes on its paths, where
        # an interrupt would push: the source reserves that, and a margin
        # for what DOS and the interrupts push. The figure is exact: a
        # change of the code that moves it fails here until STACK_DEPTH
        # says it. SHORT.LST crosses the buffers of the least memory.
        files = dict(FILES, **{"SHORT.LST": self.medium_list()[:6000]})
        least = least_paragraphs(image("WORDLINT.COM"), b" E.LST")
        paths = {
            "WORDLINT.COM": [(b" SHORT.LST", {}), (b" SHORT.LST", {"paragraphs": least}),
                             (b" SHORT.LST", {"output_is_device": True}), (b"", {}),
                             (b" MISSING.LST", {}), (b" SHORT.LST", {"unreadable": ["SHORT.LST"]})],
            "CHARORDE.COM": [(b" cba", {}), (b" cba", {"output_is_device": True}), (b"", {}),
                             (b" a b", {}), (b" " + bytes(range(0x21, 0x7F)), {})],
        }
        for name, runs in paths.items():
            with self.subTest(name):
                symbols = program_symbols(name)
                depth = max(symbols["stack_top"] - emulate(image(name), tail, files,
                                                           watch_stack=True, **how).lowest_stack
                            for tail, how in runs)
                self.assertEqual(depth, symbols["STACK_DEPTH"],
                                 "the stack takes %d bytes at most, and the source says %d"
                                 % (depth, symbols["STACK_DEPTH"]))
                self.assertEqual(symbols["stack_top"] - symbols["stack_bottom"],
                                 depth + symbols["STACK_MARGIN"])

    def test_a_read_that_fails(self):
        run = emulate(image("WORDLINT.COM"), b" WORD.LST", FILES, unreadable=["WORD.LST"])
        self.check_output(run.output, run.status, dos_text(heading(b"WORD.LST") + READ_FAILED), 4)

    def test_list_appended_to_itself_gets_its_report_once(self):
        name, data = SELF_LIST
        run = emulate(image("WORDLINT.COM"), b" " + name.encode(), dict([SELF_LIST]),
                      appending_to=name)
        # Here a write is in the file at once; the heading goes out with
        # the report, after the list is opened, so it is not read either.
        report = dos_text(heading(name.encode()) + expected_report(data))
        self.check_output(run.files[name], run.status, data + report, 0)

    def test_output_that_cannot_be_written(self):
        # A full disk takes what it still holds and then none; a write may
        # fail outright; a close may fail, as a network drive tells of a
        # full disk only then. Each program says so on standard error,
        # after its own output, and ends with status 1, but where a status
        # of its own outweighs it; wordlint reads no more once a write has
        # failed, and what it could write of its report is there.
        cannot_write = b"Cannot write output!\r\n"
        data = b"good\nBad\n" * 6000  # 54 KB: two reads, a report of many blocks
        report = dos_text(heading(b"W.LST") + expected_report(data))
        faults = [("a full disk", {"output_room": 3}, 3, 1),
                  ("a disk with no room", {"output_room": 0}, 0, 1),
                  ("every write failing", {"output_fails": True}, 0, 1),
                  ("the close failing", {"unclosable": [dos_machine.STANDARD_OUTPUT]}, None, 2)]
        for what, fault, written, reads in faults:
            with self.subTest(what):
                run = emulate(image("WORDLINT.COM"), b" W.LST", {"W.LST": data}, **fault)
                self.check_output(run.output, run.status, report[:written], 1)
                self.assertEqual((run.errors, len(run.read_counts)), (cannot_write, reads))
                run = emulate(image("WORDLINT.COM"), b" NO.LST", {}, **fault)
                self.assertEqual((run.status, run.errors), (3, cannot_write))
                for tail, out, status in [(b" cba", b"abc\r\n", 0), (b"", dos_text(USAGE), 2)]:
                    run = emulate(image("CHARORDE.COM"), tail, {}, **fault)
                    self.check_output(run.output, run.status, out[:written], status or 1)
                    self.assertEqual(run.errors, cannot_write)

    def test_faults_of_the_word_file(self):
        # A device has no size, though DOS answers a seek in one with 0: it
        # is read for as long as it gives. A file whose close fails ends the
        # run with 255. One that can't be sought back to its start, once its
        # end was found, would read as empty: that is a failed read.
        data = b"good\nBad\n" * 10
        report = expected_report(data)
        for tail, how, after_heading, status in [
                (b" CON", {"devices": ["CON"]}, report, 0),
                (b" W.LST", {"unclosable": ["W.LST"]}, report, 255),
                (b" W.LST", {"unrewindable": ["W.LST"]}, READ_FAILED, 4)]:
            with self.subTest(how=how):
                name = tail.strip()
                run = emulate(image("WORDLINT.COM"), tail, {name.decode(): data}, **how)
                self.check_output(run.output, run.status, dos_text(heading(name) + after_heading),
                                  status)

    def test_the_tails_own_ends(self):
        # The tail ends at its length byte, at a carriage return, and at the
        # most that the PSP holds with the carriage return, 126 characters,
        # whatever its length byte says.
        x127 = b"x" * 127
        cases = [(4, b" abc", [b"abc"]), (3, b"abc", [b"abc"]), (0, b"\rabc", []),
                 (9, b" ab\rcd ef", [b"ab"]), (3, b" abcdef", [b"ab"]), (255, x127, [x127[:126]])]
        for length, tail, arguments in cases:
            with self.subTest(tail=tail, length_byte=length):
                run = emulate(image("CHARORDE.COM"), tail, {}, tail_length=length)
                if len(arguments) == 1:
                    self.check_output(run.output, run.status, bytes(sorted(arguments[0])) + b"\r\n", 0)
                else:
                    self.check_output(run.output, run.status, dos_text(USAGE), 2)

    def test_console_gets_each_bad_piece_at_once(self):
        # The heading in one write, as soon as the list is open; then each
        # bad piece as it is found. Where the list can't be opened, the
        # heading and the message go together.
        data = b"good\nBad\nfine\nx2\n" + b"a" * 64 + b"B\n"
        run = emulate(image("WORDLINT.COM"), b" W.LST", {"W.LST": data}, output_is_device=True)
        self.assertEqual(run.writes, [dos_text(heading(b"W.LST")), b"Bad\r\n\r\n", b"x2\r\n\r\n",
                                      b"aaaaaB\r\n\r\n"])
        run = emulate(image("WORDLINT.COM"), b" NO.LST", {}, output_is_device=True)
        self.assertEqual(run.writes, [dos_text(heading(b"NO.LST")) + OPEN_FAILED])

    def test_nul_gets_the_report_in_blocks(self):
        # NUL is a character device that nobody waits on: it gets the
        # report as a file does, heading and all in one write here.
        data = b"good\nBad\nfine\nx2\n" * 50
        run = emulate(image("WORDLINT.COM"), b" W.LST", {"W.LST": data},
                      output_is_device=dos_machine.NUL)
        self.assertEqual(run.writes, [dos_text(heading(b"W.LST") + expected_report(data))])

    def test_every_processor_runs_them(self):
        # From the 8086 on, in real mode and in virtual-8086 mode: the
        # emulator faults on any instruction that the processor lacks. The
        # memory check is the same on each.
        cases = [("WORDLINT.COM", b" WORD.LST", heading(b"WORD.LST") + b"Pear\n\n"),
                 ("CHARORDE.COM", b" cba", b"abc\n")]
        for name, tail, out in cases:
            program = image(name)
            least = least_paragraphs(program, tail)
            for processor in dos_machine.PROCESSORS:
                with self.subTest(name, processor=processor):
                    run = emulate(program, tail, FILES, processor=processor)
                    self.check_output(run.output, run.status, dos_text(out), 0)
                    run = emulate(program, tail, FILES, paragraphs=least - 1, processor=processor)
                    self.assertEqual((run.output, run.status, run.calls),
                                     (dos_text(NOT_ENOUGH_MEMORY), 8, {"write": 1, "exit": 1}))


if __name__ == "__main__":
    IMAGES = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
