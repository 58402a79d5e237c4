#!/usr/bin/env bash
# wordlint against its peers: cat, which reads a file and writes it to a
# pipe, and GNU grep doing the same job; and against a floor, a program of
# the benchmark's own (bench/floor.cpp) that reads the list as wordlint
# does and writes as many bytes as wordlint prints, in 64 KiB writes, but
# scans nothing. Makes its own word lists from the American English list
# of Debian's wamerican, checks that wordlint and grep agree where their
# jobs coincide, and prints a table of the ratios and wordlint's peak
# memory.
#
# The machine may be shared and noisy: the programs run in turn, wordlint,
# cat, grep, floor, wordlint, cat, ... for ROUNDS rounds (41 by default, at
# least 11), after one that warms the caches and doesn't count, each
# with its output read through a pipe by a reader of the benchmark's own
# (bench/drain.cpp), and each ratio is the median of the ratios of the
# rounds. Each round times wordlint with its output sent to /dev/null and
# to a file as well, which it should write as fast.
#
# usage: bench/run.sh [MEGABYTES]   (the size of the main list, default 277)
set -euo pipefail
cd "$(dirname "$0")/.."

megabytes=${1:-277}
rounds=${ROUNDS:-41}
if ((rounds < 11)); then
	echo "ROUNDS must be 11 or more" >&2
	exit 2
fi
dictionary=/usr/share/dict/american-english
scripts/install_missing.sh wamerican time python3 g++ cmake make

# A build of its own, which no option of another build reaches.
bench=$PWD/bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target wordlint >/dev/null
wordlint=$PWD/build-bench/wordlint
floor=$PWD/build-bench/bench-floor
reader=$PWD/build-bench/bench-drain
g++ -std=c++17 -O2 -Wall -Wextra -Iplatform -o "$floor" bench/floor.cpp posix/file_io_posix.cpp \
	platform/standard_output.cpp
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
# to the disk would disturb.
sync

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

peak_kib() {
	/usr/bin/time -v -o peak.txt "$wordlint" "$1" | cat >/dev/null
	awk '/Maximum resident/ { print $NF }' peak.txt
}

lists=(main crlf long bad)
for list in "${lists[@]}"; do
	printed=$("$wordlint" "$list.lst" | wc -c)
	echo "$list $(stat -c %s "$list.lst") $printed $(peak_kib "$list.lst")" >> facts.txt
	echo "Timing $list.lst: $rounds rounds ..."
	python3 "$bench/rounds.py" "$reader" "$rounds" "$list.json" \
		-- "$wordlint" "$list.lst" \
		-- cat "$list.lst" \
		-- env LC_ALL=C grep -v '^[a-z]*$' "$list.lst" \
		-- "$floor" "$list.lst" "$printed" \
		-- ">/dev/null" "$wordlint" "$list.lst" \
		-- ">$data/out.txt" "$wordlint" "$list.lst"
done
echo

python3 - "$rounds" "$(peak_kib small.lst)" "$(stat -c %s huge.lst)" "$(peak_kib huge.lst)" <<'PYTHON'
import json
import statistics
import sys

rounds = int(sys.argv[1])
small_kib, huge_size, huge_kib = sys.argv[2], int(sys.argv[3]), sys.argv[4]
facts = [line.split() for line in open("facts.txt")]
names = [f[0] for f in facts]

# Each round's times: wordlint, cat, grep, floor, then wordlint into
# /dev/null and into a file.
times = {name: json.load(open(name + ".json")) for name in names}

def ratio(name, a, b):
    return statistics.median(t[a] / t[b] for t in times[name])

def median_ms(name, a):
    return statistics.median(t[a] for t in times[name]) * 1e3

WORDLINT, CAT, GREP, FLOOR, TO_NULL, TO_FILE = range(6)
rows = [
    ("wordlint / cat", lambda n: "%.2f" % ratio(n, WORDLINT, CAT)),
    ("floor / cat", lambda n: "%.2f" % ratio(n, FLOOR, CAT)),
    ("wordlint / floor", lambda n: "%.2f" % ratio(n, WORDLINT, FLOOR)),
    ("wordlint / grep", lambda n: "%.2f" % ratio(n, WORDLINT, GREP)),
    ("wordlint", lambda n: "%.0f ms" % median_ms(n, WORDLINT)),
    ("cat", lambda n: "%.0f ms" % median_ms(n, CAT)),
    ("grep", lambda n: "%.0f ms" % median_ms(n, GREP)),
    ("floor", lambda n: "%.0f ms" % median_ms(n, FLOOR)),
    ("wordlint > /dev/null / > file", lambda n: "%.2f" % ratio(n, TO_NULL, TO_FILE)),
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
