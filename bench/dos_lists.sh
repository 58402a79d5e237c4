#!/usr/bin/env bash
# The DOS benchmark's lists, in DIR, made from the American English word
# list of Debian's wamerican and cut to a size that DOS holds: main, every
# third line of it, some 330 KB, so that it has the mix of the whole, some
# two lines in five bad; crlf, long and bad, made from it as for the host's
# benchmark (bench/lists.sh); good, its good lines alone; and shuffled, its
# words in an order shuffled with a fixed seed, as many whole words a line
# as 150 bytes hold, where nearly every piece of 59 bytes is bad
# somewhere. The same lists on every machine: the DOS test of the counts
# (tests/e2e_dos_cost.py) makes them too.
#
# usage: bench/dos_lists.sh DIR
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
dictionary=/usr/share/dict/american-english
cd "$1"
awk 'NR % 3 == 0' "$dictionary" > main.lst
"$bench/lists.sh" .
LC_ALL=C grep '^[a-z]*$' main.lst > good.lst
python3 - main.lst > shuffled.lst <<'PYTHON'
import random
import sys

SEED, LINE = 28, 150
with open(sys.argv[1], "rb") as f:
    words = f.read().split()
random.Random(SEED).shuffle(words)
lines, line = [], b""
for word in words:
    if len(line) + len(word) > LINE:
        lines.append(line)
        line = b""
    line += word
sys.stdout.buffer.write(b"".join(line + b"\n" for line in lines + [line]))
PYTHON
