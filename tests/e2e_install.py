#!/usr/bin/python3
"""Installing and packaging: an install writes the host programs, their
man pages and documents under bin/ and share/ and nothing else, whatever
the build was configured with; each file that names the version names the
project's, and the release date is that of the changelog's first entry,
which names the project's version too; the man pages render without
warnings, and without a sentence's space in mid-sentence; the Debian
package holds just what an install writes, and lintian, pedantic and with
its notes for information, says nothing of it but the tags kept; the DOS
package, when the DOS programs are built, is a FreeDOS package in 8.3
names whose programs run from it under DOSBox; the Windows ZIP, when the
Windows programs are built, holds them and their documents in Windows
text, and they run from it under wine; the source package, and the
FreeDOS package's SOURCES.ZIP, hold the files that git tracks, with the
modes that git records, and nothing more.

usage: e2e_install.py BUILD_DIR SOURCE_DIR CMAKE CPACK VERSION dos|no-dos windows|no-windows
                     hardened|not-hardened
"""
import email.utils
import gzip
import io
import os
import re
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

import e2e_dos
import e2e_windows

BUILD, SOURCE, CMAKE, CPACK, VERSION, DOS, WINDOWS, HARDENING = (None,) * 8  # from the command line

MAN_PAGES = ["wordlint.1", "charorder.1"]
INSTALLED = ["bin/charorder", "bin/wordlint",
             "share/doc/wordtools/changelog.gz", "share/doc/wordtools/copyright",
             "share/man/man1/charorder.1.gz", "share/man/man1/wordlint.1.gz"]
DOS_PACKAGE = ["APPINFO/WORDTOOL.LSM", "BIN/CHARORDE.COM", "BIN/WORDLINT.COM",
               "DOC/WORDTOOL/LICENSE.TXT", "DOC/WORDTOOL/README.TXT",
               "SOURCE/WORDTOOL/SOURCES.ZIP"]
DOS_TEXTS = ["APPINFO/WORDTOOL.LSM", "DOC/WORDTOOL/LICENSE.TXT", "DOC/WORDTOOL/README.TXT"]
WINDOWS_PACKAGE = ["LICENSE.TXT", "README.TXT", "charorder.exe", "wordlint.exe"]
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Platforms", "Copying-policy"]
SHORT_NAME = re.compile(r"[A-Z0-9_~-]{1,8}(\.[A-Z0-9_~-]{1,3})?")

# What lintian --pedantic --display-info may say of the Debian package: the
# tags kept, each with its reason. Built with Debian's flags, as a
# distribution builds it (and tests/run_all.sh its first build), the
# package draws this one alone.
KEPT_TAGS = {
    "hardening-no-fortify-functions":
        "wordlint's reads, writes and copies go through buffers handed to them by pointer, of"
        " sizes the compiler can't see, so that fortify has next to no call of its to check:"
        " lintian's heuristic finds too few",
}
# A build not given Debian's hardening flags, as a developer's own, draws
# the tags of those flags; they are expected there and nowhere else.
UNHARDENED_TAGS = {
    "hardening-no-bindnow": "linked without -z now, which Debian's LDFLAGS add",
    "hardening-no-fortify-functions": "built without _FORTIFY_SOURCE, which Debian's CPPFLAGS define",
}
LINTIAN_TAG = re.compile(r"[A-Z]: wordtools(?: [a-z]+)?: ([a-z0-9.+-]+)")


def run(*command, **how):
    return subprocess.run(command, check=True, capture_output=True, timeout=300, **how)


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
                  for top, _, names in os.walk(folder) for name in names)


def licence_terms():
    """LICENSE from the paragraph after its copyright line on."""
    with open(os.path.join(SOURCE, "LICENSE")) as f:
        return f.read().split("\n\n", 2)[2]


def is_dos_text(data):
    return data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n")


def top_entry(changelog):
    """The version and the date that the first entry of a Debian changelog gives."""
    version = re.match(r"wordtools \(([^)]+)\) ", changelog).group(1)
    signature = re.search(r"^ -- [^<]+ <[^>]+>  (.+)$", changelog, re.MULTILINE).group(1)
    return version, email.utils.parsedate_to_datetime(signature)


