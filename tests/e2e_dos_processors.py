#!/usr/bin/python3
"""The DOS programs on every processor from the 8086 on: an 8086, an
80186, a 286 and a 386, in real mode, and the 386 in virtual-8086 mode
under a memory manager (DOSBox-X's EMM386, with VCPI, which puts DOS in
V86 mode). Each runs them alike. On each, the memory check is exact to
the paragraph: a program given the least memory it needs, as the emulator
finds it, runs, and given a paragraph less says so and ends with status 8.
And the benchmark's emulator (bench/dos_machine.py) models each
processor's FLAGS as DOSBox-X shows them.

DOSBox-X, built to WebAssembly (the npm package emulators, which
dosbox_x/run_dos.js drives under node), emulates each processor; npm
installs it in WORK, the version that package-lock.json pins. Where the
registry can't be reached, or its certificate is refused, the test is
skipped, with npm's reason; the emulator models the same processors in
e2e_dos.py, on every machine. Any other failure of npm, such as a lock file
that doesn't parse or doesn't match package.json, fails the test, with
npm's output.

usage: e2e_dos_processors.py IMAGE_DIR WORK
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import e2e_dos
import e2e_wordlint

IMAGES = WORK = None  # from the command line
SKIPPED = 77  # the exit status that tells CTest the test did not run
RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox_x")

NOT_ENOUGH_MEMORY = e2e_dos.dos_text(e2e_dos.NOT_ENOUGH_MEMORY), 8
WORD_LIST = b"good\r\nBad\r\n"
ON_EACH = {
    "WORDLINT": ((e2e_wordlint.heading(b"W.LST") + b"Bad\n\n").replace(b"\n", b"\r\n"), 0),
    "CHARORDE": (b"abc\r\n", 0),
}
ARGUMENTS = {"WORDLINT": b"W.LST", "CHARORDE": b"cba"}

# DOSBox-X's memory manager, in virtual-8086 mode.
EMM386 = "[dos]\nems=emm386\nemm386 startup active=true\nvcpi=true\n"
# Each processor: DOSBox-X's cputype, its further configuration, and the
# emulator's model of it.
PROCESSORS = {
    "8086": ("8086", "", "8086"),
    "80186": ("80186", "", "80186"),
    "286": ("286", "", "286"),
    "386": ("386", "", "386"),
    "386 under EMM386": ("386", EMM386, "386-v86"),
}


# npm's error codes that say the registry was out of reach: its name
# not resolved, no connection made, or one that broke off or timed out.
UNREACHABLE = {"ENOTFOUND", "EAI_AGAIN", "EAI_FAIL", "ECONNREFUSED", "ECONNRESET", "ETIMEDOUT",
               "ESOCKETTIMEDOUT", "ERR_SOCKET_TIMEOUT", "EHOSTUNREACH", "ENETUNREACH", "ENETDOWN"}
# Those that say its certificate was refused: a chain that ends in no
# certificate this machine trusts, or a certificate that is out of date or
# not the registry's.
CERTIFICATE_REFUSED = {
    "UNABLE_TO_GET_ISSUER_CERT_LOCALLY", "UNABLE_TO_GET_ISSUER_CERT", "SELF_SIGNED_CERT_IN_CHAIN",
    "DEPTH_ZERO_SELF_SIGNED_CERT", "UNABLE_TO_VERIFY_LEAF_SIGNATURE", "CERT_UNTRUSTED",
    "CERT_HAS_EXPIRED", "CERT_NOT_YET_VALID", "CERT_REVOKED", "CERT_SIGNATURE_FAILURE",
    "ERR_TLS_CERT_ALTNAME_INVALID"}
# How npm names its error's code: "npm ERR! code X" up to npm 9, "npm error
# code X" from npm 10 on.
ERROR_CODE = re.compile(r"^npm (?:ERR!|error) code (\S+)\s*$", re.MULTILINE)


def install_runner():
    """The runner and the emulator it drives, in WORK."""
    os.makedirs(WORK, exist_ok=True)
    for name in ("run_dos.js", "package.json", "package-lock.json"):
        shutil.copy(os.path.join(RUNNER, name), WORK)
    install = subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error",
                              "--fetch-retries=1"], cwd=WORK, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=600)
    if install.returncode == 0:
        return
    told = install.stdout.decode(errors="replace")
    code = ERROR_CODE.search(told)
    code = code.group(1) if code else None
    if code in UNREACHABLE:
        why = "npm could not reach the registry (%s)" % code
    elif code in CERTIFICATE_REFUSED:
        why = "npm refused the registry's certificate (%s)" % code
    else:
        print("npm ci failed (status %d, %s), not for want of the registry; npm said:\n%s"
              % (install.returncode, "code " + code if code else "no error code", told),
              file=sys.stderr)
        sys.exit(1)
    print("skipped: %s, so DOSBox-X is not installed:\n%s" % (why, told), file=sys.stderr)
    sys.exit(SKIPPED)


def run_as(processor, commands, programs):
    """Runs the commands, each with its output redirected as given with it,
    >NAME or >>NAME, in one start of DOSBox-X as the processor; gives what
    each one's file holds after it, and its exit status."""
    cputype, configuration, _ = PROCESSORS[processor]
    with tempfile.TemporaryDirectory() as drive:
        for name in ("WORDLINT.COM", "CHARORDE.COM"):
            shutil.copy(os.path.join(IMAGES, name), drive)
        for name, data in dict(programs, **{"W.LST": WORD_LIST}).items():
            with open(os.path.join(drive, name), "wb") as f:
                f.write(data)
        options = ["--cpu", cputype]
        if configuration:
            with open(os.path.join(drive, "EXTRA.CNF"), "w") as f:
                f.write(configuration)
            options += ["--conf", os.path.join(drive, "EXTRA.CNF")]
        # A start takes 2 s; a program that hangs is given up on soon.
        run = subprocess.run(["node", os.path.join(WORK, "run_dos.js"), *options,
                              "--timeout", "20", "--tries", "2", drive]
                             + ["%s %s" % (redirection, line) for line, redirection in commands],
                             capture_output=True, timeout=300)
        if run.returncode != 0:
            raise RuntimeError("run_dos.js as %s: %s" % (processor, run.stderr.decode()))
        statuses = [int(line.split(b"\t")[0]) for line in run.stdout.splitlines()]
        outputs = []
        for (_, redirection), status in zip(commands, statuses):
            with open(os.path.join(drive, redirection.lstrip(">")), "rb") as f:
                outputs.append((f.read(), status))
        return outputs


