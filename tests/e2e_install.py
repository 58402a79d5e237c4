#!/usr/bin/env python3
"""Installing and packaging: the installed programs run, the man pages are
where man looks for them and render without warnings, the Debian package
holds just the host programs and their man pages, and the DOS ZIP just the
DOS programs and a README in DOS text, all with 8.3 names.

usage: e2e_install.py BUILD_DIR SOURCE_DIR CMAKE CPACK
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

BUILD, SOURCE, CMAKE, CPACK = (None,) * 4  # set from the command line

MAN_PAGES = ["wordlint.1", "charorder.1"]


def run(*command, **how):
    return subprocess.run(command, check=True, capture_output=True, timeout=300, **how)


class Install(unittest.TestCase):
    def test_installed_programs_and_man_pages(self):
        with tempfile.TemporaryDirectory() as prefix:
            run(CMAKE, "--install", BUILD, "--prefix", prefix, "--component", "host")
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
                    with open(os.path.join(SOURCE, "man", page), "rb") as source:
                        self.assertEqual(f.read(), source.read())

    @unittest.skipUnless(shutil.which("groff") and shutil.which("mandoc"), "groff and mandoc")
    def test_man_pages_render_without_warnings(self):
        for page in MAN_PAGES:
            path = os.path.join(SOURCE, "man", page)
            with self.subTest(page):
                self.assertEqual(run("groff", "-ww", "-z", "-man", path).stderr, b"")
                self.assertEqual(run("mandoc", "-Tlint", path).stdout, b"")


class Packages(unittest.TestCase):
    def cpack(self, generator, folder):
        run(CPACK, "-G", generator, "--config", os.path.join(BUILD, "CPackConfig.cmake"),
            "-B", folder)
        ending = {"DEB": ".deb", "ZIP": ".zip"}[generator]
        (package,) = [name for name in os.listdir(folder) if name.endswith(ending)]
        return os.path.join(folder, package)

    def test_debian_package(self):
        with tempfile.TemporaryDirectory() as folder:
            listing = run("dpkg-deb", "-c", self.cpack("DEB", folder)).stdout.decode()
            files = sorted(line.split()[-1] for line in listing.splitlines()
                           if not line.endswith("/"))
            self.assertEqual(files, ["./usr/bin/charorder", "./usr/bin/wordlint",
                                     "./usr/share/man/man1/charorder.1.gz",
                                     "./usr/share/man/man1/wordlint.1.gz"])

    def test_dos_zip(self):
        if not os.path.isdir(os.path.join(BUILD, "dos")):
            self.skipTest("the DOS programs are not built")
        with tempfile.TemporaryDirectory() as folder:
            with zipfile.ZipFile(self.cpack("ZIP", folder)) as archive:
                self.assertEqual(sorted(archive.namelist()),
                                 ["CHARORDE.COM", "README.TXT", "WORDLINT.COM"])
                readme = archive.read("README.TXT")
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"))
        self.assertTrue(readme.endswith(b"\r\n"))


if __name__ == "__main__":
    BUILD, SOURCE, CMAKE, CPACK = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
