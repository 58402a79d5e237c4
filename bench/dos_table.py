#!/usr/bin/python3
"""What WORDLINT.COM costs on each list, in an emulated 8086 with a small
DOS (dos_machine.py): the instructions it executes for each byte of the
list (not each byte it reads, which a program that read a list twice
would flatter), the bytes that the processor moves over its bus for each
byte, and its DOS read and write calls. An 8088 moves a byte in 4 clocks,
so at 4.77 MHz the bus bytes give the least time that the first PC takes
for the program's part of the work, without DOS's reads and writes. Each
report must be the host program's, in DOS text; a list is checked under a
DOS name of its own, so that the headings agree. Prints a table, and the
least memory the program starts in, with what it costs there on the first
list.

usage: dos_table.py WORDLINT.COM HOST_WORDLINT LIST...
"""
import os
import subprocess
import sys
import tempfile

import dos_machine

PC_CLOCK = 4.77e6  # the first PC's 8088, in Hz
CLOCKS_A_BUS_BYTE = 4  # an 8088's bus moves a byte in four clocks

def dos_name(path):
    return os.path.basename(path).upper()


def host_report(wordlint, path):
    """What the host program prints for the list under its DOS name, in
    DOS text."""
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(os.path.abspath(path), os.path.join(folder, dos_name(path)))
        run = subprocess.run([wordlint, dos_name(path)], cwd=folder, capture_output=True,
                             check=True)
    return run.stdout.replace(b"\n", b"\r\n")


def checked_run(image, path, expected, **how):
    with open(path, "rb") as f:
        data = f.read()
    run = dos_machine.run(image, b" " + dos_name(path).encode(), {dos_name(path): data},
                          processor="8086", count_bus=True, **how)
    if (run.status, run.output) != (0, expected):
        sys.exit("WORDLINT.COM and the host's wordlint disagree on %s (status %d)"
                 % (path, run.status))
    return run


def per_byte(run, path):
    return run.instructions / os.path.getsize(path)


def pc_seconds(run):
    """The least time that an 8088 at 4.77 MHz takes for the run: its bus
    bytes, four clocks each."""
    return run.bus_bytes * CLOCKS_A_BUS_BYTE / PC_CLOCK


def calls(run):
    return run.calls.get("read", 0) + run.calls.get("write", 0)


def main():
    image_path, wordlint, lists = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    with open(image_path, "rb") as f:
        image = f.read()
    names = [os.path.splitext(os.path.basename(path))[0] for path in lists]
    expected = {path: host_report(wordlint, path) for path in lists}
    runs = {path: checked_run(image, path, expected[path]) for path in lists}
    rows = [
        ("list size", lambda p: "%d KB" % (os.path.getsize(p) / 1000)),
        ("report", lambda p: "%d KB" % (len(runs[p].output) / 1000)),
        ("instructions a byte", lambda p: "%.2f" % per_byte(runs[p], p)),
        ("bus bytes a byte", lambda p: "%.2f" % (runs[p].bus_bytes / os.path.getsize(p))),
        ("8088 at 4.77 MHz, at least", lambda p: "%.1f s" % pc_seconds(runs[p])),
        ("DOS reads + writes", lambda p: "%d + %d" % (runs[p].calls.get("read", 0),
                                                      runs[p].calls.get("write", 0))),
    ]
    print("| | " + " | ".join(names) + " |")
    print("|---" * (len(names) + 1) + "|")
    for label, cell in rows:
        print("| %s | %s |" % (label, " | ".join(cell(p) for p in lists)))
    print()

    least = dos_machine.least_paragraphs(image, b" E.LST", {"E.LST": b""})
    first = lists[0]
    small = checked_run(image, first, expected[first], paragraphs=least)
    console = checked_run(image, first, expected[first], output_is_device=True)
    print("WORDLINT.COM: %d bytes. It starts in a block of %d paragraphs (%d bytes);"
          " there it takes %.2f instructions a byte of %s.lst and %d DOS reads + writes."
          % (len(image), least, least * 16, per_byte(small, first), names[0], calls(small)))
    print("To the console, where each bad piece goes out as it is found, %s.lst takes"
          " %.2f instructions a byte and %d writes." % (names[0], per_byte(console, first),
                                                       console.calls.get("write", 0)))


if __name__ == "__main__":
    main()