class Processors(unittest.TestCase):
    def test_each_processor(self):
        programs = {"RUNIN.COM": e2e_dos.assemble("run_in"), "FLAGS.COM": e2e_dos.assemble("flags")}
        least = {name: e2e_dos.least_paragraphs(e2e_dos.image(name + ".COM"), b" " + argument)
                 for name, argument in ARGUMENTS.items()}
        sizes = [(name, paragraphs) for name in ARGUMENTS
                 for paragraphs in (least[name] - 1, least[name])]
        # Each command line, and the file its output goes to.
        commands = ([("%s %s" % (name, argument.decode()), ">" + name[0] + ".TXT")
                     for name, argument in ARGUMENTS.items()]
                    + [("RUNIN %d %s.COM %s" % (paragraphs, name, ARGUMENTS[name].decode()),
                        ">%s%d.TXT" % (name[0], paragraphs)) for name, paragraphs in sizes]
                    + [("FLAGS", ">F.TXT")])

        def wanted(model):
            """What each command gives on the processor of the emulator's
            model."""
            flags = e2e_dos.dos_machine.run(programs["FLAGS.COM"], processor=model).output
            return ([ON_EACH[name] for name in ARGUMENTS]
                    + [NOT_ENOUGH_MEMORY if paragraphs < least[name] else ON_EACH[name]
                       for name, paragraphs in sizes]
                    + [(flags, 0)])

        with concurrent.futures.ThreadPoolExecutor(len(PROCESSORS)) as pool:
            results = dict(zip(PROCESSORS, pool.map(
                lambda processor: run_as(processor, commands, programs), PROCESSORS)))
        for processor, (_, _, model) in PROCESSORS.items():
            for (line, _), result, expected in zip(commands, results[processor], wanted(model)):
                with self.subTest(processor, command=line):
                    self.assertEqual(result, expected)

    def test_list_appended_to_itself_gets_its_report_once(self):
        # DOSBox-X writes a file at once, as DOS does: a list that its
        # report is appended to gets the report of the list alone, heading
        # and all, once.
        name, data = e2e_dos.SELF_LIST
        [(grown, status)] = run_as("386", [("WORDLINT " + name, ">>" + name)], {name: data})
        report = e2e_wordlint.heading(name.encode()) + e2e_wordlint.expected_report(data)
        self.assertEqual((grown, status), (data + e2e_dos.dos_text(report), 0))


if __name__ == "__main__":
    IMAGES, WORK = (os.path.abspath(arg) for arg in sys.argv[1:3])
    del sys.argv[1:3]
    e2e_dos.IMAGES = IMAGES
    install_runner()
    unittest.main(verbosity=2)
