#!/usr/bin/env bash
# The benchmark's lists, made from DIR/main.lst beside it: crlf.lst, the
# same with carriage return and line feed at every line end; long.lst,
# eight of its lines a line, so that most lines run past 59 characters;
# and bad.lst, nine lines in ten capitalized.
#
# usage: bench/lists.sh DIR
set -euo pipefail
cd "$1"
sed 's/$/\r/' main.lst > crlf.lst
awk '{ printf "%s", $0 } NR % 8 == 0 { printf "\n" }' main.lst > long.lst
awk 'NR % 10 { print toupper(substr($0, 1, 1)) substr($0, 2); next } { print }' main.lst > bad.lst
