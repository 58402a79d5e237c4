#!/usr/bin/env bash
# What WORDLINT.COM costs on DOS: the instructions it executes, the bytes
# its processor moves over the bus for it and the DOS calls it makes,
# counted exactly in an emulated 8086 with a small DOS of the benchmark's
# own (bench/dos_machine.py), on the lists of bench/run.sh cut to a size
# that DOS holds, on a list of good words alone and on one of long lines of
# shuffled words (bench/dos_lists.sh). Checks each report against the host
# program's in DOS text, and prints a table.
#
# A count is the same on every machine and every run, where a time under
# DOSBox moves with the host's load (and DOSBox keeps no 8088's time): a
# DOS user waits on the instructions executed, on an 8088 on the bytes its
# bus moves, and on the DOS calls.
#
# usage: bench/dos.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_missing.sh wamerican python3-unicorn python3-capstone cmake make g++ nasm

# A build of its own: the DOS programs and the host's wordlint, whose
# reports the DOS one's must match.
bench=$PWD/bench
cmake -S . -B build-bench-dos -DCMAKE_BUILD_TYPE=Release -DBUILD_DOS=ON >/dev/null
cmake --build build-bench-dos -j 4 >/dev/null

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$bench/dos_lists.sh" "$data"

# Debian's Python, where python3-unicorn is.
/usr/bin/python3 "$bench/dos_table.py" build-bench-dos/dos/WORDLINT.COM build-bench-dos/wordlint \
	"$data"/{main,crlf,good,long,bad,shuffled}.lst
