"""How the end-to-end tests run a host program: under the command that
TEST_WRAPPER names, such as valgrind; and, for the tests of output that
fails, with the library output_faults.cpp preloaded, which makes standard
output fail as a file system or a signal may: a close that fails, a write
of nothing, a write interrupted by a signal; and the close of a file that
the program read fail too; and which pipes the system gives."""
import os
import shlex
import signal
import time

# A command to run each program under, such as valgrind.
WRAPPER = shlex.split(os.environ.get("TEST_WRAPPER", ""))
LIBRARY = None  # the built output_faults.cpp, from the test's command line

# What both programs say on standard error where their output failed.
WRITE_FAILED = b"Cannot write output!\n"


def environment(fault="", file_fault="", writes_log="", pipe_size_limit="", pipe_max_size=""):
    """The environment that preloads the library with the faults of the
    output and of the files read, where it logs the size of each write
    to standard output, and the pipes that the system would give: the
    size above which it refuses to grow one, and the file that tells the
    program the system's limit in place of /proc's. A program built with
    AddressSanitizer would refuse a library loaded before its runtime."""
    asan_options = os.environ.get("ASAN_OPTIONS", "")
    return dict(os.environ, LD_PRELOAD=LIBRARY, OUTPUT_FAULT=fault, FILE_FAULT=file_fault,
                OUTPUT_WRITES=writes_log, PIPE_SIZE_LIMIT=pipe_size_limit,
                PIPE_MAX_SIZE=pipe_max_size, ASAN_OPTIONS=asan_options + ":verify_asan_link_order=0")


def read_interrupted(process, chunk=8192, pause=0.002):
    """All that process writes to its pipe, read a chunk at a time after two
    signals sent a pause apart: with the pipe full, the first interrupts a
    write that has written some bytes, the second the write that goes on,
    before it writes any. The signals start once the program has written,
    when its handler is in place."""
    fd = process.stdout.fileno()
    out = os.read(fd, chunk)
    while True:
        for _ in range(2):
            time.sleep(pause)
            process.send_signal(signal.SIGUSR1)
        got = os.read(fd, chunk)
        if not got:
            return out
        out += got


def read_all(fd):
    """All that fd gives, to its end."""
    out = []
    while True:
        got = os.read(fd, 1 << 16)
        if not got:
            return b"".join(out)
        out.append(got)
