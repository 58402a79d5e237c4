#!/usr/bin/env bash
# wordlint against its peers: cat, which reads a file and writes it to a
# pipe, and GNU grep doing the same job; and against a floor, a program of
# the benchmark's own (bench/floor.cpp) that makes wordlint's own calls on
# the list and on its output, the same reads, writes and requests of the
# pipe's size, in the same order, but scans nothing. The floor's calls are
# taken from a trace of wordlint on each list, with strace, once for each
# kind of output (bench/calls.py): a pipe, which wordlint enlarges and
# writes in larger blocks, a file and /dev/null. Makes its own word lists
# from the American English list of Debian's wamerican, checks that
# wordlint and grep agree where their jobs coincide, and prints a table of
# the ratios and wordlint's peak memory.
#
# The machine may be shared and noisy: the programs run in turn, for
# ROUNDS rounds (41 by default, at least 11), after one that warms the
# caches and doesn't count: wordlint and the floor into a pipe, each
# read by a reader of the benchmark's own (bench/drain.cpp); both into a
# file, then into /dev/null; then cat and grep into the pipe; wordlint,
# the floor, ... Each ratio is the median of the ratios of the rounds.
# The lists are timed as a list that has been read is, from the page
# cache: each is read twice before the first round.
#
# usage: bench/run.sh [MEGABYTES]   (the size of the main list, default 277)
set -euo pipefail
# Bash turns errexit off inside $(...) unless told not to: a command that
# failed there would be passed over, and the substitution's value taken.
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

megabytes=${1:-277}
rounds=${ROUNDS:-41}
if ((rounds < 11)); then
	echo "ROUNDS must be 11 or more" >&2
	exit 2
fi
dictionary=/usr/share/dict/american-english
scripts/install_missing.sh wamerican time python3 g++ cmake make strace

# A build of its own, which no option of another build reaches.
bench=$PWD/bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target wordlint >/dev/null
wordlint=$PWD/build-bench/wordlint
floor=$PWD/build-bench/bench-floor
reader=$PWD/build-bench/bench-drain
g++ -std=c++17 -O2 -Wall -Wextra -o "$floor" bench/floor.cpp
g++ -std=c++17 -O2 -Wall -Wextra -o "$reader" bench/drain.cpp

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cd "$data"

echo "Making the word lists ($megabytes MB each) ..."
# main: the dictionary repeated; about four lines in ten are bad
# (capitals, apostrophes). The others are made from it (bench/lists.sh).
copies=$(( (megabytes * 1000000 + $(stat -c %s "$dictionary") - 1) / $(stat -c %s "$dictionary") ))
for ((i = 0; i < copies; i++)); do cat "$dictionary"; done > main.lst
"$bench/lists.sh" .
head -c 1000000 main.lst > small.lst
for ((i = 0; i < 4; i++)); do cat main.lst; done > huge.lst
# The lists are written out before the timing, which their writing back
# to the disk would disturb, and each is read twice, so that the rounds
# read it as a list that has been read is read, not as one just written.
sync
for list in main crlf long bad; do
	cat "$list.lst" "$list.lst" >/dev/null
done

# Where the jobs coincide (no CR, no line over 58 characters, no Ctrl-Z,
# no byte 0), wordlint prints each line grep prints, and a line feed more.
agree() {
	cmp -s <("$wordlint" "$1" | tail -n +2) \
		<(LC_ALL=C grep -v '^[a-z]*$' "$1" | sed 's/$/\n/') || {
		echo "wordlint and grep disagree on $1" >&2
		exit 1
	}
}
agree main.lst
agree bad.lst
# A DOS file checks like the same file without its carriage returns.
cmp -s <("$wordlint" crlf.lst | tail -n +2) <("$wordlint" main.lst | tail -n +2) || {
	echo "wordlint reads crlf.lst unlike main.lst" >&2
	exit 1
}
echo "wordlint agrees with grep on main.lst and bad.lst, and reads crlf.lst as main.lst."

# wordlint's peak resident size on a list, in KiB. Its callers assign its
# value before using it: a failed $(...) in the words of a command, as of
# echo or python3, fails nothing.
peak_kib() {
	if ! /usr/bin/time -v -o peak.txt "$wordlint" "$1" | cat >/dev/null; then
		echo "wordlint failed on $1 under /usr/bin/time" >&2
		exit 1
	fi
	local kib
	kib=$(awk '/Maximum resident/ { print $NF }' peak.txt)
	if [[ ! $kib =~ ^[0-9]+$ ]]; then
		echo "no peak resident size of wordlint on $1 from /usr/bin/time" >&2
		exit 1
	fi
	echo "$kib"
}

