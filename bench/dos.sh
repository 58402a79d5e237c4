#!/usr/bin/env bash
# What WORDLINT.COM costs on DOS: the instructions it executes and the DOS
# calls it makes, counted exactly in an emulated x86 with a small DOS of the
# benchmark's own (bench/dos_machine.py), on the lists of bench/run.sh cut
# to a size that DOS holds, and on a list of good words alone. Checks each
# report against the host program's in DOS text, and prints a table.
#
# A count is the same on every machine and every run, where a time under
# DOSBox moves with the host's load; a DOS user on a 386 or a 486 waits on
# the instructions executed and on the DOS calls.
#
# usage: bench/dos.sh
set -euo pipefail
cd "$(dirname "$0")/.."

dictionary=/usr/share/dict/american-english
scripts/install_missing.sh wamerican python3-unicorn python3-capstone cmake make g++

# A build of its own: the DOS programs and the host's wordlint, whose
# reports the DOS one's must match.
bench=$PWD/bench
cmake -S . -B build-bench-dos -DCMAKE_BUILD_TYPE=Release -DBUILD_DOS=ON >/dev/null
cmake --build build-bench-dos -j 4 >/dev/null

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# main: every third line of the dictionary, some 330 KB, so that it has the
# mix of the whole, some two lines in five bad; the others as bench/run.sh
# makes them; and good: the good lines of main.
awk 'NR % 3 == 0' "$dictionary" > "$data/main.lst"
"$bench/lists.sh" "$data"
LC_ALL=C grep '^[a-z]*$' "$data/main.lst" > "$data/good.lst"

# Debian's Python, where python3-unicorn is.
/usr/bin/python3 "$bench/dos_table.py" build-bench-dos/dos/WORDLINT.COM build-bench-dos/wordlint \
	"$data"/{main,crlf,good,long,bad}.lst
