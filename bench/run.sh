#!/usr/bin/env bash
# wordlint against its peers: GNU grep doing the same job, and cat, the
# floor of reading a file and writing it to a pipe. Makes its own word
# lists from the American English list of Debian's wamerican, checks that
# wordlint and grep agree where their jobs coincide, and prints the wall
# time of each over several runs, the ratios, and wordlint's peak memory.
#
# usage: bench/run.sh [MEGABYTES]   (the size of the main list, default 277)
set -euo pipefail
cd "$(dirname "$0")/.."

megabytes=${1:-277}
dictionary=/usr/share/dict/american-english
missing=()
[ -r "$dictionary" ] || missing+=(wamerican)
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
if ((${#missing[@]})); then
	apt-get update && apt-get install -y "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target wordlint >/dev/null
wordlint=$PWD/build/wordlint

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cd "$data"

echo "Making the word lists ($megabytes MB each) ..."
# main: the dictionary repeated; about four lines in ten are bad (capitals, apostrophes).
copies=$(( (megabytes * 1000000 + $(stat -c %s "$dictionary") - 1) / $(stat -c %s "$dictionary") ))
for ((i = 0; i < copies; i++)); do cat "$dictionary"; done > main.lst
# crlf: the same with carriage return and line feed at every line end.
sed 's/$/\r/' main.lst > crlf.lst
# long: eight words a line, so most lines run past 59 characters.
awk '{ printf "%s", $0 } NR % 8 == 0 { printf "\n" }' main.lst > long.lst
# bad: nine lines in ten capitalized.
awk 'NR % 10 { print toupper(substr($0, 1, 1)) substr($0, 2); next } { print }' main.lst > bad.lst
head -c 1000000 main.lst > small.lst
for ((i = 0; i < 4; i++)); do cat main.lst; done > huge.lst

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
echo

peak_kib() {
	/usr/bin/time -v "$wordlint" "$1" 2>&1 >/dev/null | awk '/Maximum resident/ { print $NF }'
}

results=()
for list in main crlf long bad; do
	hyperfine --warmup 2 --runs "${RUNS:-10}" -N --output=pipe --export-json "$list.json" \
		"$wordlint $list.lst" \
		"env LC_ALL=C grep -v ^[a-z]*\$ $list.lst" \
		"cat $list.lst" >/dev/null
	results+=("$list" "$(stat -c %s "$list.lst")" "$(peak_kib "$list.lst")")
done

python3 - "${results[@]}" "$(peak_kib small.lst)" "$(peak_kib huge.lst)" <<'PYTHON'
import json
import sys

args = sys.argv[1:]
small_kib, huge_kib = args[-2:]
rows = [args[i:i + 3] for i in range(0, len(args) - 2, 3)]
print("| list | size | wordlint / cat | wordlint / grep | wordlint | grep | cat | wordlint peak RSS |")
print("|---|---|---|---|---|---|---|---|")
for name, size, kib in rows:
    with open(name + ".json") as f:
        wordlint, grep, cat = (r["mean"] for r in json.load(f)["results"])
    print("| %s | %d MB | %.2f | %.2f | %.0f ms | %.0f ms | %.0f ms | %s KiB |" % (
        name, int(size) / 1e6, wordlint / cat, wordlint / grep,
        wordlint * 1e3, grep * 1e3, cat * 1e3, kib))
print()
print("Peak RSS of wordlint on a list of 1 MB: %s KiB; of four times main: %s KiB." % (small_kib, huge_kib))
PYTHON