# wordlint's calls on a list into one kind of output, for the floor: the
# output's kind, "pipe", "file" or "null", the list's name and the bytes
# that wordlint prints on it, which its writes must add up to.
record_calls() {
	local trace=(strace -qq -e trace=open,openat,close,read,write,fcntl -e signal=none -s 0
		-o "trace.txt" "$wordlint" "$2.lst")
	case $1 in
	pipe) "${trace[@]}" | "$reader"; echo -n "  into a pipe: " ;;
	file) "${trace[@]}" > "$data/out.txt"; echo -n "  into a file: " ;;
	null) "${trace[@]}" > /dev/null; echo -n "  into /dev/null: " ;;
	esac
	python3 "$bench/calls.py" "$2.lst" trace.txt "$3" > "$2.$1.calls"
}

lists=(main crlf long bad)
for list in "${lists[@]}"; do
	printed=$("$wordlint" "$list.lst" | wc -c)
	size=$(stat -c %s "$list.lst")
	peak=$(peak_kib "$list.lst")
	echo "$list $size $printed $peak" >> facts.txt
	echo "wordlint's calls on $list.lst, for the floor:"
	for output in pipe file null; do
		record_calls "$output" "$list" "$printed"
	done
	echo "Timing $list.lst: $rounds rounds ..."
	python3 "$bench/rounds.py" "$reader" "$rounds" "$list.json" \
		-- "$wordlint" "$list.lst" \
		-- "$floor" "$list.lst" "$list.pipe.calls" \
		-- ">$data/out.txt" "$wordlint" "$list.lst" \
		-- ">$data/out.txt" "$floor" "$list.lst" "$list.file.calls" \
		-- ">/dev/null" "$wordlint" "$list.lst" \
		-- ">/dev/null" "$floor" "$list.lst" "$list.null.calls" \
		-- cat "$list.lst" \
		-- '?1' env LC_ALL=C grep -v '^[a-z]*$' "$list.lst"
done
echo

small_peak=$(peak_kib small.lst)
huge_size=$(stat -c %s huge.lst)
huge_peak=$(peak_kib huge.lst)
python3 - "$rounds" "$small_peak" "$huge_size" "$huge_peak" <<'PYTHON'
import json
import statistics
import sys

rounds = int(sys.argv[1])
small_kib, huge_size, huge_kib = sys.argv[2], int(sys.argv[3]), sys.argv[4]
facts = [line.split() for line in open("facts.txt")]
names = [f[0] for f in facts]

# Each round's times: wordlint and the floor into a pipe, into a file and
# into /dev/null, then cat and grep into the pipe.
times = {name: json.load(open(name + ".json")) for name in names}

def ratio(name, a, b):
    return statistics.median(t[a] / t[b] for t in times[name])

def median_ms(name, a):
    return statistics.median(t[a] for t in times[name]) * 1e3

PIPE, FLOOR_PIPE, FILE, FLOOR_FILE, NULL, FLOOR_NULL, CAT, GREP = range(8)
rows = [
    ("wordlint / floor, into a pipe", lambda n: "%.2f" % ratio(n, PIPE, FLOOR_PIPE)),
    ("wordlint / floor, into a file", lambda n: "%.2f" % ratio(n, FILE, FLOOR_FILE)),
    ("wordlint / floor, into /dev/null", lambda n: "%.2f" % ratio(n, NULL, FLOOR_NULL)),
    ("wordlint / cat", lambda n: "%.2f" % ratio(n, PIPE, CAT)),
    ("floor / cat", lambda n: "%.2f" % ratio(n, FLOOR_PIPE, CAT)),
    ("wordlint / grep", lambda n: "%.2f" % ratio(n, PIPE, GREP)),
    ("wordlint, into a pipe", lambda n: "%.0f ms" % median_ms(n, PIPE)),
    ("floor, into a pipe", lambda n: "%.0f ms" % median_ms(n, FLOOR_PIPE)),
    ("wordlint, into a file", lambda n: "%.0f ms" % median_ms(n, FILE)),
    ("floor, into a file", lambda n: "%.0f ms" % median_ms(n, FLOOR_FILE)),
    ("wordlint, into /dev/null", lambda n: "%.0f ms" % median_ms(n, NULL)),
    ("floor, into /dev/null", lambda n: "%.0f ms" % median_ms(n, FLOOR_NULL)),
    ("cat", lambda n: "%.0f ms" % median_ms(n, CAT)),
    ("grep", lambda n: "%.0f ms" % median_ms(n, GREP)),
    ("list size", lambda n: "%d MB" % (int(facts[names.index(n)][1]) / 1e6)),
    ("wordlint prints", lambda n: "%d MB" % (int(facts[names.index(n)][2]) / 1e6)),
    ("wordlint peak RSS", lambda n: "%s KiB" % facts[names.index(n)][3]),
]
print("Medians of %d rounds:" % rounds)
print()
print("| | " + " | ".join(names) + " |")
print("|---" * (len(names) + 1) + "|")
for label, cell in rows:
    print("| %s | %s |" % (label, " | ".join(cell(n) for n in names)))
print()
def size_text(size):
    return "%.1f GB" % (size / 1e9) if size >= 1e9 else "%d MB" % (size / 1e6)

print("Peak RSS of wordlint on a list of 1 MB: %s KiB; on one of %s: %s KiB." % (
    small_kib, size_text(huge_size), huge_kib))
PYTHON