def release_date():
    """The date of the release: that of the changelog's first entry."""
    with open(os.path.join(SOURCE, "packaging", "changelog")) as f:
        return top_entry(f.read())[1]


def man_page(page):
    """A man page as the build makes it from its source in man/."""
    with open(os.path.join(SOURCE, "man", page + ".in"), "rb") as f:
        source = f.read()
    return source.replace(b"@PROJECT_VERSION@", VERSION.encode()).replace(
        b"@WORDTOOLS_RELEASE_DATE@", release_date().date().isoformat().encode())


class Install(unittest.TestCase):
    def test_installed_tree(self):
        with tempfile.TemporaryDirectory() as prefix:
            run(CMAKE, "--install", BUILD, "--prefix", prefix)
            self.assertEqual(files_under(prefix), INSTALLED)
            with open(os.path.join(prefix, "word.lst"), "wb") as f:
                f.write(b"good\nBad\n")
            wordlint = subprocess.run([os.path.join(prefix, "bin", "wordlint")], cwd=prefix,
                                      capture_output=True)
            self.assertEqual((wordlint.stdout, wordlint.returncode),
                             (b"The following words test bad in the file word.lst:\nBad\n\n", 0))
            charorder = run(os.path.join(prefix, "bin", "charorder"), "Banana")
            self.assertEqual(charorder.stdout, b"Baaann\n")
            for page in MAN_PAGES:
                with gzip.open(os.path.join(prefix, "share", "man", "man1", page + ".gz")) as f:
                    self.assertEqual(f.read(), man_page(page))
            documents = os.path.join(prefix, "share", "doc", "wordtools")
            with gzip.open(os.path.join(documents, "changelog.gz"), "rt") as f:
                changelog = f.read()
            with open(os.path.join(documents, "copyright")) as f:
                copyright = f.read()
        # A new version needs an entry of its own at the changelog's top.
        self.assertEqual(top_entry(changelog)[0], VERSION,
                         "the changelog's first entry is not of this version")
        # Debian's machine-readable form: the licence's terms as the
        # continuation lines of its License field.
        header, files = copyright.split("\n\n")
        self.assertTrue(header.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        fields = files.split("\nLicense: Expat\n")
        self.assertEqual(fields[0], "Files: *\nCopyright: 2026 the wordtools authors")
        terms = [line[1:] for line in fields[1].splitlines()]
        self.assertEqual("\n".join("" if line == "." else line for line in terms) + "\n",
                         licence_terms())

    @unittest.skipUnless(shutil.which("groff") and shutil.which("mandoc"), "groff and mandoc")
    def test_man_pages_render_without_warnings(self):
        for page in MAN_PAGES:
            path = os.path.join(BUILD, "man", page)
            with self.subTest(page):
                self.assertEqual(run("groff", "-ww", "-z", "-man", path).stderr, b"")
                self.assertEqual(run("mandoc", "-Tlint", path).stdout, b"")
                # Each paragraph on one line: a sentence's end is two
                # blanks, and one mistaken for it sits mid-sentence.
                text = run("groff", "-man", "-Tutf8", "-rLL=5000n", "-P-cbou", path).stdout
                self.assertEqual(re.findall(rb"\S+[.!?]  +[a-z]\S*", text), [])


def zip_names():
    """The ZIPs that cpack -G ZIP makes, by the programs that the build makes."""
    return (["wordtool.zip"] if DOS == "dos" else []) + \
        (["wordtools-%s-win64.zip" % VERSION] if WINDOWS == "windows" else [])


class Packages(unittest.TestCase):
    def cpack(self, generator, folder):
        """Runs CPack and gives the packages it made, by name."""
        run(CPACK, "-G", generator, "--config", os.path.join(BUILD, "CPackConfig.cmake"),
            "-B", folder)
        ending = {"DEB": ".deb", "ZIP": ".zip"}[generator]
        return sorted(name for name in os.listdir(folder) if name.endswith(ending))

    def zip_package(self, name, folder):
        """Makes the ZIPs and gives the one named."""
        self.assertEqual(self.cpack("ZIP", folder), sorted(zip_names()))
        return os.path.join(folder, name)

    def test_debian_package(self):
        with tempfile.TemporaryDirectory() as folder:
            (name,) = self.cpack("DEB", folder)
            package = os.path.join(folder, name)
            listing = run("dpkg-deb", "-c", package).stdout.decode()
            files = sorted(line.split()[-1] for line in listing.splitlines()
                           if not line.endswith("/"))
            self.assertEqual(files, ["./usr/" + name for name in INSTALLED])
            self.assertEqual(run("dpkg-deb", "-f", package, "Version").stdout.decode(),
                             VERSION + "\n")
            # Dated the release date, unless the environment says otherwise.
            date = int(os.environ.get("SOURCE_DATE_EPOCH") or release_date().timestamp())
            data = run("dpkg-deb", "--fsys-tarfile", package).stdout
            with tarfile.open(fileobj=io.BytesIO(data)) as tar:
                self.assertEqual({member.mtime for member in tar}, {date})
            self.assertIsNotNone(shutil.which("lintian"), "lintian is not installed")
            lintian = subprocess.run(["lintian", "--pedantic", "--display-info", package],
                                     capture_output=True, timeout=300)
        allowed = dict(KEPT_TAGS, **(UNHARDENED_TAGS if HARDENING == "not-hardened" else {}))
        said = [(line, LINTIAN_TAG.match(line)) for line in lintian.stdout.decode().splitlines()]
        self.assertEqual([line for line, tag in said if not tag or tag[1] not in allowed], [])
        self.assertEqual(lintian.returncode, 0, lintian.stderr.decode())

    def test_dos_package(self):
        if DOS != "dos":
            self.skipTest("the build makes no DOS programs")
        with tempfile.TemporaryDirectory() as folder:
            # FreeDOS takes a package's name from its ZIP.
            package = self.zip_package("wordtool.zip", folder)
            tree = os.path.join(folder, "tree")
            with zipfile.ZipFile(package) as archive:
                archive.extractall(tree)
            self.assertEqual(files_under(tree), DOS_PACKAGE)
            for name in DOS_PACKAGE:
                for part in name.split("/"):
                    self.assertRegex(part, SHORT_NAME, name)
            texts = {}
            for name in DOS_TEXTS:
                with open(os.path.join(tree, name), "rb") as f:
                    texts[name] = f.read()
                self.assertTrue(is_dos_text(texts[name]), name)
            self.check_entry(texts["APPINFO/WORDTOOL.LSM"].decode("ascii"))
            self.assertIn(b"WORDTOOLS %s FOR DOS" % VERSION.encode(), texts["DOC/WORDTOOL/README.TXT"])
            with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
                self.assertEqual(texts["DOC/WORDTOOL/LICENSE.TXT"], f.read().replace(b"\n", b"\r\n"))
            self.check_sources(os.path.join(tree, "SOURCE", "WORDTOOL", "SOURCES.ZIP"))

            with open(os.path.join(tree, "WORD.LST"), "wb") as f:
                f.write(b"apple\r\nPear\r\n")
            results = e2e_dos.run_under_dos(tree, [b"BIN\\WORDLINT.COM", b"BIN\\CHARORDE.COM Banana"])
        self.assertEqual(results, [
            (b"The following words test bad in the file word.lst:\r\nPear\r\n\r\n", 0),
            (b"Baaann\r\n", 0)])

    def test_windows_package(self):
        if WINDOWS != "windows":
            self.skipTest("the build makes no Windows programs")
        with tempfile.TemporaryDirectory() as folder:
            package = self.zip_package("wordtools-%s-win64.zip" % VERSION, folder)
            tree = os.path.join(folder, "tree")
            with zipfile.ZipFile(package) as archive:
                archive.extractall(tree)
            self.assertEqual(files_under(tree), WINDOWS_PACKAGE)
            texts = {}
            for name in ["LICENSE.TXT", "README.TXT"]:
                with open(os.path.join(tree, name), "rb") as f:
                    texts[name] = f.read()
                self.assertTrue(is_dos_text(texts[name]), name)
            with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
                self.assertEqual(texts["LICENSE.TXT"], f.read().replace(b"\n", b"\r\n"))
            self.assertIn(b"WORDTOOLS %s FOR WINDOWS" % VERSION.encode(), texts["README.TXT"])

            with open(os.path.join(tree, "word.lst"), "wb") as f:
                f.write(b"apple\r\nPear\r\n")
            wine = e2e_windows.Wine()
            try:
                wordlint = wine.start(os.path.join(tree, "wordlint.exe"), cwd=tree,
                                      capture_output=True)
                charorder = wine.start(os.path.join(tree, "charorder.exe"), "Banana",
                                       capture_output=True)
            finally:
                wine.close()
        self.assertEqual((wordlint.stdout, wordlint.returncode),
                         (b"The following words test bad in the file word.lst:\r\nPear\r\n\r\n", 0))
        self.assertEqual((charorder.stdout, charorder.returncode), (b"Baaann\r\n", 0))

    def check_entry(self, entry):
        """An LSM entry: Begin3, the fields in their order, End."""
        lines = entry.splitlines()
        self.assertEqual((lines[0], lines[-1]), ("Begin3", "End"))
        fields = [line.split(":", 1) for line in lines[1:-1]]
        self.assertEqual([name for name, _ in fields], LSM_FIELDS)
        values = {name: value.strip() for name, value in fields}
        self.assertTrue(all(values.values()), values)
        self.assertEqual(values["Version"], VERSION)
        self.assertEqual(values["Entered-date"], release_date().date().isoformat())
        self.assertEqual((values["Platforms"], values["Copying-policy"]), ("DOS", "MIT"))

    def check_sources(self, path):
        """The sources: each file that git tracks, as the tree holds it, and
        nothing more, with the mode that git records."""
        with zipfile.ZipFile(path) as archive:
            modes = {info.filename: info.external_attr >> 16 for info in archive.infolist()}
            for name in ("CMakeLists.txt", "LICENSE", "wordlint/wordlint.cpp",
                         "charorder/charorder.cpp", "dos/wordlint.asm"):
                with open(os.path.join(SOURCE, name), "rb") as f:
                    self.assertEqual(archive.read(name), f.read(), name)
        self.check_source_modes(modes)

    def check_source_modes(self, modes):
        """The files by name and mode are those that git tracks, with their
        modes, where the tree is a clone."""
        if not os.path.exists(os.path.join(SOURCE, ".git")):
            return  # a tree from a source package: nothing to compare them with
        tracked = run("git", "-C", SOURCE, "-c", "core.quotePath=off", "ls-files", "-s").stdout
        wanted = {}
        for line in tracked.decode().splitlines():  # "MODE OBJECT STAGE\tNAME"
            entry, name = line.split("\t", 1)
            wanted[name] = stat.S_IFREG | int(entry.split()[0][-3:], 8)
        self.assertEqual(modes, wanted)

    def test_source_package(self):
        # One tarball of the sources alone, in a folder named after the
        # release, whatever the tree holds besides (this build, perhaps).
        with tempfile.TemporaryDirectory() as folder:
            run(CPACK, "--config", os.path.join(BUILD, "CPackSourceConfig.cmake"), "-B", folder)
            name = "wordtools-%s" % VERSION
            self.assertEqual(sorted(entry for entry in os.listdir(folder) if entry != "_CPack_Packages"),
                             [name + ".tar.gz"])
            with tarfile.open(os.path.join(folder, name + ".tar.gz")) as tar:
                members = tar.getmembers()
                with open(os.path.join(SOURCE, "CMakeLists.txt"), "rb") as f:
                    self.assertEqual(tar.extractfile(name + "/CMakeLists.txt").read(), f.read())
        self.assertTrue(all(member.name.startswith(name + "/") for member in members))
        self.assertEqual({member.mode for member in members if member.isdir()}, {0o755})
        self.assertEqual({(member.uid, member.gid) for member in members}, {(0, 0)})
        self.check_source_modes({member.name[len(name) + 1:]: stat.S_IFREG | member.mode
                                 for member in members if member.isfile()})


if __name__ == "__main__":
    BUILD, SOURCE, CMAKE, CPACK, VERSION, DOS, WINDOWS, HARDENING = sys.argv[1:9]
    del sys.argv[1:9]
    unittest.main(verbosity=2)
